/*
 * Turns a price into display text and into the double which that text stands for. Values at or
 * below zero and from 1 up are rounded to whole cents; values between 0 and 1 become a two-digit
 * mantissa with an exponent. The main functions first try a fast route in double arithmetic, which
 * returns false when it can't be sure of the rounding, and then fall back to the 18-digit decimal
 * route. Text and number go through the same rounding helpers, so a stored price agrees with what
 * is shown.
 */
#include "formatprice.h"
#include "decimaldigits.h"

#include "core/localeformats.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// The fast routes scale by a power of ten (exact as a double up to 10^22) and round the product to a whole
// number. The product is within 2^-53 (relative) of the exact one and the 18-digit form within 5e-18, so
// unless the product lies within 2^-50 (relative) of a halfway point, both round the same way; the rare
// value that close goes the reference route.
bool nearHalfway(double y, double frac)
{
    // The tolerance grows with y: at y = 212.5 it is about 1.9e-13.
    return std::fabs(frac - 0.5) <= y * 0x1p-50;
}

/// round(|x| * 100) for |x| below 2^53 / 100.
bool fastCents(double ax, std::uint64_t &cents)
{
    // The negated comparison refuses NaN as well. Below the limit the product stays under 9.0e15,
    // less than 2^53, so the whole number of cents is exact.
    if (!(ax < 9.0e13))
        return false;
    const double y = ax * 100.0;
    const double n = std::floor(y);
    const double frac = y - n;
    if (nearHalfway(y, frac))
        return false;
    // An exact half never gets here, so comparing with 0.5 is enough: 1.239 gives n = 123 and a
    // fraction near 0.9, hence 124 cents.
    cents = static_cast<std::uint64_t>(n) + (frac > 0.5 ? 1 : 0);
    return true;
}

std::string centsDigits(double ax)
{
    std::uint64_t cents = 0;
    if (fastCents(ax, cents)) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, cents);
        return std::string(buf, res.ptr);
    }
    if (ax == 0)
        return "0";
    // Place -2 is the hundredths digit, so this too is a whole number of cents written without a
    // separator.
    return roundAt(digits18(ax), -2);
}

QString fixedText(std::string cents, bool negative, QChar decimal, QChar thousands)
{
    // At least three digits are needed, one before the separator and two after: 5 cents becomes
    // "005" and reads 0.05.
    if (cents.size() < 3)
        cents.insert(0, 3 - cents.size(), '0');
    // The sign is decided on the rounded digits, so -0.004 loses its minus.
    const bool zero = cents.find_first_not_of('0') == std::string::npos;
    const qsizetype intDigits = qsizetype(cents.size()) - 2;
    QString out;
    out.reserve(intDigits + intDigits / 3 + 4);
    if (negative && !zero)
        out += u'-';
    for (qsizetype i = 0; i < intDigits; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: 1234567 gets
        // one at i = 1 and i = 4.
        if (!thousands.isNull() && i > 0 && (intDigits - i) % 3 == 0)
            out += thousands;
        out += QLatin1Char(cents[size_t(i)]);
    }
    out += decimal;
    out += QLatin1Char(cents[cents.size() - 2]);
    out += QLatin1Char(cents[cents.size() - 1]);
    return out;
}

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

/// Two significant digits of a value in (0, 1): value = mantissa * 10^(exp - 1), mantissa in [10, 99].
struct TwoDigits
{
    int mantissa;
    int exp;
};

bool fastTwoDigits(double x, TwoDigits &out, int &scale)
{
    if (!(x >= 1e-20 && x < 1))
        return false;
    // Picks the scale that leaves two integer digits: 0.0523 has a floored logarithm of -2, so k =
    // 3 and y = 52.3.
    int k = 1 - static_cast<int>(std::floor(std::log10(x)));
    if (k < 1 || k > 22)
        return false;
    double y = x * kPow10[k];
    // The logarithm can land on the wrong side of a power of ten, so k may move by one. The
    // product is taken from x again, which keeps it to a single rounding.
    if (y < 10 && k < 22)
        y = x * kPow10[++k];
    else if (y >= 100 && k > 1)
        y = x * kPow10[--k];
    if (y < 10 || y >= 100)
        return false;
    const double n = std::floor(y);
    const double frac = y - n;
    if (nearHalfway(y, frac))
        return false;
    const int r = static_cast<int>(n) + (frac > 0.5 ? 1 : 0);
    scale = k;
    // A carry to 100 moves up a decade: 0.0996 gives y = 99.6 and r = 100 with k = 3, stored as
    // mantissa 10, exp -1.
    out = r == 100 ? TwoDigits { 10, 2 - k } : TwoDigits { r, 1 - k };
    return true;
}

TwoDigits referenceTwoDigits(double x)
{
    const Digits18 v = digits18(x);
    const std::string r = roundAt(v, v.exp - 1);
    if (r.size() == 3) // carried over to 100
        return { 10, v.exp + 1 };
    return { (r[0] - '0') * 10 + (r[1] - '0'), v.exp };
}

QString twoDigitsText(const TwoDigits &t, QChar decimal)
{
    const QChar d1 = QLatin1Char(char('0' + t.mantissa / 10));
    const int second = t.mantissa % 10;
    QString out;
    if (t.exp >= 0) {
        // Only 1 itself gets here (0.99996 rounds up to it).
        out += d1;
        out += QString(t.exp, u'0');
        return out;
    }
    if (t.exp >= -4) {
        out += u'0';
        out += decimal;
        out += QString(-t.exp - 1, u'0');
        out += d1;
        if (second != 0)
            out += QLatin1Char(char('0' + second));
        return out;
    }
    out += d1;
    if (second != 0) {
        out += decimal;
        out += QLatin1Char(char('0' + second));
    }
    out += QStringLiteral("E-");
    out += QString::number(-t.exp).rightJustified(3, u'0');
    return out;
}

// Needs text with a dot and no grouping, since from_chars ignores the locale. The result stays 0
// when no number can be read.
double parseDotText(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    double value = 0;
    std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    return value;
}

// Callers rule out NaN first; it would fail both comparisons and pass for a fraction.
bool isFixedRange(double value)
{
    return value <= 0 || value >= 1;
}

} // namespace

QString FormatTwoDecimals(double value, QChar decimalSeparator, QChar thousandsSeparator)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    return fixedText(centsDigits(std::fabs(value)), std::signbit(value), decimalSeparator, thousandsSeparator);
}

QString FormatPrice(double value, const LocaleFormats &locale)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (isFixedRange(value))
        return FormatTwoDecimals(value, locale.decimalSeparator);
    TwoDigits t {};
    int scale = 0;
    if (!fastTwoDigits(value, t, scale))
        t = referenceTwoDigits(value);
    return twoDigitsText(t, locale.decimalSeparator);
}

double RoundedPrice(double value)
{
    if (!std::isfinite(value))
        return value;
    if (isFixedRange(value)) {
        std::uint64_t cents = 0;
        if (fastCents(std::fabs(value), cents)) {
            // Both operands are exact, so this one division yields the double nearest to the
            // two-decimal text.
            const double v = static_cast<double>(cents) / 100.0;
            return value < 0 && cents != 0 ? -v : v;
        }
        return RoundedPriceReference(value);
    }
    TwoDigits t {};
    int scale = 0;
    if (fastTwoDigits(value, t, scale)) {
        // mantissa * 10^(exp-1) equals the rounded integer / 10^scale; one correctly rounded division
        // gives the same double as reading the text back.
        const int whole = t.exp == 2 - scale ? 100 : t.mantissa;
        // For 0.0996, scale is 3 and the carry makes whole 100, giving 0.1; the stored mantissa 10
        // would give 0.01.
        return whole / kPow10[scale];
    }
    return RoundedPriceReference(value);
}

QString FormatPriceReference(double value, const LocaleFormats &locale)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (isFixedRange(value)) {
        const double ax = std::fabs(value);
        const std::string cents = ax == 0 ? std::string("0") : roundAt(digits18(ax), -2);
        return fixedText(cents, std::signbit(value), locale.decimalSeparator, QChar());
    }
    return twoDigitsText(referenceTwoDigits(value), locale.decimalSeparator);
}

double RoundedPriceReference(double value)
{
    if (!std::isfinite(value))
        return value;
    LocaleFormats dot;
    dot.decimalSeparator = u'.';
    return parseDotText(FormatPriceReference(value, dot));
}
