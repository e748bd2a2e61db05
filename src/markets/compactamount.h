#pragma once

#include <QString>

struct LocaleFormats;

/// A market cap or a 24-hour volume in a short form whose width hardly changes, so that a column of them never
/// has to cut one: thousands, millions, billions and trillions as "K", "M", "B" and "T" after a no-break space,
/// two decimals below 10 and one from 10 up ("1.23 T", "845.2 B", "12.3 M"); a value that rounds up to the next
/// unit is written in it (999.96 B as "1.00 T"); beyond the trillions the trillions are grouped ("1,234.6 T").
/// Below 1000 two decimals below 10 and one from 10 up ("845.2"), and below 1 by the chart's price rule
/// (FormatPrice: "0.0034"). Halfway rounds away from zero as prices do; the locale's separators.
QString CompactAmountText(double value, const LocaleFormats &locale);

/// The same amount in full, for a tooltip or a screen reader: whole units grouped as the locale groups them
/// from 1000 up ("1,234,567,890"), below that as the watchlist writes a price ("845.20", "0.0034").
QString FullAmountText(double value, const LocaleFormats &locale);
