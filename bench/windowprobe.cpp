/*
 * Measures how long a program takes from launch to its first painted window, with both ends of the
 * measurement here. The child calls reportFirstPaint, which shows the window, waits for the paint
 * and prints one line of three fields. The parent calls run, which notes the clock, starts the
 * child and turns that line into a Start. Both sides read monotonicNs, so their times can be
 * subtracted.
 */
#include "windowprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace WindowProbe {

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
        // The event goes on to the widget, which still has to paint; the flag is therefore set
        // before the painting is done.
        return false;
    }
};

// A line "VmRSS: 51200 kB" gives 50.0; -1 means the figure could not be read.
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void showUntilPainted(QWidget &window, QWidget &painted)
{
    PaintWatch watch;
    painted.installEventFilter(&watch);
    window.show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the paint itself ends here
    painted.removeEventFilter(&watch);
}

int reportFirstPaint(QWidget &window, QWidget &painted, int points)
{
    showUntilPainted(window, painted);
    const long long at = monotonicNs();
    // Sent in kB, so an unread size of -1 goes out as -1024.0 and run turns it back into -1.
    std::printf("%lld %.1f %d\n", at, residentMB() * 1024.0, points);
    std::fflush(stdout);
    return 0;
}

Start run(const QString &program, const QStringList &arguments, const QStringList &environment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the first "=" separates: "A=b=c" sets A to "b=c", replacing an inherited A.
    for (const QString &pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    child.setProcessEnvironment(env);
    const long long before = monotonicNs();
    child.start(program, arguments);
    Start start;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return start;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    // Anything else the child prints to standard output changes the field count, and the start
    // counts as failed.
    if (fields.size() != 3)
        return start;
    start.ms = double(fields[0].toLongLong() - before) / 1e6;
    start.residentMB = fields[1].toDouble() / 1024.0;
    start.points = fields[2].toInt();
    return start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle value: 1, 2, 3, 4 gives 3.
    return values.empty() ? -1 : values[values.size() / 2];
}

namespace {

QString BuiltProgram(const QString &path, const char *target)
{
    if (!QFileInfo(path).isExecutable()) {
        std::fprintf(stderr, "the program %s is missing: build the target %s\n", qPrintable(path), target);
        std::exit(1);
    }
    return path;
}

} // namespace

QString bareWindowProgram()
{
    return BuiltProgram(QStringLiteral(PRICELUME_BARE_WINDOW), "pricelume_barewindow");
}

QString chartsWindowProgram()
{
    return BuiltProgram(QStringLiteral(PRICELUME_CHARTS_WINDOW), "pricelume_chartswindow");
}

} // namespace WindowProbe
