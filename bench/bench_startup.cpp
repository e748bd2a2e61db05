// Start-up to the first painted chart. Each round starts new processes, alternating, and the medians and their ratios
// are printed with their goals:
// - offscreen, a window whose local store holds the saved selection's chart (drawn at once from the store) beside a
//   window with an empty store (an empty chart); both start offline, so no download takes part;
// - on an X display (Xvfb under `make bench`), the window with its stored chart beside the bare Qt window
//   (pricelume_barewindow, built in the same tree): a QMainWindow with a menu and a label; and beside a minimal Qt
//   Charts window showing the same stored year (pricelume_chartswindow). First as the display comes:
//   Xvfb resets itself whenever its last client leaves, so each start meets a server still busy with the reset (its
//   keymap compiled anew and its extensions set up again) and a first frame that waits for the server waits longer.
//   Then again with this program holding a connection, so the server runs on between starts as on a desktop.
// A program start is timed from just before the process starts to the end of its first paint, libraries, fonts,
// styles and plugins included, as a user waits for them. Last, a window made again inside one warm process (the
// window alone, where drawing 366 points is the difference).

#include "appprobe.h"
#include "chart/view/chartview.h"
#include "windowprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 15;

// Milliseconds from the window's construction to the end of the price chart's first paint, in this process.
double windowStart(const QString &folder, int *shownPoints)
{
    QElapsedTimer timer;
    timer.start();
    TAppForm form(AppProbe::offlineOptions(folder));
    ChartView *chart = form.findChild<ChartView *>(QStringLiteral("Chart1"));
    WindowProbe::showUntilPainted(form, *chart);
    *shownPoints = chart->count();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Side
{
    const char *name;
    QString program;
    QStringList arguments;
    std::vector<double> ms;
    int points = -1;
};

// Alternating rounds of the two sides on one platform; false when a start failed.
bool alternate(Side &a, Side &b, const QString &platform)
{
    const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=") + platform };
    for (int round = 0; round < kRounds; ++round) {
        for (Side *side : { &a, &b }) {
            const WindowProbe::Start start = WindowProbe::run(side->program, side->arguments, environment);
            if (start.ms < 0) {
                std::fprintf(stderr, "bench_startup: %s did not start (%s)\n", side->name, qPrintable(platform));
                return false;
            }
            side->ms.push_back(start.ms);
            side->points = start.points;
        }
    }
    return true;
}

void report(const char *title, const Side &base, const Side &measured, const char *goal)
{
    const double b = WindowProbe::median(base.ms), m = WindowProbe::median(measured.ms);
    std::printf("%s (medians of %d alternating starts)\n", title, kRounds);
    std::printf("  %-34s %7.2f ms\n", base.name, b);
    std::printf("  %-34s %7.2f ms\n", measured.name, m);
    std::printf("  ratio %.2fx (goal <= %s)\n", m / b, goal);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return AppProbe::runChild(QString::fromLocal8Bit(argv[2]), childArgc, argv);
    }
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir emptyDir, storedDir;
    const QString empty = AppProbe::makeFolder(emptyDir, false);
    const QString stored = AppProbe::makeFolder(storedDir, true);
    if (empty.isEmpty() || stored.isEmpty()) {
        std::fprintf(stderr, "bench_startup: cannot prepare the data folders\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();

    Side emptyStart { "empty store:", self, { QStringLiteral("--child"), empty }, {} };
    Side storedStart { "stored chart:", self, { QStringLiteral("--child"), stored }, {} };
    if (!alternate(emptyStart, storedStart, QStringLiteral("offscreen")))
        return 1;
    if (emptyStart.points != 0 || storedStart.points <= 0) {
        std::fprintf(
            stderr, "bench_startup: the windows showed %d and %d points\n", emptyStart.points, storedStart.points);
        return 1;
    }
    report("program start to the first painted chart, offscreen", emptyStart, storedStart, "1.1x");

    // The first mapped window beside the bare Qt window needs an X server: `make bench` runs this under Xvfb.
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X display for the first mapped window (run it under xvfb-run)\n");
        return 1;
    }
    // The stored chart's window beside the bare one, timed in new rounds and reported under title. The window's own
    // visible work (five controls, two charts, five menus) keeps it above a window with one label: its floor, measured
    // on a quiet machine, is 1.16-1.17x.
    const auto againstBare = [&](const char *title) {
        Side bare { "bare Qt window:", WindowProbe::bareWindowProgram(), {}, {} };
        Side shown { "stored chart:", self, { QStringLiteral("--child"), stored }, {} };
        if (!alternate(bare, shown, QStringLiteral("xcb")))
            return false;
        report(title, bare, shown, "1.2x");
        return true;
    };
    if (!againstBare("program start to the first mapped and painted window, X11"))
        return 1;
    // The same year in a minimal Qt Charts window (a line and an area in two chart views under a menu bar), read from
    // the same store: what the window would take on the toolkit's own charts.
    {
        Side charts { "Qt Charts window:", WindowProbe::chartsWindowProgram(), { stored }, {} };
        Side shown { "stored chart:", self, { QStringLiteral("--child"), stored }, {} };
        if (!alternate(charts, shown, QStringLiteral("xcb")))
            return 1;
        if (charts.points != storedStart.points) {
            std::fprintf(stderr, "bench_startup: the Qt Charts window showed %d points, ours %d\n", charts.points,
                storedStart.points);
            return 1;
        }
        report("program start to the first mapped and painted window, X11, beside Qt Charts", charts, shown, "1.0x");
    }

    xcb_connection_t *keeper = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(keeper)) {
        std::fprintf(stderr, "bench_startup: cannot connect to the X display to keep it running\n");
        xcb_disconnect(keeper);
        return 1;
    }
    const bool kept = againstBare("the same beside the bare window, the X server running on between starts (as on a "
                                  "desktop)");
    xcb_disconnect(keeper);
    if (!kept)
        return 1;

    // Warm-up: fonts, styles and the SQLite driver load on the first window.
    int emptyPoints = -1, storedPoints = -1;
    windowStart(empty, &emptyPoints);
    windowStart(stored, &storedPoints);
    Side emptyWindow { "empty store:", {}, {}, {} }, storedWindow { "stored chart:", {}, {}, {} };
    for (int round = 0; round < 25; ++round) {
        emptyWindow.ms.push_back(windowStart(empty, &emptyPoints));
        storedWindow.ms.push_back(windowStart(stored, &storedPoints));
    }
    std::printf("a new window in a warm process to its first painted chart (medians of 25, offscreen)\n");
    std::printf("  empty store: %.2f ms, stored chart (%d points): %.2f ms, ratio %.2fx\n",
        WindowProbe::median(emptyWindow.ms), storedPoints, WindowProbe::median(storedWindow.ms),
        WindowProbe::median(storedWindow.ms) / WindowProbe::median(emptyWindow.ms));
    return 0;
}
