#pragma once

#include "chart/candle.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace CandleStep {
inline constexpr double Minute = 60'000.0;
inline constexpr double Hour = 60 * Minute;
inline constexpr double Day = 24 * Hour;
inline constexpr double Week = 7 * Day;
} // namespace CandleStep

/// The candle width for a chart spanning spanMs: the widest of 5, 15 and 30 minutes, 1, 2, 4 and 12 hours,
/// 1 day and 1 week that still gives 30 candles or more (30 minutes for a day, 4 hours for 7 days, a day
/// for 30 to 90 days, a week for a year); 5 minutes for anything shorter.
double CandleBucketFor(double spanMs);

/// The start of the bucket of width bucketMs that holds time t, in UTC: whole multiples of the width since
/// 1970 (midnights for a day), and Mondays 00:00 for whole weeks.
double CandleBucketStart(double t, double bucketMs);

/// One candle per bucket that holds points; buckets without points (a gap in the data) have none. xs must
/// be ascending (ties in series order); points with a non-finite time or price are passed over. The last
/// candle is partial when the data's usual step (the median spacing) would have put another point inside
/// its bucket. Linear in the number of points.
std::vector<Candle> BuildCandles(std::span<const double> xs, std::span<const double> ys, double bucketMs);

/// The index of the last candle that starts at or before time t (candles in time order), or -1 when none does;
/// t may lie past that candle's end, in a gap or after the last one.
int CandleAt(std::span<const Candle> candles, double t);

/// A bucket width as typed: a whole number and a unit ("30m", "4h", "1d", "1w"), from 1 minute to 52 weeks.
std::optional<double> ParseCandleBucket(const QString &text);

/// The candles as CSV for scripts: a header "time,open,high,low,close", then one line per candle with its
/// start as ISO 8601 UTC ("2023-11-14T04:00:00Z") and the prices in their shortest exact decimal form.
/// Lines end in "\n".
QByteArray CandleCsv(std::span<const Candle> candles);
