#include "compactamount.h"

#include "chart/decimaldigits.h"
#include "chart/formatprice.h"
#include "core/localeformats.h"
#include "watchlisttext.h"

#include <cmath>
#include <string>

namespace {

/// Whole digits grouped in threes by the locale's thousands separator (none when it groups no digits).
QString grouped(const std::string &digits, const LocaleFormats &locale)
{
    QString out;
    const qsizetype n = qsizetype(digits.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0 && !locale.thousandsSeparator.isNull())
            out += locale.thousandsSeparator;
        out += QLatin1Char(digits[size_t(i)]);
    }
    return out;
}

/// digits (|x| / 10^-decimals, rounded) as a number with `decimals` decimals.
QString withDecimals(std::string digits, int decimals, const LocaleFormats &locale)
{
    if (digits.size() < size_t(decimals) + 1)
        digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
    const size_t whole = digits.size() - size_t(decimals);
    return grouped(digits.substr(0, whole), locale) + locale.decimalSeparator
        + QString::fromLatin1(digits.substr(whole));
}

} // namespace

QString CompactAmountText(double value, const LocaleFormats &locale)
{
    const double ax = std::fabs(value);
    if (ax < 1)
        return FormatPrice(value, locale);
    static const char *const units[] = { "", "K", "M", "B", "T" };
    int unit = 0;
    while (unit < 4 && ax >= std::pow(10.0, 3 * (unit + 1)))
        ++unit;
    const Digits18 d = digits18(ax);
    std::string digits;
    int decimals = 0;
    // The rounding may carry into the next decimal place, or into the next unit: take the shorter form then.
    for (;;) {
        const double mantissa = ax / std::pow(10.0, 3 * unit);
        decimals = mantissa < 10 ? 2 : 1;
        digits = roundAt(d, 3 * unit - decimals);
        if (decimals == 2 && digits.size() > 3) {
            decimals = 1;
            digits = roundAt(d, 3 * unit - decimals);
        }
        if (unit < 4 && digits.size() > 4 && decimals == 1) {
            ++unit;
            continue;
        }
        break;
    }
    QString text = withDecimals(digits, decimals, locale);
    if (unit > 0)
        text += QChar(0x00A0) + QLatin1String(units[unit]);
    return value < 0 ? u'-' + text : text;
}

QString FullAmountText(double value, const LocaleFormats &locale)
{
    const double ax = std::fabs(value);
    if (ax < 1000)
        return WatchlistPriceText(value, locale, false);
    const QString text = grouped(roundAt(digits18(ax), 0), locale);
    return value < 0 ? u'-' + text : text;
}
