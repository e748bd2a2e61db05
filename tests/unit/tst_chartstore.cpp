// The local store: a stored reply gives the title and series of a fresh one; the newest 200 queries are
// kept; the coin catalogue round-trips; an impossible download time reads as nothing; Reset deletes it.

#include "core/localeformats.h"
#include "store/chartstore.h"
#include "store/storedreply.h"
#include "support/samplereplies.h"
#include "support/testfiles.h"
#include "chartstorefixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <semaphore>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

// Lets a whole key stand in one cell of a data table, as QTest stores the cells in QVariant
// values.
Q_DECLARE_METATYPE(ChartQueryKey)

class TestChartStore : public QObject
{
    Q_OBJECT

private slots:
    void storedReplyShowsAsAFreshOne_data();
    void storedReplyShowsAsAFreshOne();
    void unusableReplyIsNotStored_data();
    void unusableReplyIsNotStored();
    void keepsTheNewest200Queries();
    void catalogueRoundTrip();
    void impossibleDownloadTimeReadsAsNothing_data();
    void impossibleDownloadTimeReadsAsNothing();
    void removeDeletesTheStore();
};

void TestChartStore::storedReplyShowsAsAFreshOne_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ChartQueryKey>("key");
    QTest::newRow("a year of bitcoin") << SampleReplies::marketChart(8761, 365, 43012.52, 3, 1700000000000)
                                       << ChartQueryKey { "bitcoin", "usd", "365" };
    QTest::newRow("a small coin in btc") << SampleReplies::marketChart(289, 1, 0.0000123, 4, 1700000000000)
                                         << ChartQueryKey { "shiba-inu", "btc", "1" };
    // With no market caps in the reply, the flag has to come back false from the store too. An
    // empty coin id must work as a key value, and the last price of 0 must still give a title.
    QTest::newRow("no market caps, an empty id")
        << QByteArray(R"({"prices":[[1,2.125],[2,0]]})") << ChartQueryKey { "", "eur", "7" };
    // Quotes, a bracket and SQL words in the id have to be stored and found again as plain
    // characters. If the id were pasted into a statement, this row would break it.
    QTest::newRow("an id with a quote and a space")
        << QByteArray(R"({"prices":[[1,2]]})") << ChartQueryKey { "o'coin x\"); DROP TABLE charts;--", "usd", "-3" };
}

void TestChartStore::storedReplyShowsAsAFreshOne()
{
    QFETCH(QByteArray, json);
    QFETCH(ChartQueryKey, key);
    QTemporaryDir dir;
    ChartStore store(dir.path());
    QVERIFY(!store.chart(key));
    QVERIFY(!QFile::exists(store.filePath())); // reading makes no file

    const ChartReply fresh = ReadChartReply(json);
    // The store takes the reply already parsed, so what is compared below is the parsed fields and
    // not the JSON text.
    QVERIFY(store.putChart(key, fresh, FetchedAt));
    // A new store object, as at the next start.
    const std::optional<StoredChart> stored = ChartStore(dir.path()).chart(key);
    QVERIFY(stored);
    QCOMPARE(stored->fetched, FetchedAt);
    // QDateTime compares by moment, so a local time for the same moment would pass the line above.
    // This one insists on UTC.
    QCOMPARE(stored->fetched.timeSpec(), Qt::UTC);
    QCOMPARE(bits(stored->reply.priceX), bits(fresh.priceX));
    QCOMPARE(bits(stored->reply.priceY), bits(fresh.priceY));
    QCOMPARE(stored->reply.hasMarketCaps, fresh.hasMarketCaps);
    QCOMPARE(bits(stored->reply.capX), bits(fresh.capX));
    QCOMPARE(bits(stored->reply.capY), bits(fresh.capY));
    // The last price text is not compared directly, only through the titles made from it, one with
    // a decimal point and one with a decimal comma.
    for (const LocaleFormats &locale : { LocaleFormats::enUS(), LocaleFormats::deDE() }) {
        const QString title = ChartTitle(QStringLiteral("Bitcoin (btc)"), fresh.lastPriceText, "USD", locale);
        // An empty title on both sides would make the comparison below pass without showing
        // anything.
        QVERIFY(!title.isEmpty());
        QCOMPARE(ChartTitle(QStringLiteral("Bitcoin (btc)"), stored->reply.lastPriceText, "USD", locale), title);
    }
    // Other queries hold nothing: each value of the key counts, exactly.
    QVERIFY(!store.chart({ key.coinId + u' ', key.vsCurrency, key.daysText }));
    // The match is case sensitive, so "USD" must not find the reply stored under "usd".
    QVERIFY(!store.chart({ key.coinId, key.vsCurrency.toUpper(), key.daysText }));
    // Adding a digit, as in "365" to "3650", guards against a match on the beginning of the value.
    QVERIFY(!store.chart({ key.coinId, key.vsCurrency, key.daysText + u'0' }));
}

void TestChartStore::unusableReplyIsNotStored_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("fetched");
    QTest::newRow("an error page") << QByteArray("<html>502 Bad Gateway</html>") << FetchedAt;
    QTest::newRow("a rate-limit reply") << QByteArray(R"({"status":{"error_code":429}})") << FetchedAt;
    // This reply has the status Read and one good point, but its price list is incomplete, and
    // that is enough to refuse it.
    QTest::newRow("prices stopped by a null") << QByteArray(R"({"prices":[[1,2],null]})") << FetchedAt;
    // The empty element is only skipped, so this list counts as complete. It is refused for having
    // no points.
    QTest::newRow("no price read") << QByteArray(R"({"prices":[[]]})") << FetchedAt;
    // Here the reply is fine, and the invalid QDateTime alone is the reason to refuse it.
    QTest::newRow("a good reply without a time") << QByteArray(R"({"prices":[[1,2]]})") << QDateTime();
}

void TestChartStore::unusableReplyIsNotStored()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, fetched);
    QTemporaryDir dir;
    ChartStore store(dir.path());
    // The same refusal is tried twice: on an empty store, where nothing may appear, and then over
    // a good reply under the same key, which must stay as it was.
    QVERIFY(!store.putChart(keyFor(1), ReadChartReply(json), fetched));
    QVERIFY(!store.chart(keyFor(1)));
    // Nor does it replace a good one.
    storeOne(store);
    QVERIFY(!store.putChart(keyFor(1), ReadChartReply(json), fetched));
    QVERIFY(holdsReplyFor(store.chart(keyFor(1)), 1));
}

void TestChartStore::keepsTheNewest200Queries()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    // The catalogue is written first, before any chart. It must still be there at the end, as it
    // does not count towards the 200 queries.
    QVERIFY(store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    // 205 queries; query 1 is written again after query 150, which makes it one of the newest.
    for (int n = 1; n <= 205; ++n) {
        // Download times rise with n, but query 1 is written again with the earliest time of all.
        // It is expected to survive, so the newest are chosen by when they were written and not by
        // their download time.
        QVERIFY(store.putChart(keyFor(n), replyFor(n), FetchedAt.addSecs(n)));
        if (n == 150)
            QVERIFY(store.putChart(keyFor(1), replyFor(1), FetchedAt));
    }
    QStringList kept;
    for (int n = 1; n <= 205; ++n) {
        if (holdsReplyFor(store.chart(keyFor(n)), n))
            kept.append(QString::number(n));
    }
    // 205 different queries less 200 leaves 5 to go. As query 1 was renewed, the oldest are 2 to
    // 6.
    QCOMPARE(kept.size(), ChartStore::MaxCharts);
    for (const char *gone : { "2", "3", "4", "5", "6" })
        QVERIFY2(!kept.contains(QLatin1String(gone)), gone);
    QVERIFY(kept.contains(QStringLiteral("1")));
    QVERIFY(store.catalogue());
}

void TestChartStore::catalogueRoundTrip()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    QVERIFY(!store.catalogue());
    const QString text = QString::fromUtf8(SampleReplies::coinList(500, 7));
    QVERIFY(store.putCatalogue(text, FetchedAt));
    // Replies that are no coin list are never kept, and leave the one before.
    for (const char *bad : { "", "{\"status\":{\"error_code\":429}}", "<html>", "[{\"id\":\"a\"", "[] x" })
        QVERIFY2(!store.putCatalogue(QString::fromUtf8(bad), FetchedAt.addSecs(60)), bad);
    // "[]" is accepted elsewhere with a valid time, so the refusal here comes from the missing
    // time alone.
    QVERIFY(!store.putCatalogue(QStringLiteral("[]"), QDateTime()));
    // Read through a new store object, so the text comes from the file. It must still be the first
    // one after the refusals above.
    std::optional<StoredCatalogue> stored = ChartStore(dir.path()).catalogue();
    QVERIFY(stored);
    QCOMPARE(stored->text, text);
    QCOMPARE(stored->fetched, FetchedAt);

    // The text mixes letters of different UTF-8 lengths, among them an emoji that takes two QChar
    // units, to show that the stored text is not narrowed or cut.
    const QString newer = QStringLiteral(R"([{"id":"ünï-€","symbol":"🚀","name":"A, B & C"}])");
    QVERIFY(store.putCatalogue(newer, FetchedAt.addDays(1)));
    stored = store.catalogue();
    QVERIFY(stored);
    QCOMPARE(stored->text, newer);
    QCOMPARE(stored->fetched, FetchedAt.addDays(1));
}

void TestChartStore::impossibleDownloadTimeReadsAsNothing_data()
{
    QTest::addColumn<qint64>("fetchedMs");
    QTest::addColumn<bool>("read");
    QTest::newRow("the largest time") << std::numeric_limits<qint64>::max() << false;
    // The factor is qint64 because 366 times 86400000 is about 3.2e10, far more than a 32-bit int
    // can hold.
    QTest::newRow("a year ahead") << QDateTime::currentMSecsSinceEpoch() + qint64(366) * 86400000 << false;
    QTest::newRow("before 1970") << qint64(-1000) << false;
    // Zero is refused as a download time, although it is a valid time for a point in a chart.
    QTest::newRow("zero") << qint64(0) << false;
    // The control row: a time in the recent past is read, so the other rows fail because of their
    // value and not because of the edit to the file.
    QTest::newRow("an hour ago") << QDateTime::currentMSecsSinceEpoch() - 3600000 << true;
}

// A tampered store: the time shown ("Last updated", the command line's --offline) must be one that can be.
void TestChartStore::impossibleDownloadTimeReadsAsNothing()
{
    QFETCH(qint64, fetchedMs);
    QFETCH(bool, read);
    QTemporaryDir dir;
    ChartStore store(dir.path());
    storeOne(store);
    QVERIFY(store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    // The time is changed directly in the file, past the store's own methods. Without a WHERE
    // clause the statement touches every row, and here the table holds just one.
    QVERIFY(execOnFile(store.filePath(), QStringLiteral("UPDATE charts SET fetched = %1").arg(fetchedMs)));
    QVERIFY(execOnFile(store.filePath(), QStringLiteral("UPDATE catalogue SET fetched = %1").arg(fetchedMs)));

    const std::optional<StoredChart> chart = store.chart(keyFor(1));
    const std::optional<StoredCatalogue> catalogue = store.catalogue();
    QCOMPARE(chart.has_value(), read);
    QCOMPARE(catalogue.has_value(), read);
    if (read) {
        // A plausible time has to come back to the exact millisecond.
        QCOMPARE(chart->fetched.toMSecsSinceEpoch(), fetchedMs);
        QCOMPARE(catalogue->fetched.toMSecsSinceEpoch(), fetchedMs);
    }
    // Only the row is in doubt: the store stays, and a new download replaces it.
    QVERIFY(setAsideFiles(dir.path()).isEmpty());
    QVERIFY(store.putChart(keyFor(1), replyFor(1), FetchedAt));
    QVERIFY(holdsReplyFor(store.chart(keyFor(1)), 1));
}

void TestChartStore::removeDeletesTheStore()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    // Removing a store that was never written counts as success.
    QVERIFY(store.remove()); // nothing there yet
    storeOne(store);
    QVERIFY(store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    QVERIFY(store.remove());
    // The whole directory has to be empty, so files that the database keeps beside its main one
    // must be gone too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!store.chart(keyFor(1)));
    QVERIFY(!store.catalogue());
    // The same object has to go on working after the removal: reads find nothing, and the next
    // write sets up the store again.
    storeOne(store, 2);
}

QTEST_GUILESS_MAIN(TestChartStore)
#include "tst_chartstore.moc"
