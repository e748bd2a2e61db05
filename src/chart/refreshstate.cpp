/*
 * Works out how long automatic refreshes are held back after a rate limit, and words the state of
 * the chart's data for the user. rateLimited stores the end of the wait as a point in time;
 * remaining measures it against the caller's now, and both the tooltip and the notice show the
 * result as a countdown. Each text function takes one now and uses it throughout, so its test and
 * its countdown agree. The tooltip and the notice collect the parts that apply and come out empty
 * when none does.
 */
#include "refreshstate.h"

#include "core/localeformats.h"
#include "net/retryafter.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>

void RefreshBackoff::rateLimited(const QDateTime &now, QByteArrayView retryAfter)
{
    // Replaces any earlier wait, even when the new one ends sooner.
    m_until = now.addMSecs(RetryAfterWait(retryAfter, now).count());
}

std::chrono::seconds RefreshBackoff::remaining(const QDateTime &now) const
{
    if (!holdsBack(now))
        return std::chrono::seconds(0);
    const qint64 ms = now.msecsTo(m_until);
    // Rounds up, so that 1 ms left still counts as 1 second and 1001 ms as 2.
    return std::chrono::seconds((ms + 999) / 1000);
}

namespace {

QString localTimeText(const QDateTime &time, const LocaleFormats &locale)
{
    const QDateTime local = time.toLocalTime();
    return locale.formatShortDate(local.date()) + u' ' + locale.formatLongTime(local.time());
}

QString countdownText(std::chrono::seconds left)
{
    // 3725 seconds read "1:02:05", 65 read "1:05" and 5 read "0:05"; the leading unit is not
    // padded.
    const qint64 s = left.count();
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QChar(u'0'))
            .arg(s % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString RefreshToolTip(
    const ChartFreshness &freshness, const RefreshBackoff &backoff, const QDateTime &now, const LocaleFormats &locale)
{
    QStringList lines;
    if (freshness.isStale()) {
        // The failure text goes in through the two-argument arg, which fills both places in one
        // pass: a "%1" inside the text stays as it is.
        lines << QStringLiteral("The chart shows data downloaded %1.").arg(localTimeText(freshness.fetched, locale))
              << QStringLiteral("The refresh at %1 failed: %2")
                     .arg(localTimeText(freshness.failedAt, locale), freshness.failure);
    }
    if (backoff.holdsBack(now)) {
        lines << QStringLiteral("CoinGecko asked to wait: the next automatic refresh in %1.")
                     .arg(countdownText(backoff.remaining(now)));
    }
    return lines.join(u'\n');
}

QString LastUpdatedText(const QDateTime &fetched, const LocaleFormats &locale)
{
    return QStringLiteral("Last updated: ") + localTimeText(fetched, locale);
}

QString ChartNoticeText(const ChartFreshness &freshness, const RefreshBackoff &backoff, bool beyondFreeRange,
    bool offline, const QString &shownCoin, const QString &shownCurrency, const QDateTime &now,
    const LocaleFormats &locale)
{
    QStringList parts;
    if (backoff.holdsBack(now))
        parts << QStringLiteral("CoinGecko's rate limit: next try in %1").arg(countdownText(backoff.remaining(now)));
    if (beyondFreeRange)
        parts << QStringLiteral("The free API gives at most 365 days");
    if (freshness.isStale()) {
        const QString time = localTimeText(freshness.fetched, locale);
        // After a switch of coin or currency that could not be downloaded, the chart on screen is another one
        // than the selection bar shows: say which.
        QString chart = QStringLiteral("the chart");
        // The currency is named only together with a coin; without a coin the notice says just
        // "the chart".
        if (!shownCoin.isEmpty()) {
            chart = QStringLiteral("the %1 chart").arg(shownCoin);
            if (!shownCurrency.isEmpty())
                chart += QStringLiteral(" in ") + shownCurrency;
        }
        // Both texts go in with one arg call, so a "%2" in the coin's name would not be taken for
        // the time's place.
        parts << (offline ? QStringLiteral("Offline: showing %1 downloaded %2")
                          : QStringLiteral("Showing %1 downloaded %2"))
                     .arg(chart, time);
    }
    return parts.join(QStringLiteral(" · "));
}

QString LocalTimeNote(const QDateTime &now)
{
    // The offset is the one in force at now, so the note follows daylight saving time.
    const int offset = now.toLocalTime().offsetFromUtc();
    QString zone = QStringLiteral("UTC");
    if (offset != 0) {
        // The sign is written separately, so the division works on a positive number: -12600
        // seconds are 210 minutes and give "UTC-03:30".
        const int minutes = std::abs(offset) / 60;
        zone += QStringLiteral("%1%2:%3")
                    .arg(QChar(offset < 0 ? u'-' : u'+'))
                    .arg(minutes / 60, 2, 10, QChar(u'0'))
                    .arg(minutes % 60, 2, 10, QChar(u'0'));
    }
    return QStringLiteral("The status line's times are local time (%1); the chart's are UTC.").arg(zone);
}

QString RangeRefusalText(int httpStatus, const QString &daysText)
{
    bool ok = false;
    const qlonglong days = daysText.toLongLong(&ok);
    // Any other status, an unreadable day count or a count within the limit gives an empty text.
    if (httpStatus != 401 || !ok || days <= FreeApiMaxDays)
        return {};
    return QStringLiteral("CoinGecko's free public API gives at most 365 days of history (%1 days were asked for). "
                          "Choose 365 days or fewer.")
        .arg(days);
}

QString AutoRefreshToolTip(qint64 intervalSeconds)
{
    // Zero or a negative interval counts as one second; otherwise no unit would apply and the
    // sentence would end after "every".
    const qint64 seconds = std::max<qint64>(1, intervalSeconds);
    struct Unit
    {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    // Must run from the largest unit to the smallest, as each takes its share of what the one
    // before left; the final unit of 1 leaves no remainder.
    static constexpr Unit units[] = { { 86400, "day", "days" }, { 3600, "hour", "hours" }, { 60, "minute", "minutes" },
        { 1, "second", "seconds" } };
    QStringList parts;
    qint64 rest = seconds;
    for (const Unit &unit : units) {
        // 5400 seconds give no days, 1 hour and a rest of 1800, then 30 minutes: "1 hour 30
        // minutes". Units with a count of zero are left out.
        const qint64 count = rest / unit.seconds;
        rest %= unit.seconds;
        if (count > 0)
            parts << QString::number(count) + u' ' + QLatin1String(count == 1 ? unit.one : unit.many);
    }
    // "every minute" reads better than "every 1 minute" for a single whole unit
    if (parts.size() == 1 && parts.front().startsWith(QStringLiteral("1 ")))
        parts.front().remove(0, 2);
    return QStringLiteral("Auto-refresh every ") + parts.join(u' ');
}
