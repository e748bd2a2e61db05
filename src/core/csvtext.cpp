/*
 * Turns doubles into short round-trip text and quotes CSV fields where their content calls for it.
 */
#include "csvtext.h"

#include <charconv>
#include <iterator>

QByteArray ShortestNumber(double value)
{
    // The longest result, such as -2.2250738585072014e-308, has 24 characters, so the buffer can't
    // run short and the error code needs no look.
    char text[32];
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    return QByteArray(text, result.ptr - text);
}

QString ShortestNumberText(double value)
{
    return QString::fromLatin1(ShortestNumber(value));
}

QString CsvQuote(QStringView value, QStringView separator)
{
    const bool holdsSeparator = !separator.isEmpty() && value.contains(separator);
    const bool holdsLineBreak = value.contains(u'\n') || value.contains(u'\r');
    if (!holdsSeparator && !holdsLineBreak && !value.contains(u'"'))
        return value.toString();
    QString quoted = value.toString();
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

void AppendCsvField(QByteArray &out, QStringView text)
{
    out += CsvQuote(text, u",").toUtf8();
}
