/*
 * Picks the shortest calendar step whose labels fit under a plot and lays out its ticks in UTC.
 * LayOutTimeAxis checks and clamps the range, then tries steps from one second upwards: a cheap
 * length test first, then layOut, which walks from firstTick by nextTick and gives up at the first
 * crowded label. Seconds to weeks are fixed numbers of milliseconds, while months and years go
 * through day-number conversions. The tries share one tick vector, which ends up holding the
 * accepted step's ticks.
 */
#include "timeaxis.h"

#include "core/localeformats.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kWeek = 7 * kDay;
constexpr qint64 kMonday = 4 * kDay; // 1970-01-05, the first Monday after the epoch
// 100,000,000 days either side of 1970: far beyond any data, and well inside qint64 and QDate.
constexpr double kLimitMs = 8.64e15;
// Together with a gap of at least 1 px, this bounds how many ticks one step can produce.
constexpr double kMaxSpanPx = 1e6;

// Rounds down where C++ division truncates toward zero: 1 ms before 1970 is day -1, not day 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Rounds up by flooring the negated distance from origin. For a = 5 and step = 3, floorDiv(-5, 3)
// is -2, which gives 6.
qint64 ceilToMultiple(qint64 a, qint64 step, qint64 origin = 0)
{
    return -floorDiv(origin - a, step) * step + origin;
}

// Days since 1970-01-01 of a proleptic Gregorian date and back (Howard Hinnant's civil algorithms).
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March here, so a leap day comes last and doesn't shift the months
    // before it. January and February belong to the previous year.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(qint64 z, qint64 &y, int &m)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Floor division keeps negative indexes right: -1 is December of year -1.
qint64 monthStartMs(qint64 monthIndex) // months since year 0, January = 0
{
    return daysFromCivil(floorDiv(monthIndex, 12), int(monthIndex - floorDiv(monthIndex, 12) * 12) + 1, 1) * kDay;
}

/// The shortest time one step can take (months of 28 days, years of 365).
double minimumLengthMs(const TimeStep &s)
{
    switch (s.unit) {
    case TimeUnit::Second:
        return double(s.count) * kSecond;
    case TimeUnit::Minute:
        return double(s.count) * kMinute;
    case TimeUnit::Hour:
        return double(s.count) * kHour;
    case TimeUnit::Day:
        return double(s.count) * kDay;
    case TimeUnit::Week:
        return double(s.count) * kWeek;
    case TimeUnit::Month:
        return double(s.count) * 28 * kDay;
    case TimeUnit::Year:
        break;
    }
    return double(s.count) * 365 * kDay;
}

// Gives 0 for months and years, whose lengths vary. firstTick and nextTick handle those units
// before calling this, as a zero step would divide by zero in ceilToMultiple.
qint64 fixedLengthMs(const TimeStep &s)
{
    switch (s.unit) {
    case TimeUnit::Second:
        return s.count * kSecond;
    case TimeUnit::Minute:
        return s.count * kMinute;
    case TimeUnit::Hour:
        return s.count * kHour;
    case TimeUnit::Day:
        return s.count * kDay;
    case TimeUnit::Week:
        return s.count * kWeek;
    default:
        return 0;
    }
}

/// The first tick at or after `from`.
qint64 firstTick(const TimeStep &s, qint64 from)
{
    if (s.unit == TimeUnit::Month) {
        qint64 y = 0;
        int m = 1;
        civilFromDays(floorDiv(from, kDay), y, m);
        qint64 month = y * 12 + (m - 1);
        // The month holding `from` started at or before it, so it counts only when `from` is
        // exactly its start. From 15 February 2024 with 3-month steps, the month becomes March and
        // is then rounded up to April.
        if (monthStartMs(month) < from)
            ++month;
        return monthStartMs(ceilToMultiple(month, s.count));
    }
    if (s.unit == TimeUnit::Year) {
        qint64 y = 0;
        int m = 1;
        civilFromDays(floorDiv(from, kDay), y, m);
        if (daysFromCivil(y, 1, 1) * kDay < from)
            ++y;
        return daysFromCivil(ceilToMultiple(y, s.count), 1, 1) * kDay;
    }
    // Multiples are counted from the 1970 midnight, so 6-hour ticks fall at 0, 6, 12 and 18 h.
    // That day was a Thursday, so weeks need their own origin.
    return ceilToMultiple(from, fixedLengthMs(s), s.unit == TimeUnit::Week ? kMonday : 0);
}

// Expects a tick from firstTick or an earlier call: for months and years the day within the month
// is dropped.
qint64 nextTick(const TimeStep &s, qint64 tick)
{
    if (s.unit == TimeUnit::Month || s.unit == TimeUnit::Year) {
        qint64 y = 0;
        int m = 1;
        civilFromDays(floorDiv(tick, kDay), y, m);
        const qint64 month = y * 12 + (m - 1) + (s.unit == TimeUnit::Month ? s.count : s.count * 12);
        return monthStartMs(month);
    }
    return tick + fixedLengthMs(s);
}

struct LabelForms
{
    // Held by reference, so the locale must outlive this struct; shortTime is worked out once per
    // layout rather than per label.
    const LocaleFormats &locale;
    QString shortTime;
};

QString labelText(const LabelForms &forms, const TimeStep &step, qint64 ms)
{
    const qint64 days = floorDiv(ms, kDay);
    const qint64 msOfDay = ms - days * kDay;
    const QDate date = QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + days);
    const bool timesOfDay
        = step.unit == TimeUnit::Second || step.unit == TimeUnit::Minute || step.unit == TimeUnit::Hour;
    if (!timesOfDay || msOfDay == 0)
        return forms.locale.formatShortDate(date);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msOfDay));
    if (step.unit == TimeUnit::Second)
        return forms.locale.formatLongTime(time);
    return forms.locale.format(forms.shortTime, date, time);
}

/// The ticks of one step, or false as soon as two labels come closer than minGap.
bool layOut(const TimeStep &step, double from, double to, double spanPx, double minGap, const TextWidth &textWidth,
    const LabelForms &forms, std::vector<AxisTick> &ticks)
{
    // A rejected step leaves its ticks behind, so each try has to start empty.
    ticks.clear();
    const double scale = spanPx / (to - from);
    const qint64 last = qint64(std::floor(to));
    double lastRight = -1e300;
    // Rounding the start up and the end down keeps ticks inside the range, with both ends
    // included.
    for (qint64 t = firstTick(step, qint64(std::ceil(from))); t <= last; t = nextTick(step, t)) {
        AxisTick tick;
        tick.value = double(t);
        tick.pixel = (double(t) - from) * scale;
        QString text = labelText(forms, step, t);
        const double half = std::max(0.0, textWidth(text)) / 2;
        // A label sticking out at either end stays empty and leaves lastRight alone, so it can't
        // cause the step to be rejected. With a gap of 16, a label ending at 40 needs the next to
        // start at 56 or later.
        if (tick.pixel - half >= 0 && tick.pixel + half <= spanPx) {
            if (tick.pixel - half < lastRight + minGap)
                return false;
            lastRight = tick.pixel + half;
            tick.text = std::move(text);
        }
        ticks.push_back(std::move(tick));
    }
    return true;
}

} // namespace

QString ShortTimeFormat(const QString &longTimeFormat)
{
    // Find a %S conversion (with an optional flag and E/O modifier) and cut it with the text between it and the
    // conversion before it.
    const QString &f = longTimeFormat;
    qsizetype previousEnd = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f.at(i) != u'%' || i + 1 >= f.size())
            continue;
        qsizetype j = i + 1;
        if (j < f.size() && QStringView(u"-_0^#").contains(f.at(j)))
            ++j;
        if (j < f.size() && (f.at(j) == u'E' || f.at(j) == u'O'))
            ++j;
        if (j >= f.size())
            break;
        if (f.at(j) == u'S') {
            QString out = f;
            out.remove(previousEnd, j + 1 - previousEnd);
            return out;
        }
        // Jumping past the whole conversion makes "%%S" read as a percent sign and a plain S. In
        // "%H:%M:%S %p", previousEnd is 5 after %M, so characters 5 to 7 (":%S") are cut.
        previousEnd = j + 1;
        i = j;
    }
    return longTimeFormat;
}

TimeAxis LayOutTimeAxis(
    double fromMs, double toMs, double spanPx, const TextWidth &textWidth, const LocaleFormats &locale, double minGapPx)
{
    TimeAxis axis;
    // Written as a negated >= so that a NaN span is turned away too.
    if (!std::isfinite(fromMs) || !std::isfinite(toMs) || !(spanPx >= 1) || !textWidth)
        return axis;
    const double from = std::clamp(fromMs, -kLimitMs, kLimitMs);
    const double to = std::clamp(toMs, -kLimitMs, kLimitMs);
    // Tested after clamping, because a range wholly beyond the limit collapses to a single point.
    if (!(to > from))
        return axis;
    const double span = std::min(spanPx, kMaxSpanPx);
    const double minGap = std::isfinite(minGapPx) ? std::clamp(minGapPx, 1.0, span) : 1.0;
    const double pxPerMs = span / (to - from);
    const LabelForms forms { locale, ShortTimeFormat(locale.longTimeFormat) };

    // Must stay in ascending order, as the first step accepted wins. The month counts divide 12,
    // which keeps their ticks on the same months every year.
    static const TimeStep kSteps[] = { { TimeUnit::Second, 1 }, { TimeUnit::Second, 2 }, { TimeUnit::Second, 5 },
        { TimeUnit::Second, 10 }, { TimeUnit::Second, 15 }, { TimeUnit::Second, 30 }, { TimeUnit::Minute, 1 },
        { TimeUnit::Minute, 2 }, { TimeUnit::Minute, 5 }, { TimeUnit::Minute, 10 }, { TimeUnit::Minute, 15 },
        { TimeUnit::Minute, 30 }, { TimeUnit::Hour, 1 }, { TimeUnit::Hour, 2 }, { TimeUnit::Hour, 3 },
        { TimeUnit::Hour, 6 }, { TimeUnit::Hour, 12 }, { TimeUnit::Day, 1 }, { TimeUnit::Day, 2 },
        { TimeUnit::Week, 1 }, { TimeUnit::Week, 2 }, { TimeUnit::Month, 1 }, { TimeUnit::Month, 2 },
        { TimeUnit::Month, 3 }, { TimeUnit::Month, 6 } };

    // For one day over 1000 px and a 16 px gap, 15 minutes span about 10 px and are skipped
    // without measuring; 30 minutes span about 21 px and go on to layOut.
    auto accept = [&](const TimeStep &step) {
        // A step shorter than the gap can't keep its labels apart: skip it without a label.
        if (minimumLengthMs(step) * pxPerMs < minGap)
            return false;
        if (!layOut(step, from, to, span, minGap, textWidth, forms, axis.ticks))
            return false;
        axis.step = step;
        axis.timesOfDay = step.unit == TimeUnit::Second || step.unit == TimeUnit::Minute || step.unit == TimeUnit::Hour;
        return true;
    };
    for (const TimeStep &step : kSteps) {
        if (accept(step))
            return axis;
    }
    // Years: 1, 2, 5, 10, 20, 50... A step longer than the range has one tick at most, which always fits.
    for (qint64 count = 1;; count *= 10) {
        // The loop ends because minGap is at most the span: a step at least as long as the range
        // passes the length test. The clamped range keeps the counts far from overflowing.
        for (const qint64 factor : { 1, 2, 5 }) {
            if (accept({ TimeUnit::Year, count * factor }))
                return axis;
        }
    }
}
