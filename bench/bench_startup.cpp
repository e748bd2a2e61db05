// Start-up to the first painted chart: a window whose local store holds the saved selection's chart
// (drawn at once from the store) beside a window with an empty store (an empty chart). Both start
// offline, so no download takes part. Rounds alternate; the medians and their ratio are printed.
//
// Two measures: a program start (a new process each round, from main() to the end of the first paint:
// the application object, fonts, styles and plugins included, as a user waits for them), and a window
// made again inside one warm process (the window alone, where drawing 366 points is the difference).

#include "app/appform.h"
#include "chart/chartreader.h"
#include "chart/view/chartview.h"
#include "store/chartstore.h"
#include "support/samplereplies.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Notes the first paint of the widget it watches.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

QString makeFolder(QTemporaryDir &dir, bool stored)
{
    const QString folder = dir.path() + u'/';
    QFile endpoints(folder + QStringLiteral("endpoints.ini"));
    if (!endpoints.open(QIODevice::WriteOnly))
        return {};
    // Nothing listens there: the window never downloads during the measurement anyway.
    endpoints.write("[Endpoints]\r\nCoinGeckoApi=http://127.0.0.1:9\r\nMakerSite=http://127.0.0.1:9\r\n");
    endpoints.close();
    if (stored) {
        const int points = SampleReplies::naturalPointCount(365);
        const QString text = QString::fromLatin1(SampleReplies::marketChart(points, 365, 43000, 11, 1765000000000));
        ChartStore(folder).putChart({ QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("365") },
            ReadChartReply(text), QDateTime::currentDateTimeUtc());
    }
    return folder;
}

AppStartOptions offlineOptions(const QString &folder)
{
    AppStartOptions options;
    options.dataFolder = folder;
    options.startFirstRefresh = false;
    options.startUpdateCheck = false;
    options.locale = LocaleFormats::enUS();
    options.quit = [] {};
    options.startDetached = [](const QString &, const QStringList &) { return true; };
    options.openUrl = [](const QUrl &) { return true; };
    return options;
}

// Shows the window and returns once its price chart has been painted; gives the points it shows.
int showUntilPainted(TAppForm &form)
{
    ChartView *chart = form.findChild<ChartView *>(QStringLiteral("Chart1"));
    PaintWatch watch;
    chart->installEventFilter(&watch);
    form.show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the paint itself ends here
    return chart->count();
}

// Milliseconds from the window's construction to the end of the price chart's first paint.
double startUp(const QString &folder, int *shownPoints)
{
    QElapsedTimer timer;
    timer.start();
    TAppForm form(offlineOptions(folder));
    *shownPoints = showUntilPainted(form);
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *title, const std::vector<double> &emptyMs, const std::vector<double> &storedMs, int points,
    const char *goal)
{
    const double e = median(emptyMs), s = median(storedMs);
    std::printf("%s (median of %zu, offscreen)\n", title, emptyMs.size());
    std::printf("  empty store:                 %7.2f ms\n", e);
    std::printf("  stored chart (%d points):   %7.2f ms\n", points, s);
    std::printf("  ratio %.2fx%s\n", s / e, goal);
}

} // namespace

// One program start, in a child process: prints the milliseconds from main() to the first paint.
int childStart(const QString &folder, QElapsedTimer &sinceMain, int argc, char **argv)
{
    QApplication app(argc, argv);
    TAppForm form(offlineOptions(folder));
    const int points = showUntilPainted(form);
    std::printf("%.3f %d\n", double(sinceMain.nsecsElapsed()) / 1e6, points);
    return 0;
}

// Runs the program once as a child and reads its figure.
double programStart(const QString &self, const QString &folder, int *points)
{
    QProcess child;
    child.start(self, { QStringLiteral("--child"), folder });
    if (!child.waitForFinished(60000))
        return -1;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return -1;
    *points = fields[1].toInt();
    return fields[0].toDouble();
}

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return childStart(QString::fromLocal8Bit(argv[2]), sinceMain, childArgc, argv);
    }
    QApplication app(argc, argv);
    QTemporaryDir emptyDir, storedDir;
    const QString empty = makeFolder(emptyDir, false);
    const QString stored = makeFolder(storedDir, true);
    if (empty.isEmpty() || stored.isEmpty()) {
        std::fprintf(stderr, "bench_startup: cannot prepare the data folders\n");
        return 1;
    }

    int emptyPoints = -1, storedPoints = -1;
    std::vector<double> emptyStarts, storedStarts;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < 15; ++round) {
        emptyStarts.push_back(programStart(self, empty, &emptyPoints));
        storedStarts.push_back(programStart(self, stored, &storedPoints));
    }
    if (emptyPoints != 0 || storedPoints <= 0 || *std::min_element(emptyStarts.begin(), emptyStarts.end()) < 0
        || *std::min_element(storedStarts.begin(), storedStarts.end()) < 0) {
        std::fprintf(stderr, "bench_startup: a program start failed (points %d and %d)\n", emptyPoints, storedPoints);
        return 1;
    }
    report("program start to the first painted chart", emptyStarts, storedStarts, storedPoints, " (goal <= 1.2x)");

    // Warm-up: fonts, styles and the SQLite driver load on the first window.
    startUp(empty, &emptyPoints);
    startUp(stored, &storedPoints);
    std::vector<double> emptyMs, storedMs;
    for (int round = 0; round < 25; ++round) {
        emptyMs.push_back(startUp(empty, &emptyPoints));
        storedMs.push_back(startUp(stored, &storedPoints));
    }
    if (emptyPoints != 0 || storedPoints <= 0) {
        std::fprintf(stderr, "bench_startup: the windows showed %d and %d points\n", emptyPoints, storedPoints);
        return 1;
    }
    report("a new window in a warm process to its first painted chart", emptyMs, storedMs, storedPoints, "");
    return 0;
}
