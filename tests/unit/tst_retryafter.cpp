// The wait that a Retry-After header asks for: seconds or an HTTP date in any of its three forms,
// 60 s when absent, unreadable or negative, nothing for the past, at most a day.

#include "net/retryafter.h"

#include <QtTest>

class TestRetryAfter : public QObject
{
    Q_OBJECT

private slots:
    void wait_data();
    void wait();
};

void TestRetryAfter::wait_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("waitMs");
    // 1994-11-06 08:49:00.250 UTC
    const QDateTime now(QDate(1994, 11, 6), QTime(8, 49, 0, 250), Qt::UTC);
    // The upper limit in milliseconds, 24 * 60 * 60 * 1000, the unit of the waitMs column.
    const qint64 day = 86400000;

    QTest::newRow("seconds") << QByteArray("120") << now << qint64(120000);
    QTest::newRow("zero seconds") << QByteArray("0") << now << qint64(0);
    QTest::newRow("blanks around") << QByteArray(" \t30 ") << now << qint64(30000);
    QTest::newRow("leading zeros") << QByteArray("0007") << now << qint64(7000);
    // One second more than a day, so the result is cut to 86400 seconds.
    QTest::newRow("a day is the longest") << QByteArray("86401") << now << day;
    // Far too large for any integer type, but still a number: it is cut to a day and does not fall
    // back to a minute.
    QTest::newRow("digits without end") << QByteArray(400, '9') << now << day;

    // From 08:49:00.250 to 08:49:37.000 are 36.750 seconds; the milliseconds of now count.
    QTest::newRow("IMF date") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << now << qint64(36750);
    QTest::newRow("IMF date, other letter case") << QByteArray("sun, 06 NOV 1994 08:49:37 GMT") << now << qint64(36750);
    QTest::newRow("RFC 850 date") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << now << qint64(36750);
    // This form pads a one-digit day with a blank, so the two blanks before the 6 belong to it.
    QTest::newRow("asctime date") << QByteArray("Sun Nov  6 08:49:37 1994") << now << qint64(36750);
    QTest::newRow("asctime date, two-digit day")
        << QByteArray("Wed Nov 16 08:49:37 1994") << now.addDays(10) << qint64(36750);
    // Second 60 is accepted and counts as 08:50:00, which is 59.750 seconds after now.
    QTest::newRow("a leap second") << QByteArray("Sun, 06 Nov 1994 08:49:60 GMT") << now << qint64(59750);
    QTest::newRow("a leap day") << QByteArray("Thu, 29 Feb 1996 00:00:00 GMT")
                                << QDateTime(QDate(1996, 2, 28), QTime(23, 59), Qt::UTC) << qint64(60000);
    QTest::newRow("a date in the past") << QByteArray("Sun, 06 Nov 1994 08:48:00 GMT") << now << qint64(0);
    QTest::newRow("a date years ahead") << QByteArray("Sun, 06 Nov 2094 08:49:37 GMT") << now << day;
    // Both sides are compared as moments: now reads 09:49:00.250 at +01:00 but is the same
    // instant, so the wait does not change.
    QTest::newRow("now in another zone") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << now.toOffsetFromUtc(3600)
                                         << qint64(36750);
    // Two-digit years: the latest year with those digits that is at most 50 years ahead.
    QTest::newRow("RFC 850, year ahead in this century")
        << QByteArray("Thursday, 01-Jan-70 00:00:10 GMT") << QDateTime(QDate(2069, 12, 31), QTime(23, 59, 59), Qt::UTC)
        << qint64(11000);
    // Seen from 2030, 2099 would be 69 years ahead, so 99 means 1999. That is past, and the wait
    // is 0.
    QTest::newRow("RFC 850, more than 50 years ahead is last century")
        << QByteArray("Wednesday, 01-Jan-99 00:00:00 GMT") << QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC)
        << qint64(0);
    // Both 2000 and 2100 end in 00 and neither is more than 50 years ahead; the later one is
    // taken. One second to midnight and 30 after it make 31.
    QTest::newRow("RFC 850, next century")
        << QByteArray("Saturday, 01-Jan-00 00:00:30 GMT") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59), Qt::UTC)
        << qint64(31000);

    // The fallback differs from the 0 of a past date, so the rows below also show that a date was
    // refused and not merely read as past.
    const qint64 fallback = 60000;
    QTest::newRow("absent") << QByteArray() << now << fallback;
    QTest::newRow("blank") << QByteArray("  ") << now << fallback;
    QTest::newRow("a fraction") << QByteArray("1.5") << now << fallback;
    QTest::newRow("a plus sign") << QByteArray("+5") << now << fallback;
    QTest::newRow("a unit") << QByteArray("5s") << now << fallback;
    QTest::newRow("a lone minus") << QByteArray("-") << now << fallback;
    QTest::newRow("negative seconds") << QByteArray("-5") << now << fallback;
    // The sign alone makes it unreadable; read as a number it would be 0 and allow a retry at
    // once.
    QTest::newRow("negative zero") << QByteArray("-0") << now << fallback;
    QTest::newRow("a date without GMT") << QByteArray("Sun, 06 Nov 1994 08:49:37") << now << fallback;
    QTest::newRow("a date in another zone") << QByteArray("Sun, 06 Nov 1994 08:49:37 +0100") << now << fallback;
    // April has 30 days. Rolled over to the 1st of May 1994 it would lie before now and give 0
    // instead of a minute.
    QTest::newRow("the 31st of April") << QByteArray("Thu, 31 Apr 1994 08:49:37 GMT") << now << fallback;
    // 1900 is divisible by 4 but, as a century not divisible by 400, has no leap day.
    QTest::newRow("the 29th of February of a common year")
        << QByteArray("Mon, 29 Feb 1900 08:49:37 GMT") << now << fallback;
    QTest::newRow("hour 24") << QByteArray("Sun, 06 Nov 1994 24:00:00 GMT") << now << fallback;
    QTest::newRow("an unknown month") << QByteArray("Sun, 06 Foo 1994 08:49:37 GMT") << now << fallback;
    QTest::newRow("a one-digit day in IMF form") << QByteArray("Sun, 6 Nov 1994 08:49:37 GMT") << now << fallback;
    QTest::newRow("something after it") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT x") << now << fallback;
    // A date can only be turned into a wait by subtracting now, so without a valid now it is as
    // good as unreadable.
    QTest::newRow("a date, but no valid now") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << QDateTime() << fallback;
    // A number of seconds is already a wait and needs no clock, so it holds even here.
    QTest::newRow("seconds, and no valid now") << QByteArray("15") << QDateTime() << qint64(15000);
}

void TestRetryAfter::wait()
{
    QFETCH(QByteArray, value);
    QFETCH(QDateTime, now);
    QFETCH(qint64, waitMs);
    // The count is in milliseconds; the cast gives both sides of QCOMPARE the same type.
    QCOMPARE(qint64(RetryAfterWait(value, now).count()), waitMs);
}

QTEST_GUILESS_MAIN(TestRetryAfter)
#include "tst_retryafter.moc"
