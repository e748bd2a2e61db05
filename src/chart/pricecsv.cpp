/*
 * Writes a price series as CSV text. PriceCsv joins one PriceCsvLine per point, whose time and
 * price texts both pass through csvField, so that the locale's separators can't split a field.
 * FloatToStr gets its rounded digits from digits18 and roundAt, then only places the sign,
 * separator, zeros or exponent around them.
 */
#include "pricecsv.h"
#include "decimaldigits.h"

#include "core/localeformats.h"
#include "timestamptotext.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kSignificant = 15;

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString FloatToStr(double value, const LocaleFormats &locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Catches negative zero too, which therefore gets no sign.
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits, rounded as prices are: on the 18-digit form, halfway away from zero.
    const Digits18 v = digits18(std::fabs(value));
    // With the leading digit at place exp, the last of the 15 kept digits is at exp - 14.
    std::string kept = roundAt(v, v.exp - (kSignificant - 1));
    int exp = v.exp;
    if (kept.size() > size_t(kSignificant)) { // 9.99...95 carried into a new leading digit
        // After such a carry the digits are a 1 and zeros, so the one dropped is a zero.
        kept.pop_back();
        ++exp;
    }
    kept.erase(kept.find_last_not_of('0') + 1);

    QString out;
    if (value < 0)
        out += u'-';
    const QChar decimal = locale.decimalSeparator;
    if (exp >= kSignificant || exp < -4) {
        out += QLatin1Char(kept[0]);
        if (kept.size() > 1) {
            out += decimal;
            out += QLatin1String(kept.data() + 1, qsizetype(kept.size() - 1));
        }
        out += u'E';
        out += QString::number(exp);
        return out;
    }
    if (exp < 0) {
        out += u'0';
        out += decimal;
        // 0.0012 has exp -3 and digits "12", so two zeros go between the separator and the digits.
        out += QString(-exp - 1, u'0');
        out += QLatin1String(kept.data(), qsizetype(kept.size()));
        return out;
    }
    const size_t intDigits = size_t(exp) + 1;
    if (kept.size() <= intDigits) {
        out += QLatin1String(kept.data(), qsizetype(kept.size()));
        // Puts back zeros stripped above: 1200 has digits "12" and four integer places, so two
        // zeros follow.
        out += QString(qsizetype(intDigits - kept.size()), u'0');
        return out;
    }
    out += QLatin1String(kept.data(), qsizetype(intDigits));
    out += decimal;
    out += QLatin1String(kept.data() + intDigits, qsizetype(kept.size() - intDigits));
    return out;
}

QString PriceCsvLine(double x, double y, const LocaleFormats &locale)
{
    return csvField(TimestampToText(x, locale)) + u',' + csvField(FloatToStr(y, locale));
}

QByteArray PriceCsv(const std::vector<double> &xs, const std::vector<double> &ys, const LocaleFormats &locale)
{
    QByteArray out;
    // A point needs both a time and a price; the surplus of the longer vector is not written.
    const size_t count = std::min(xs.size(), ys.size());
    for (size_t i = 0; i < count; ++i) {
        out += PriceCsvLine(xs[i], ys[i], locale).toUtf8();
        out += "\r\n";
    }
    return out;
}
