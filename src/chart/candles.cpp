/*
 * Turns a price series into open-high-low-close candles of one fixed width, and chooses, parses,
 * finds and exports such candles. BuildCandles makes one pass over the points and asks
 * CandleBucketStart where each new bucket begins, so the edges depend on the width and not on
 * where the data starts. The candles come out in time order, which the binary search in CandleAt
 * needs. No state is kept between calls.
 */
#include "candles.h"

#include "core/csvtext.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

using namespace CandleStep;

double CandleBucketFor(double spanMs)
{
    constexpr double Ladder[] = { Week, Day, 12 * Hour, 4 * Hour, 2 * Hour, Hour, 30 * Minute, 15 * Minute };
    constexpr double Fewest = 30;
    for (double step : Ladder) {
        // 7 days are 168 hours: 12-hour candles would give 14, 4-hour ones give 42, so 4 hours is
        // chosen.
        if (spanMs / step >= Fewest)
            return step;
    }
    return 5 * Minute;
}

double CandleBucketStart(double t, double bucketMs)
{
    // 1970-01-01 was a Thursday: weeks start four days later, on Monday the 5th.
    const bool weeks = std::fmod(bucketMs, Week) == 0;
    const double origin = weeks ? 4 * Day : 0.0;
    // floor, unlike a cast, also rounds times before the origin down to their bucket's start.
    return std::floor((t - origin) / bucketMs) * bucketMs + origin;
}

namespace {

// The median spacing of ascending times: what the series' step usually is, whatever its gaps.
double MedianStep(std::span<const double> xs)
{
    std::vector<double> steps;
    steps.reserve(xs.size());
    for (size_t i = 1; i < xs.size(); ++i) {
        const double step = xs[i] - xs[i - 1];
        // Ties and non-finite times give no step.
        if (std::isfinite(step) && step > 0)
            steps.push_back(step);
    }
    if (steps.empty())
        return 0;
    auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    // Puts the median in place without a full sort: of the steps 5, 5 and 60 it is 5, so one gap
    // doesn't count.
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

} // namespace

std::vector<Candle> BuildCandles(std::span<const double> xs, std::span<const double> ys, double bucketMs)
{
    std::vector<Candle> candles;
    const size_t n = std::min(xs.size(), ys.size());
    // Written as a negation so that a NaN width is refused too.
    if (n == 0 || !(bucketMs > 0) || !std::isfinite(bucketMs))
        return candles;
    candles.reserve(std::min<size_t>(n, 4096));
    Candle *open = nullptr;
    double lastTime = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i], y = ys[i];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        lastTime = x;
        // The end is exclusive: a point exactly on it opens the next candle.
        if (open && x < open->end) {
            open->high = std::max(open->high, y);
            open->low = std::min(open->low, y);
            open->close = y;
            open->last = int(i);
            continue;
        }
        const double start = CandleBucketStart(x, bucketMs);
        candles.push_back({ start, start + bucketMs, y, y, y, y, int(i), int(i), false });
        // push_back may move the candles, so the pointer is taken anew after each one.
        open = &candles.back();
    }
    // With hourly points in a day bucket, a last point at 22:00 leaves it partial (23:00 is before
    // midnight); one at 23:00 completes it.
    if (!candles.empty())
        candles.back().partial = lastTime + MedianStep(xs.first(n)) < candles.back().end;
    return candles;
}

std::optional<double> ParseCandleBucket(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,6})([mhdw])$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toLower());
    if (!match.hasMatch())
        return std::nullopt;
    const double count = match.captured(1).toDouble();
    const QChar unit = match.captured(2).at(0);
    const double width = count * (unit == u'm' ? Minute : unit == u'h' ? Hour : unit == u'd' ? Day : Week);
    // "0m" and "53w" match the pattern but are refused here.
    if (count < 1 || width > 52 * Week)
        return std::nullopt;
    return width;
}

int CandleAt(std::span<const Candle> candles, double t)
{
    // Finds the first candle starting after t; the one before it is the answer, and -1 falls out
    // when there is none.
    const auto it
        = std::upper_bound(candles.begin(), candles.end(), t, [](double x, const Candle &c) { return x < c.start; });
    return int(it - candles.begin()) - 1;
}

QByteArray CandleCsv(std::span<const Candle> candles)
{
    QByteArray out("time,open,high,low,close\n");
    out.reserve(out.size() + qsizetype(candles.size()) * 64);
    for (const Candle &c : candles) {
        out.append(QDateTime::fromMSecsSinceEpoch(qint64(c.start), Qt::UTC)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                       .toLatin1());
        for (double v : { c.open, c.high, c.low, c.close }) {
            out.append(',');
            out.append(ShortestNumber(v));
        }
        out.append('\n');
    }
    return out;
}
