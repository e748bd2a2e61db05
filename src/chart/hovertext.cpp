/*
 * Builds a point's read-out from its date, its price with two decimals and digit grouping, and the
 * currency text.
 */
#include "hovertext.h"

#include "core/localeformats.h"
#include "formatprice.h"
#include "timestamptotext.h"

QString FormatThousands2(double value, const LocaleFormats &locale)
{
    return FormatTwoDecimals(value, locale.decimalSeparator, locale.thousandsSeparator);
}

QString HoverText(double x, double y, const QString &currencyText, const LocaleFormats &locale)
{
    return TimestampToText(x, locale) + u'\r' + FormatThousands2(y, locale) + u' ' + currencyText;
}
