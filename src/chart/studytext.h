#pragma once

#include "chart/candle.h"

#include <QString>

struct LocaleFormats;

/// The read-out of a candle: its span in UTC (" (so far)" after a partial one's), then open, high, low and
/// close as "#,##0.00" with the currency text, one to a line (lines separated by a carriage return).
QString CandleHoverText(const Candle &candle, const QString &currencyText, const LocaleFormats &locale);

/// A change in per cent with its sign and two decimals: "+3.25 %", "-0.50 %", "0.00 %"; "n/a" for NaN.
QString PercentChangeText(double percent, const LocaleFormats &locale);

/// The compare read-out: the UTC time, then each coin with its change since the start of the range.
QString CompareHoverText(double x, const QString &firstCoin, double firstPercent, const QString &secondCoin,
    double secondPercent, const LocaleFormats &locale);
