/*
 * Writes prices strictly between -1 and 1 with up to six significant digits, and builds a point's
 * read-out from such a price. Zero, non-finite values and magnitudes from 1 up go to
 * FormatTwoDecimals. The rest are rounded as decimal digits first, and the exponent left after a
 * possible carry then chooses fixed or scientific notation.
 */
#include "fullprecision.h"

#include "core/localeformats.h"
#include "decimaldigits.h"
#include "formatprice.h"
#include "timestamptotext.h"

#include <cmath>

namespace {

constexpr int kSignificant = 6;
constexpr int kLowestFixedExponent = -12; // 0.000000000001 is the smallest price written in fixed notation

} // namespace

QString FullPrecisionPrice(double value, const LocaleFormats &locale)
{
    const double ax = std::fabs(value);
    if (!std::isfinite(value) || ax == 0 || ax >= 1)
        return FormatTwoDecimals(value, locale.decimalSeparator, locale.thousandsSeparator);
    const Digits18 d = digits18(ax);
    // The first digit stands at d.exp, so the sixth is five places lower: 0.0523456 has exp -2 and
    // is rounded at place -7.
    std::string digits = roundAt(d, d.exp - (kSignificant - 1));
    int exp = d.exp; // of the first digit
    if (digits.size() > size_t(kSignificant)) { // carried into a new digit: 0.0999999996 -> 0.1
        ++exp;
        // After a carry the digits are a 1 followed by zeros, so dropping the last one loses
        // nothing.
        digits.pop_back();
    }
    if (exp >= 0) // rounded up to 1
        return FormatTwoDecimals(value < 0 ? -1.0 : 1.0, locale.decimalSeparator, locale.thousandsSeparator);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (value < 0)
        out += u'-';
    if (exp >= kLowestFixedExponent) {
        out += u'0';
        out += locale.decimalSeparator;
        out += QString(-exp - 1, u'0');
        out += QLatin1StringView(digits.data(), qsizetype(digits.size()));
        return out;
    }
    out += QLatin1Char(digits[0]);
    if (digits.size() > 1) {
        out += locale.decimalSeparator;
        out += QLatin1StringView(digits.data() + 1, qsizetype(digits.size() - 1));
    }
    out += QStringLiteral("E-");
    out += QString::number(-exp).rightJustified(3, u'0');
    return out;
}

QString FullPrecisionHoverText(double x, double y, const QString &currencyText, const LocaleFormats &locale)
{
    return TimestampToText(x, locale) + u'\r' + FullPrecisionPrice(y, locale) + u' ' + currencyText;
}
