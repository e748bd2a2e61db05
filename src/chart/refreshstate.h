#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <chrono>

struct LocaleFormats;

/// When automatic refreshes may ask CoinGecko again after it answered "429 Too Many Requests". The wait
/// is what the reply's Retry-After header gives (RetryAfterWait: seconds or an HTTP date, 60 s when
/// absent). A manual refresh is never held back; only the automatic ones wait.
class RefreshBackoff
{
public:
    /// A refresh answered 429 at `now`; retryAfter is the header's value (empty when it had none).
    void rateLimited(const QDateTime &now, QByteArrayView retryAfter);
    /// A refresh got a reply: the wait (if any) is over.
    void answered() { m_until = QDateTime(); }

    /// Whether an automatic refresh due at `now` must be skipped.
    bool holdsBack(const QDateTime &now) const { return m_until.isValid() && now < m_until; }
    /// The time left at `now`, rounded up to whole seconds; zero when nothing holds back.
    std::chrono::seconds remaining(const QDateTime &now) const;
    QDateTime until() const { return m_until; }

private:
    QDateTime m_until;
};

/// How old the chart on screen is: when its data was downloaded, and the last refresh that failed after
/// that. The chart is stale while a refresh has failed since its data was fetched.
struct ChartFreshness
{
    QDateTime fetched; ///< when the shown data was downloaded (UTC); invalid while nothing is shown
    QDateTime failedAt; ///< the last failed refresh (UTC); invalid when none failed since
    QString failure; ///< why it failed, as the status line said it

    void shown(const QDateTime &fetchedAt)
    {
        fetched = fetchedAt;
        failedAt = QDateTime();
        failure.clear();
    }
    void failed(const QDateTime &at, const QString &why)
    {
        failedAt = at;
        failure = why;
    }
    bool isStale() const { return fetched.isValid() && failedAt.isValid() && fetched < failedAt; }
};

/// The status line's tooltip: since when the shown data is from and why it could not be refreshed
/// (when stale), and the countdown to the next automatic refresh (while a 429 holds it back). Times in
/// the user's short date and long time formats, local time. Empty when there is nothing to say.
QString RefreshToolTip(
    const ChartFreshness &freshness, const RefreshBackoff &backoff, const QDateTime &now, const LocaleFormats &locale);

/// "Last updated: " and the time in the user's formats, local time: the status line after a good reply.
QString LastUpdatedText(const QDateTime &fetched, const LocaleFormats &locale);

/// The most days of history CoinGecko's free public API gives.
constexpr int FreeApiMaxDays = 365;

/// Why the chart is not what was asked for, beside the status line's "Connection Error! ...", in plain
/// words: each part that holds, joined by " · ". "CoinGecko's rate limit: next try in 0:45" while a 429's
/// wait lasts; "The free API gives at most 365 days" when more days are asked for (beyondFreeRange); and
/// while the chart is stale "Offline: showing the Bitcoin (btc) chart in USD downloaded <time>" (offline: the
/// failed refresh reached no server) or "Showing the Bitcoin (btc) chart in USD downloaded <time>", local time,
/// naming the coin and currency of the chart on screen (shownCoin, shownCurrency; "the chart" when unknown), which
/// need not be the ones asked for. Empty when all is well.
QString ChartNoticeText(const ChartFreshness &freshness, const RefreshBackoff &backoff, bool beyondFreeRange,
    bool offline, const QString &shownCoin, const QString &shownCurrency, const QDateTime &now,
    const LocaleFormats &locale);

/// The status line's note on its times, which are local while the chart's are UTC: "The status line's
/// times are local time (UTC+01:00); the chart's are UTC." for the local zone at `now`.
QString LocalTimeNote(const QDateTime &now);

/// The plain-words explanation for the status line's tooltip when CoinGecko refused a range beyond the
/// 365 days its public API gives (HTTP 401 for more days); empty for any other refusal.
QString RangeRefusalText(int httpStatus, const QString &daysText);

/// The auto-refresh indicator's tooltip for an interval in seconds: "Auto-refresh every 30 seconds", "every
/// minute", "every 1 hour 30 minutes". Below one second counts as one second, as the timer takes it.
QString AutoRefreshToolTip(qint64 intervalSeconds);
