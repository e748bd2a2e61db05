// Resident memory of the main window with a year's chart from the store, shown and painted, beside the bare Qt
// window (pricelume_barewindow, built in the same tree): each read in a new process at the end of its first paint,
// in alternating rounds; the medians and their ratio are printed with the goal. On an X display (Xvfb under
// `make bench`) both windows are real X11 windows; without one, offscreen.

#include "appprobe.h"
#include "windowprobe.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return AppProbe::runChild(QString::fromLocal8Bit(argv[2]), childArgc, argv);
    }
    const QString platform
        = qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
    QCoreApplication app(argc, argv);
    QTemporaryDir storedDir;
    const QString stored = AppProbe::makeFolder(storedDir, true);
    if (stored.isEmpty()) {
        std::fprintf(stderr, "bench_memory: cannot prepare the data folder\n");
        return 1;
    }
    const QString bare = WindowProbe::bareWindowProgram();
    const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=") + platform };
    constexpr int kRounds = 7;
    std::vector<double> bareMB, chartMB;
    int points = -1;
    for (int round = 0; round < kRounds; ++round) {
        const WindowProbe::Start b = WindowProbe::run(bare, {}, environment);
        const WindowProbe::Start c = WindowProbe::run(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), stored }, environment);
        if (b.residentMB <= 0 || c.residentMB <= 0 || c.points <= 0) {
            std::fprintf(stderr, "bench_memory: a window did not start (%s)\n", qPrintable(platform));
            return 1;
        }
        bareMB.push_back(b.residentMB);
        chartMB.push_back(c.residentMB);
        points = c.points;
    }
    const double b = WindowProbe::median(bareMB), c = WindowProbe::median(chartMB);
    std::printf(
        "resident memory at the first paint (medians of %d alternating starts, %s)\n", kRounds, qPrintable(platform));
    std::printf("  bare Qt window:                     %6.1f MB\n", b);
    std::printf("  main window, chart of %d points:   %6.1f MB\n", points, c);
    std::printf("  ratio %.2fx (goal <= 1.3x)\n", c / b);
    return 0;
}
