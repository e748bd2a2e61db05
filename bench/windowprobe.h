#pragma once

// A program start measured from outside: the parent notes the monotonic clock, starts a child, and the child prints
// the clock at the end of its window's first paint and its resident memory then, as "<ns> <kB> <points>". The clock
// is the system's monotonic one, the same in both processes, so the figure includes loading the libraries.

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace WindowProbe {

/// What one child reported.
struct Start
{
    double ms = -1; ///< from just before the child was started to the end of its first paint
    double residentMB = -1;
    int points = -1; ///< the points the chart showed (0 for the bare window)
};

/// Nanoseconds of the system's monotonic clock.
long long monotonicNs();

/// Shows window and returns once painted (a widget in it) has been painted and the paint has ended.
void showUntilPainted(QWidget &window, QWidget &painted);

/// Shows window, waits for the first paint of painted (a widget in it), lets the paint end, then prints the clock,
/// the resident size and points, and returns the exit code.
int reportFirstPaint(QWidget &window, QWidget &painted, int points);

/// Starts program with arguments and environment additions (NAME=value) and reads its report; ms < 0: it failed.
Start run(const QString &program, const QStringList &arguments, const QStringList &environment);

double median(std::vector<double> values);

/// The bare window program built beside the benchmarks; fails loudly (a message and exit) when it is missing.
QString bareWindowProgram();
/// The Qt Charts window program (chartswindow.cpp), likewise.
QString chartsWindowProgram();

} // namespace WindowProbe
