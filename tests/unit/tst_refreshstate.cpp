/*
 * Checks how long automatic refreshes are held back after a rate limit, and the exact texts that
 * tell the user about stale, limited or offline charts. ChartFreshness collects when data was
 * shown and when a refresh failed, RefreshBackoff collects the wait, and the text functions
 * combine both for a moment that the caller passes in. Expected times are written as UTC, so the
 * process time zone has to be set before the first check and put back by the one test that changes
 * it.
 */
#include "chart/refreshstate.h"
#include "core/localeformats.h"

#include <QtTest>

class TestRefreshState : public QObject
{
    Q_OBJECT

private slots:
    void autoRefreshToolTip_data();
    void autoRefreshToolTip();
    // Qt Test runs initTestCase() before the other slots, wherever it is declared. Without it,
    // texts such as "07:00:00 AM" would depend on the time zone of the machine.
    void initTestCase() { qputenv("TZ", "UTC"); }
    void backoff_data();
    void backoff();
    void toolTip();
    void notice();
    void localTimeNote_data();
    void localTimeNote();
    void rangeRefusal_data();
    void rangeRefusal();
};

namespace {
// Each check gets its time from this constant, so no result depends on the real clock or on how
// fast the test runs.
const QDateTime Now = QDateTime(QDate(2026, 12, 17), QTime(8, 0, 0), Qt::UTC);
}

void TestRefreshState::backoff_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("heldSeconds"); // automatic refreshes are skipped for this long

    QTest::newRow("seconds") << QByteArray("120") << 120;
    QTest::newRow("absent: a minute") << QByteArray() << 60;
    QTest::newRow("unreadable: a minute") << QByteArray("soon") << 60;
    // Five minutes after Now, which is 08:00:00, hence 300 seconds.
    QTest::newRow("HTTP date") << QByteArray("Thu, 17 Dec 2026 08:05:00 GMT") << 300;
    // A readable date that has passed means no wait at all, unlike an unreadable value, which
    // means a minute.
    QTest::newRow("date in the past") << QByteArray("Thu, 17 Dec 2026 07:00:00 GMT") << 0;
}

void TestRefreshState::backoff()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, heldSeconds);

    RefreshBackoff backoff;
    QVERIFY(!backoff.holdsBack(Now));
    backoff.rateLimited(Now, retryAfter);
    // With a wait of 0 the refresh is free at once, even at the moment the limit was reported.
    QCOMPARE(backoff.holdsBack(Now), heldSeconds > 0);
    QCOMPARE(backoff.remaining(Now).count(), heldSeconds);
    if (heldSeconds > 0) {
        // One millisecond before the end: for 120 seconds that is 119999 ms after Now, and the
        // refresh is still held.
        QVERIFY(backoff.holdsBack(Now.addMSecs(qint64(heldSeconds) * 1000 - 1)));
        // Part of a second left still counts as a second.
        QCOMPARE(backoff.remaining(Now.addMSecs(qint64(heldSeconds) * 1000 - 1)).count(), 1);
    }
    // The end itself no longer belongs to the wait, so a timer that fires exactly then may
    // refresh.
    QVERIFY(!backoff.holdsBack(Now.addSecs(heldSeconds)));
    QCOMPARE(backoff.remaining(Now.addSecs(heldSeconds)).count(), 0);

    // An hour's wait is running when answered() is called, so the last check passes only if the
    // answer clears it before its time.
    backoff.rateLimited(Now, "3600");
    backoff.answered();
    QVERIFY(!backoff.holdsBack(Now));
}

void TestRefreshState::toolTip()
{
    const LocaleFormats locale = LocaleFormats::enUS();
    ChartFreshness freshness;
    RefreshBackoff backoff;
    // With nothing shown, nothing failed and no wait there is nothing to tell, and the text is
    // empty.
    QCOMPARE(RefreshToolTip(freshness, backoff, Now, locale), QString());

    // Fresh data, then a failure after it: stale, with both times and the reason.
    freshness.shown(Now.addSecs(-3600));
    QVERIFY(!freshness.isStale());
    QCOMPARE(RefreshToolTip(freshness, backoff, Now, locale), QString());
    freshness.failed(Now, QStringLiteral("HTTP/1.1 429 Too Many Requests"));
    QVERIFY(freshness.isStale());
    // The wait runs from 08:00:00 to 08:01:15. Ten seconds in, 65 seconds are left, which the text
    // gives as 1:05.
    backoff.rateLimited(Now, "75");
    QCOMPARE(RefreshToolTip(freshness, backoff, Now.addSecs(10), locale),
        QStringLiteral("The chart shows data downloaded 12/17/2026 07:00:00 AM.\n"
                       "The refresh at 12/17/2026 08:00:00 AM failed: HTTP/1.1 429 Too Many Requests\n"
                       "CoinGecko asked to wait: the next automatic refresh in 1:05."));
    // Once the 75 seconds are over the line about waiting goes away, while the two lines on the
    // old data and the failure stay: one line break.
    QCOMPARE(RefreshToolTip(freshness, backoff, Now.addSecs(75), locale).count(u'\n'), 1);

    // New data ends the stale look.
    freshness.shown(Now.addSecs(80));
    QVERIFY(!freshness.isStale());
    // The backoff was not told of an answer here; its wait has simply run out five seconds
    // earlier, so it adds no line.
    QCOMPARE(RefreshToolTip(freshness, backoff, Now.addSecs(80), locale), QString());
    QCOMPARE(LastUpdatedText(Now, locale), QStringLiteral("Last updated: 12/17/2026 08:00:00 AM"));
}

void TestRefreshState::notice()
{
    const LocaleFormats locale = LocaleFormats::enUS();
    ChartFreshness freshness;
    RefreshBackoff backoff;
    const QString coin = QStringLiteral("Bitcoin (btc)"), currency = QStringLiteral("USD");
    QCOMPARE(ChartNoticeText(freshness, backoff, false, true, coin, currency, Now, locale), QString());
    // The third argument adds the part about 365 days. The fourth is true as well, but with no
    // failed refresh recorded it adds no offline part.
    QCOMPARE(ChartNoticeText(freshness, backoff, true, true, coin, currency, Now, locale),
        QStringLiteral("The free API gives at most 365 days"));

    // Each part that holds, the wait first; a refresh that reached no server is said to be offline.
    freshness.shown(Now.addSecs(-3600));
    freshness.failed(Now, QStringLiteral("HTTP/1.1 429 Too Many Requests"));
    backoff.rateLimited(Now, "75");
    // Now the fourth argument is false, so the last part says "Showing" instead of "Offline:
    // showing". The parts are joined by a middle dot.
    QCOMPARE(ChartNoticeText(freshness, backoff, true, false, coin, currency, Now.addSecs(10), locale),
        QStringLiteral("CoinGecko's rate limit: next try in 1:05 · The free API gives at most 365 days · "
                       "Showing the Bitcoin (btc) chart in USD downloaded 12/17/2026 07:00:00 AM"));
    // The chart on screen is named, whatever the selection bar asks for now; a name is never read as a pattern.
    QCOMPARE(ChartNoticeText(freshness, backoff, false, true, QStringLiteral("100 %1 Coin (pct)"),
                 QStringLiteral("Bitcoin (Btc)"), Now.addSecs(75), locale),
        QStringLiteral(
            "Offline: showing the 100 %1 Coin (pct) chart in Bitcoin (Btc) downloaded 12/17/2026 07:00:00 AM"));
    // Without a coin and currency the sentence closes up around them instead of leaving gaps. The
    // wait has ended at 75 seconds, so its part is gone too.
    QCOMPARE(ChartNoticeText(freshness, backoff, false, true, QString(), QString(), Now.addSecs(75), locale),
        QStringLiteral("Offline: showing the chart downloaded 12/17/2026 07:00:00 AM"));
}

void TestRefreshState::localTimeNote_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("shown");
    // A zero offset is written as plain "UTC", without "+00:00".
    QTest::newRow("UTC") << QByteArray("UTC") << "UTC";
    // The offset is the one in force at the given moment: Now lies in December, so Berlin is at
    // +01:00 and not at its summer +02:00.
    QTest::newRow("Berlin in winter") << QByteArray("Europe/Berlin") << "UTC+01:00";
    QTest::newRow("half an hour behind") << QByteArray("America/St_Johns") << "UTC-03:30";
    QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu") << "UTC+05:45";
}

void TestRefreshState::localTimeNote()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, shown);
    qputenv("TZ", zone);
    const QString note = LocalTimeNote(Now);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the wrong zone to the tests that follow.
    qputenv("TZ", "UTC");
    QCOMPARE(note, QStringLiteral("The status line's times are local time (%1); the chart's are UTC.").arg(shown));
}

// Only CoinGecko's 401 for more than the free 365 days is explained; every other refusal keeps its own words.
void TestRefreshState::rangeRefusal_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("expected");
    // The %1 stays open here; the two rows that expect an explanation fill in their own number of
    // days.
    const QString explained = QStringLiteral("CoinGecko's free public API gives at most 365 days of history (%1 days "
                                             "were asked for). Choose 365 days or fewer.");
    QTest::newRow("one day beyond") << 401 << "366" << explained.arg(366);
    QTest::newRow("far beyond") << 401 << "100000" << explained.arg(100000);
    // The limit is inclusive: 365 days are within the free range, so a 401 for them must have
    // another cause and gets no explanation.
    QTest::newRow("the free range itself") << 401 << "365" << QString();
    QTest::newRow("within it") << 401 << "30" << QString();
    QTest::newRow("another status") << 429 << "366" << QString();
    QTest::newRow("not a number") << 401 << "max" << QString();
    // Twenty digits don't fit into 64 bits. The value counts as unreadable rather than as more
    // than 365, so the text stays empty.
    QTest::newRow("beyond any integer") << 401 << "99999999999999999999" << QString();
    QTest::newRow("empty") << 401 << "" << QString();
}

void TestRefreshState::rangeRefusal()
{
    QFETCH(int, status);
    QFETCH(QString, days);
    QFETCH(QString, expected);
    QCOMPARE(RangeRefusalText(status, days), expected);
}

void TestRefreshState::autoRefreshToolTip_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // A single unit of one drops its number: 60 seconds read "every minute", not "every 1 minute".
    QTest::newRow("default") << qint64(60) << "Auto-refresh every minute";
    QTest::newRow("seconds") << qint64(5) << "Auto-refresh every 5 seconds";
    QTest::newRow("one second") << qint64(1) << "Auto-refresh every second";
    QTest::newRow("below a second counts as one") << qint64(-3) << "Auto-refresh every second";
    // With more than one part the 1 is kept: 90 seconds are 1 minute and 30 seconds.
    QTest::newRow("minutes and seconds") << qint64(90) << "Auto-refresh every 1 minute 30 seconds";
    QTest::newRow("hours") << qint64(7200) << "Auto-refresh every 2 hours";
    // 176401 seconds split into 2 days, 1 hour and 1 second. The minutes are zero and are left
    // out, even between other parts.
    QTest::newRow("days") << qint64(2 * 86400 + 3600 + 1) << "Auto-refresh every 2 days 1 hour 1 second";
}

void TestRefreshState::autoRefreshToolTip()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(AutoRefreshToolTip(seconds), text);
}

QTEST_GUILESS_MAIN(TestRefreshState)
#include "tst_refreshstate.moc"
