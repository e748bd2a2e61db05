#pragma once

#include <QString>

struct LocaleFormats;

/// `value` as "#,##0.00": the locale's thousands separator every three digits, its decimal separator, always
/// two decimals, halfway away from zero as FormatPrice rounds.
QString FormatThousands2(double value, const LocaleFormats &locale);

/// The price chart's read-out of one point: its UTC date and time, a carriage return, the price as
/// "#,##0.00", a blank and the currency text.
QString HoverText(double x, double y, const QString &currencyText, const LocaleFormats &locale);
