#pragma once

#include "axistick.h"

#include <QString>
#include <QtGlobal>
#include <vector>

struct LocaleFormats;

/// The calendar units of the time axis's steps.
enum class TimeUnit { Second, Minute, Hour, Day, Week, Month, Year };

/// One step of the time axis: `count` units (6 hours, 2 weeks, 3 months, 10 years).
struct TimeStep
{
    TimeUnit unit = TimeUnit::Day;
    qint64 count = 1;
};

/// A time axis laid out: its step and its ticks in ascending time.
struct TimeAxis
{
    TimeStep step;
    bool timesOfDay = false; ///< the step is shorter than a day: labels are times of day (midnight shows the date)
    std::vector<AxisTick> ticks;
};

/// The time axis under a plot that shows fromMs..toMs (milliseconds since 1970 UTC) over spanPx pixels.
///
/// A tick's `pixel` is (value - fromMs) * spanPx / (toMs - fromMs), so the caller adds the plot's left edge
/// and passes the pixel span its own mapping uses (for a chart whose scale is (width - 1) / range, width - 1).
///
/// Steps are the calendar's round ones, in UTC (the read-out shows UTC): 1, 2, 5, 10, 15, 30 seconds; 1, 2, 5,
/// 10, 15, 30 minutes; 1, 2, 3, 6, 12 hours (multiples of the step since midnight); 1 and 2 days; 1 and 2 weeks
/// from Mondays; 1, 2, 3, 6 months from January; 1, 2, 5, 10, 20, 50... years (years divisible by the count).
/// The smallest step is taken whose labels, each centred on its tick, keep at least minGapPx between them.
/// Below a day the labels are times of day in the locale's long time form without its seconds (with them
/// for second steps), and a tick at midnight shows the short date instead; from a day up they are short dates.
/// A label that would stick out of 0..spanPx is left empty (its tick stays). So a range of a few days or less
/// reads in times of day with its midnights dated, a longer one in dates.
///
/// No ticks for a range that is empty, reversed or not finite, or a span below one pixel. Times are clamped to
/// about +-273,790 years around 1970. The cost is a few label texts and widths per step tried: microseconds.
TimeAxis LayOutTimeAxis(double fromMs, double toMs, double spanPx, const TextWidth &textWidth,
    const LocaleFormats &locale, double minGapPx = 16);

/// A strftime time form without its seconds and the separator before them ("%I:%M:%S %p" -> "%I:%M %p",
/// "%H.%M.%S" -> "%H.%M"); unchanged when it has none.
QString ShortTimeFormat(const QString &longTimeFormat);
