#pragma once

#include <QChar>
#include <QString>

struct LocaleFormats;

/// The price as the chart title and the stored points show it: two decimals from 1 up and for 0 and
/// below ("%.2f"), two significant digits in between ("%.2g", scientific below 0.0001 as "1.2E-005").
/// A value exactly halfway rounds away from zero, judged on the value written to 18 significant digits
/// (2.125 -> "2.13", 1.005 -> "1.00"). The locale's decimal separator, no digit grouping; a value that
/// rounds to zero shows no minus sign.
QString FormatPrice(double value, const LocaleFormats &locale);

/// FormatPrice's text read back as a number (whatever the locale): the price a chart point stores.
double RoundedPrice(double value);

/// `value` with exactly two decimals, rounded as FormatPrice rounds; a non-null `thousandsSeparator`
/// groups the integer digits in threes ("#,##0.00"). A value that rounds to zero shows no minus sign.
QString FormatTwoDecimals(double value, QChar decimalSeparator, QChar thousandsSeparator = QChar());

/// FormatPrice and RoundedPrice done the plain way, through the 18-digit decimal text of every value.
/// The fast routes above must give the same results; tests compare the two.
QString FormatPriceReference(double value, const LocaleFormats &locale);
double RoundedPriceReference(double value);
