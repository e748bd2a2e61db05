/*
 * Turns the watchlist's numbers into display text and into sentences for a screen reader.
 * Percentages start from one string of digits rounded to tenths; the shown figure, its sign and
 * the spoken "up", "down" or "unchanged" all depend on that rounding, so they can't disagree. Both
 * sentences take their prices from the same function as the plain price text. Nothing is kept
 * between calls but a constant table of currency names.
 */
#include "watchlisttext.h"

#include "chart/decimaldigits.h"
#include "chart/formatprice.h"
#include "chart/fullprecision.h"
#include "core/localeformats.h"
#include "marketrow.h"
#include "sparkline.h"

#include <cmath>
#include <string>

namespace {

/// The digits of |percent| rounded to tenths as the price rules round (halfway away from zero, judged on 18
/// digits), at least two: "23" for 2.34, "00" for 0.04.
std::string tenthsDigits(double percent)
{
    const double ax = std::fabs(percent);
    std::string digits = ax == 0 ? std::string("0") : roundAt(digits18(ax), -1);
    // A value below 1 can give a single digit: 0.5 gives "5", which becomes "05", so callers can
    // count on a whole digit before the tenth.
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return digits;
}

// Judged on the rounded digits, not the value, so -0.04 counts as zero although it is negative.
bool roundsToZero(double percent)
{
    return tenthsDigits(percent).find_first_not_of('0') == std::string::npos;
}

} // namespace

QString PercentFigureText(double percent, const LocaleFormats &locale)
{
    const std::string digits = tenthsDigits(percent);
    const qsizetype whole = qsizetype(digits.size()) - 1;
    QString out;
    for (qsizetype i = 0; i < whole; ++i) {
        // For 1234.5 the digits are "12345" and whole is 4, so the separator goes in before index
        // 1, where three whole digits remain. A null separator means no grouping.
        if (i > 0 && (whole - i) % 3 == 0 && !locale.thousandsSeparator.isNull())
            out += locale.thousandsSeparator;
        out += QLatin1Char(digits[size_t(i)]);
    }
    out += locale.decimalSeparator;
    out += QLatin1Char(digits.back());
    return out;
}

namespace {

/// "up 2.3 per cent in 24 hours", "unchanged in 24 hours", "change in 24 hours unknown".
QString changePhrase(const std::optional<double> &percent, const QString &span, const LocaleFormats &locale)
{
    if (!percent)
        return QStringLiteral("change in %1 unknown").arg(span);
    // Must come before the sign is looked at, or -0.04 would read as "down 0.0 per cent".
    if (roundsToZero(*percent))
        return QStringLiteral("unchanged in %1").arg(span);
    return QStringLiteral("%1 %2 per cent in %3")
        .arg(*percent > 0 ? QStringLiteral("up") : QStringLiteral("down"), PercentFigureText(*percent, locale), span);
}

} // namespace

QString WatchlistPriceText(double price, const LocaleFormats &locale, bool fullPrecision)
{
    if (fullPrecision)
        return FullPrecisionPrice(price, locale);
    // The unrounded price decides, so 0.999 still goes to FormatPrice.
    if (price <= 0 || price >= 1)
        return FormatTwoDecimals(price, locale.decimalSeparator, locale.thousandsSeparator);
    return FormatPrice(price, locale);
}

QString SignedPercentText(double percent, const LocaleFormats &locale)
{
    const QString sign = roundsToZero(percent) ? QString() : percent > 0 ? QStringLiteral("+") : QStringLiteral("-");
    return sign + PercentFigureText(percent, locale) + u'%';
}

QString CurrencySpokenName(const QString &vsCurrency)
{
    static const struct
    {
        const char *code;
        const char *name;
    } names[] = {
        { "usd", "US dollars" },
        { "eur", "euros" },
        { "gbp", "pounds sterling" },
        { "cad", "Canadian dollars" },
        { "try", "Turkish lira" },
        { "btc", "bitcoin" },
        { "bnb", "BNB" },
    };
    // The comparison is case-sensitive: "USD" matches no entry and comes back as "USD".
    for (const auto &n : names) {
        if (vsCurrency == QLatin1String(n.code))
            return QString::fromLatin1(n.name);
    }
    return vsCurrency.toUpper();
}

QString WatchlistRowSentence(
    const MarketRow &row, const QString &vsCurrency, const LocaleFormats &locale, bool fullPrecision)
{
    QStringList parts;
    parts << (row.name.isEmpty() ? row.id : row.name);
    if (!row.symbol.isEmpty())
        parts << row.symbol.toUpper();
    // A known price of 0 is spoken as a price; only a missing one is unknown.
    parts << (row.price ? WatchlistPriceText(*row.price, locale, fullPrecision) + u' ' + CurrencySpokenName(vsCurrency)
                        : QStringLiteral("price unknown"));
    parts << changePhrase(row.change24h, QStringLiteral("24 hours"), locale);
    parts << changePhrase(row.change7d, QStringLiteral("7 days"), locale);
    return parts.join(QStringLiteral(", "));
}

QString SparklineDescription(
    const std::vector<double> &prices, const QString &vsCurrency, const LocaleFormats &locale, bool fullPrecision)
{
    const SparklineSummary s = SummarizeSparkline(prices);
    if (s.direction == SparklineSummary::Direction::Unknown)
        return QStringLiteral("No 7-day line");
    const auto price = [&](double v) { return WatchlistPriceText(v, locale, fullPrecision); };
    // One arg call fills all five places in a single pass, so inserted text is never searched for
    // place markers.
    return QStringLiteral("Last 7 days: from %1 to %2 %3, low %4, high %5")
        .arg(price(s.first), price(s.last), CurrencySpokenName(vsCurrency), price(s.low), price(s.high));
}
