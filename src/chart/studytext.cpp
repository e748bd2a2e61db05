/*
 * Builds short read-out texts: a candle's span and prices, a signed percentage, and two coins'
 * changes at one time. Times go through TimestampToText and numbers through FormatThousands2, both
 * given the caller's locale. CompareHoverText takes its figures from PercentChangeText, so NaN
 * reads as "n/a" there too.
 */
#include "studytext.h"

#include "hovertext.h"
#include "timestamptotext.h"

#include <cmath>

QString CandleHoverText(const Candle &candle, const QString &currencyText, const LocaleFormats &locale)
{
    const auto price = [&](const char *label, double value) {
        return u'\r' + QLatin1String(label) + FormatThousands2(value, locale) + u' ' + currencyText;
    };
    return TimestampToText(candle.start, locale) + QStringLiteral(" – ") + TimestampToText(candle.end, locale)
        + (candle.partial ? QStringLiteral(" (so far)") : QString()) + price("Open: ", candle.open)
        + price("High: ", candle.high) + price("Low: ", candle.low) + price("Close: ", candle.close);
}

QString PercentChangeText(double percent, const LocaleFormats &locale)
{
    // Tested first: comparisons with NaN are false, so it would otherwise reach the number format
    // below.
    if (std::isnan(percent))
        return QStringLiteral("n/a");
    // Below half a hundredth it rounds to zero, which has no sign.
    if (std::abs(percent) < 0.005)
        return FormatThousands2(0.0, locale) + QStringLiteral(" %");
    // Only the plus is added here; a minus is left to FormatThousands2.
    return (percent > 0 ? QStringLiteral("+") : QString()) + FormatThousands2(percent, locale) + QStringLiteral(" %");
}

QString CompareHoverText(double x, const QString &firstCoin, double firstPercent, const QString &secondCoin,
    double secondPercent, const LocaleFormats &locale)
{
    return TimestampToText(x, locale) + u'\r' + firstCoin + QStringLiteral(": ")
        + PercentChangeText(firstPercent, locale) + u'\r' + secondCoin + QStringLiteral(": ")
        + PercentChangeText(secondPercent, locale);
}
