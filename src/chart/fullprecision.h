#pragma once

#include <QString>

struct LocaleFormats;

/// The price as the title and the read-out show it with "Full Precision Prices" on: two decimals with the
/// locale's digit grouping from 1 up and for 0 ("43,012.52"); below 1, at most six significant digits in fixed
/// notation with trailing zeros dropped ("0.0523456", "0.5", "0.00000000123457"), and a value that rounds up to 1
/// as "1.00". Only prices that round below 10^-12 are written in scientific form, as FormatPrice writes it
/// ("1.23457E-013"). Negative values mirror positive ones. Halfway rounds away from zero, judged on the value
/// written to 18 significant digits, as FormatPrice rounds. The locale's decimal and thousands separators.
QString FullPrecisionPrice(double value, const LocaleFormats &locale);

/// The read-out of one point with full precision: its UTC date and time, a carriage return, the price as
/// FullPrecisionPrice writes it, a blank and the currency text.
QString FullPrecisionHoverText(double x, double y, const QString &currencyText, const LocaleFormats &locale);
