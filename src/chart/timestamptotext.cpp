#include "timestamptotext.h"

#include "core/localeformats.h"
#include "pricecsv.h"

#include <QDate>
#include <QTime>

#include <limits>

namespace {

/// A whole signed 64-bit decimal number: an optional sign and digits, nothing else.
qint64 wholeNumberOrZero(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == n)
        return 0;
    // Accumulate as a negative number so that the lowest 64-bit value fits.
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return 0;
        return -value;
    }
    return value;
}

} // namespace

QString TimestampToText(const QString &msText, const LocaleFormats &locale)
{
    const qint64 seconds = wholeNumberOrZero(msText) / 1000; // C++ division truncates toward zero
    // Seconds before 1970 belong to the day before: floor to whole days.
    qint64 days = seconds / 86400;
    qint64 secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const QDate date = QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + days);
    const QString dateText = locale.formatShortDate(date);
    if (secondOfDay == 0)
        return dateText;
    const QTime time(int(secondOfDay / 3600), int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return dateText + u' ' + locale.formatLongTime(time);
}

QString TimestampToText(double ms, const LocaleFormats &locale)
{
    return TimestampToText(FloatToStr(ms, locale), locale);
}

bool IsChartTime(double ms)
{
    // 10000-01-01 00:00:00 UTC
    constexpr double End = 253402300800000.0;
    return ms >= 0 && ms < End;
}
