/*
 * Turns portfolio numbers, UTC times and free text into and out of their written forms. Times are
 * milliseconds since 1970-01-01. UtcDateText() splits one into days and the rest of the day, and
 * ParseUtcDate() reads the same shapes back and adds up the parts. Both share the day-count
 * arithmetic at the top, so a change to one direction needs the same in the other. The parsers
 * take the whole text or return nullopt.
 */
#include "portfoliotext.h"

#include "core/outsidetext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back (Howard Hinnant's
// algorithms): exact for every date the portfolio takes, with no time zone involved.
qint64 DaysFromCivil(int year, int month, int day)
{
    // The year is counted from March, which puts the leap day last: January and February belong to
    // the year before.
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    // 153 is the days of five months from March to July. 1 January gives (153 * 10 + 2) / 5 = 306
    // days after 1 March.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

struct CivilDate
{
    int year;
    int month;
    int day;
};

CivilDate CivilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = days / 146097;
    const int dayOfEra = int(days - era * 146097);
    // Takes out the leap days before dividing. The era's last day, 146096, gives (146096 - 100 + 4
    // - 1) / 365 = 399, not a year 400.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int mp = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return { int(yearOfEra + era * 400) + (month <= 2), month, day };
}

// The month must be 1 to 12, as it indexes the table; ParseUtcDate() tests that first.
int DaysInMonth(int year, int month)
{
    static constexpr int Days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

// The number written by exactly `count` ASCII digits at text[at], or -1.
int Digits(QByteArrayView text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void AppendPadded(QString &out, int value, int width)
{
    QString digits = QString::number(value);
    out += QString(width - digits.size(), u'0') + digits;
}

} // namespace

std::optional<double> ParseDecimalNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Rejects trailing characters, and the "inf" and "nan" that from_chars() accepts.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value == 0 ? 0.0 : value; // no -0
}

QString UtcDateText(qint64 ms)
{
    if (ms < EarliestTimeMs || ms > LatestTimeMs)
        return {};
    constexpr qint64 MsPerDay = 86400000;
    const qint64 days = ms / MsPerDay;
    const int msOfDay = int(ms % MsPerDay);
    const CivilDate date = CivilFromDays(days);
    QString text;
    text.reserve(24);
    AppendPadded(text, date.year, 4);
    text += u'-';
    AppendPadded(text, date.month, 2);
    text += u'-';
    AppendPadded(text, date.day, 2);
    if (msOfDay == 0)
        return text;
    text += u'T';
    AppendPadded(text, msOfDay / 3600000, 2);
    text += u':';
    AppendPadded(text, msOfDay / 60000 % 60, 2);
    text += u':';
    AppendPadded(text, msOfDay / 1000 % 60, 2);
    if (msOfDay % 1000 != 0) {
        text += u'.';
        AppendPadded(text, msOfDay % 1000, 3);
    }
    text += u'Z';
    return text;
}

std::optional<qint64> ParseUtcDate(QByteArrayView text)
{
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    // The order matters: a text shorter than 10 characters gives day -1, which ends the test
    // before text[4] and text[7] are read.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || text[4] != '-' || text[7] != '-'
        || day > DaysInMonth(year, month))
        return std::nullopt;
    qint64 ms = DaysFromCivil(year, month, day) * 86400000;
    if (text.size() == 10)
        return ms;

    // THH:MM, then :SS, then .f to .fff, then Z.
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    // The size test stands before text[13], and also makes text[16] readable below.
    if (text[10] != 'T' || hour < 0 || hour > 23 || text.size() < 17 || text[13] != ':' || minute < 0 || minute > 59)
        return std::nullopt;
    ms += qint64(hour) * 3600000 + qint64(minute) * 60000;
    qsizetype at = 16;
    if (text[at] == ':') {
        const int second = Digits(text, at + 1, 2);
        if (second < 0 || second > 59)
            return std::nullopt;
        ms += qint64(second) * 1000;
        at += 3;
        if (at < text.size() && text[at] == '.') {
            int fraction = 0;
            int digits = 0;
            // Takes up to four digits, so that a fourth is counted and then refused.
            for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits <= 3; ++at, ++digits)
                fraction = fraction * 10 + (text[at] - '0');
            if (digits < 1 || digits > 3)
                return std::nullopt;
            // Scales to milliseconds: ".5" becomes 500.
            for (; digits < 3; ++digits)
                fraction *= 10;
            ms += fraction;
        }
    }
    if (at + 1 != text.size() || text[at] != 'Z')
        return std::nullopt;
    return ms;
}

// maxChars counts UTF-16 units of the input, before TerminalText(); the dots come on top.
QString VisibleText(QStringView text, qsizetype maxChars)
{
    qsizetype kept = std::min(text.size(), maxChars);
    // A cut never splits a character in two.
    if (kept > 0 && kept < text.size() && text[kept - 1].isHighSurrogate())
        --kept;
    const QString shown = TerminalText(text.left(kept));
    return kept < text.size() ? shown + QStringLiteral("...") : shown;
}
