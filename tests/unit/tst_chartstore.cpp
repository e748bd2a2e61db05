// The local store: a stored reply gives the title and series of a fresh one; the newest 200 queries are
// kept; a damaged or foreign file is set aside and a new store begins, a locked one is left alone; a
// folder that can't be written and a full disk store nothing; threads and a second program read and write
// at once.

#include "core/localeformats.h"
#include "store/chartstore.h"
#include "store/storedreply.h"
#include "support/samplereplies.h"
#include "support/testfiles.h"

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

Q_DECLARE_METATYPE(ChartQueryKey)

namespace {

// SQLite's default file system with one change: a connection that is refused a lock and waits for it
// (the busy time-out sleeps between tries) first releases the semaphore that is set, so a test can
// let its own lock go exactly when a caller has met it.
std::atomic<std::binary_semaphore *> LockMet = nullptr;
int (*RealSleep)(sqlite3_vfs *, int) = nullptr;

int SleepAndTell(sqlite3_vfs *vfs, int microseconds)
{
    if (std::binary_semaphore *met = LockMet.exchange(nullptr))
        met->release();
    return RealSleep(vfs, microseconds);
}

bool UseTellingFileSystem()
{
    static sqlite3_vfs telling;
    static const bool registered = [] {
        sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
        if (!real)
            return false;
        telling = *real;
        telling.zName = "pricelume-telling";
        RealSleep = real->xSleep;
        telling.xSleep = SleepAndTell;
        return sqlite3_vfs_register(&telling, 1) == SQLITE_OK;
    }();
    return registered;
}

const QDateTime FetchedAt = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7, 250), Qt::UTC);

QByteArray bits(const std::vector<double> &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(double)));
}

/// A small reply whose values tell which query it belongs to.
ChartReply replyFor(int n)
{
    return ReadChartReply(QStringLiteral(R"({"prices":[[1700000000000,%1.25],[1700000300000,%1.5]],)"
                                         R"("market_caps":[[1700000000000,%1e9],[1700000300000,%1e9]]})")
                              .arg(n));
}

ChartQueryKey keyFor(int n)
{
    return { QStringLiteral("coin-%1").arg(n), QStringLiteral("usd"), QString::number(n) };
}

/// The query's stored reply is the one written for it.
bool holdsReplyFor(const std::optional<StoredChart> &stored, int n)
{
    return stored && stored->reply.lastPriceText == QStringLiteral("%1.5").arg(n);
}

/// The set-aside stores, without their journals.
QStringList setAsideFiles(const QString &folder)
{
    QStringList names
        = QDir(folder).entryList({ QStringLiteral("cache.sqlite.damaged-*") }, QDir::Files | QDir::Dirs, QDir::Name);
    names.removeIf([](const QString &name) { return name.endsWith(u"-wal") || name.endsWith(u"-journal"); });
    return names;
}

/// Runs one statement on the file through a connection of its own, as another program would.
bool execOnFile(const QString &path, const QString &sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return ok;
}

/// A store with one query in it, as the tests' starting point.
void storeOne(ChartStore &store, int n = 1)
{
    QVERIFY(store.putChart(keyFor(n), replyFor(n), FetchedAt));
    QVERIFY(holdsReplyFor(store.chart(keyFor(n)), n));
}

} // namespace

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
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void keepsTheNewestSetAsideFiles();
    void lockedFileIsLeftAlone();
    void shortLockIsWaitedFor();
    void unwritableFolderStoresNothing_data();
    void unwritableFolderStoresNothing();
    void fullDiskStoresNothingAndKeepsTheRest();
    void threadsAndASecondProgramAtOnce();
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
    QTest::newRow("no market caps, an empty id")
        << QByteArray(R"({"prices":[[1,2.125],[2,0]]})") << ChartQueryKey { "", "eur", "7" };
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
    QVERIFY(store.putChart(key, fresh, FetchedAt));
    // A new store object, as at the next start.
    const std::optional<StoredChart> stored = ChartStore(dir.path()).chart(key);
    QVERIFY(stored);
    QCOMPARE(stored->fetched, FetchedAt);
    QCOMPARE(stored->fetched.timeSpec(), Qt::UTC);
    QCOMPARE(bits(stored->reply.priceX), bits(fresh.priceX));
    QCOMPARE(bits(stored->reply.priceY), bits(fresh.priceY));
    QCOMPARE(stored->reply.hasMarketCaps, fresh.hasMarketCaps);
    QCOMPARE(bits(stored->reply.capX), bits(fresh.capX));
    QCOMPARE(bits(stored->reply.capY), bits(fresh.capY));
    for (const LocaleFormats &locale : { LocaleFormats::enUS(), LocaleFormats::deDE() }) {
        const QString title = ChartTitle(QStringLiteral("Bitcoin (btc)"), fresh.lastPriceText, "USD", locale);
        QVERIFY(!title.isEmpty());
        QCOMPARE(ChartTitle(QStringLiteral("Bitcoin (btc)"), stored->reply.lastPriceText, "USD", locale), title);
    }
    // Other queries hold nothing: each value of the key counts, exactly.
    QVERIFY(!store.chart({ key.coinId + u' ', key.vsCurrency, key.daysText }));
    QVERIFY(!store.chart({ key.coinId, key.vsCurrency.toUpper(), key.daysText }));
    QVERIFY(!store.chart({ key.coinId, key.vsCurrency, key.daysText + u'0' }));
}

void TestChartStore::unusableReplyIsNotStored_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("fetched");
    QTest::newRow("an error page") << QByteArray("<html>502 Bad Gateway</html>") << FetchedAt;
    QTest::newRow("a rate-limit reply") << QByteArray(R"({"status":{"error_code":429}})") << FetchedAt;
    QTest::newRow("prices stopped by a null") << QByteArray(R"({"prices":[[1,2],null]})") << FetchedAt;
    QTest::newRow("no price read") << QByteArray(R"({"prices":[[]]})") << FetchedAt;
    QTest::newRow("a good reply without a time") << QByteArray(R"({"prices":[[1,2]]})") << QDateTime();
}

void TestChartStore::unusableReplyIsNotStored()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, fetched);
    QTemporaryDir dir;
    ChartStore store(dir.path());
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
    QVERIFY(store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    // 205 queries; query 1 is written again after query 150, which makes it one of the newest.
    for (int n = 1; n <= 205; ++n) {
        QVERIFY(store.putChart(keyFor(n), replyFor(n), FetchedAt.addSecs(n)));
        if (n == 150)
            QVERIFY(store.putChart(keyFor(1), replyFor(1), FetchedAt));
    }
    QStringList kept;
    for (int n = 1; n <= 205; ++n) {
        if (holdsReplyFor(store.chart(keyFor(n)), n))
            kept.append(QString::number(n));
    }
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
    QVERIFY(!store.putCatalogue(QStringLiteral("[]"), QDateTime()));
    std::optional<StoredCatalogue> stored = ChartStore(dir.path()).catalogue();
    QVERIFY(stored);
    QCOMPARE(stored->text, text);
    QCOMPARE(stored->fetched, FetchedAt);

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
    QTest::newRow("a year ahead") << QDateTime::currentMSecsSinceEpoch() + qint64(366) * 86400000 << false;
    QTest::newRow("before 1970") << qint64(-1000) << false;
    QTest::newRow("zero") << qint64(0) << false;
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
    QVERIFY(execOnFile(store.filePath(), QStringLiteral("UPDATE charts SET fetched = %1").arg(fetchedMs)));
    QVERIFY(execOnFile(store.filePath(), QStringLiteral("UPDATE catalogue SET fetched = %1").arg(fetchedMs)));

    const std::optional<StoredChart> chart = store.chart(keyFor(1));
    const std::optional<StoredCatalogue> catalogue = store.catalogue();
    QCOMPARE(chart.has_value(), read);
    QCOMPARE(catalogue.has_value(), read);
    if (read) {
        QCOMPARE(chart->fetched.toMSecsSinceEpoch(), fetchedMs);
        QCOMPARE(catalogue->fetched.toMSecsSinceEpoch(), fetchedMs);
    }
    // Only the row is in doubt: the store stays, and a new download replaces it.
    QVERIFY(setAsideFiles(dir.path()).isEmpty());
    QVERIFY(store.putChart(keyFor(1), replyFor(1), FetchedAt));
    QVERIFY(holdsReplyFor(store.chart(keyFor(1)), 1));
}

void TestChartStore::damagedFileIsSetAside_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<bool>("byWrite");
    enum { Garbage, CutOff, Foreign, LaterVersion, Folder, Unreadable };
    const QList<std::pair<const char *, int>> kinds = { { "garbage bytes", Garbage }, { "cut off", CutOff },
        { "another program's database", Foreign }, { "a later version's store", LaterVersion },
        { "a folder in its place", Folder }, { "unreadable", Unreadable } };
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s, found by a read", name) << kind << false;
        QTest::addRow("%s, found by a write", name) << kind << true;
    }
}

void TestChartStore::damagedFileIsSetAside()
{
    QFETCH(int, damage);
    QFETCH(bool, byWrite);
    QTemporaryDir dir;
    ChartStore store(dir.path());
    const QString path = store.filePath();
    switch (damage) {
    case 0:
        WriteFileBytes(path, QByteArray(5000, '\x5A'));
        break;
    case 1: {
        // A store with many pages, cut after its first two.
        for (int n = 1; n <= 30; ++n)
            QVERIFY(store.putChart(
                keyFor(n), ReadChartReply(SampleReplies::marketChart(500, 30, n, n, 1700000000000)), FetchedAt));
        QFile file(path);
        QVERIFY(file.size() > 100000);
        QVERIFY(file.resize(8192));
        break;
    }
    case 2:
        QVERIFY(execOnFile(path, QStringLiteral("CREATE TABLE notes (text TEXT)")));
        break;
    case 3:
        storeOne(store);
        QVERIFY(execOnFile(path, QStringLiteral("PRAGMA user_version = 2")));
        break;
    case 4:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cache.sqlite")));
        break;
    case 5:
        storeOne(store);
        if (::geteuid() == 0)
            QSKIP("file permissions don't bind the superuser");
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        break;
    }
    const QByteArray damagedBytes = ReadFileBytes(path);

    if (byWrite) {
        QVERIFY(store.putChart(keyFor(7), replyFor(7), FetchedAt));
    } else {
        QVERIFY(!store.chart(keyFor(1)));
        QVERIFY(store.putChart(keyFor(7), replyFor(7), FetchedAt));
    }
    // The damaged file is kept aside as it was, under a name with the date and time; a new store works.
    const QStringList aside = setAsideFiles(dir.path());
    QCOMPARE(aside.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^cache\\.sqlite\\.damaged-\\d{8}-\\d{6}$")).match(aside[0]).hasMatch(),
        qPrintable(aside[0]));
    if (damage != 4 && damage != 5)
        QCOMPARE(ReadFileBytes(dir.filePath(aside[0])), damagedBytes);
    QVERIFY(holdsReplyFor(store.chart(keyFor(7)), 7));
    QVERIFY(!store.chart(keyFor(1)));
    QCOMPARE(setAsideFiles(dir.path()).size(), 1);
}

void TestChartStore::keepsTheNewestSetAsideFiles()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    for (int round = 1; round <= ChartStore::KeptSetAside + 2; ++round) {
        WriteFileBytes(store.filePath(), "damaged " + QByteArray::number(round) + QByteArray(2000, '!'));
        QVERIFY(store.putChart(keyFor(round), replyFor(round), FetchedAt));
    }
    const QStringList aside = setAsideFiles(dir.path());
    QCOMPARE(aside.size(), ChartStore::KeptSetAside);
    QStringList rounds;
    for (const QString &name : aside)
        rounds.append(QString::fromLatin1(ReadFileBytes(dir.filePath(name)).mid(8, 1)));
    rounds.sort();
    QCOMPARE(rounds, QStringList({ "3", "4", "5" }));
}

// Another program (a backup tool, an open sqlite3 shell) holds the file locked for longer than the busy
// time-out, call after call: each call gives up for this time, and the file is never set aside, so its
// data outlives the lock.
void TestChartStore::lockedFileIsLeftAlone()
{
    QTemporaryDir dir;
    ChartStore store(dir.path(), 100);
    storeOne(store);
    QVERIFY(store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(store.filePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY2(query.exec(QStringLiteral("DELETE FROM catalogue")), qPrintable(query.lastError().text()));

        // The program's own wait, then more rounds than set-aside files are kept.
        QVERIFY(!ChartStore(dir.path()).putChart(keyFor(2), replyFor(2), FetchedAt));
        for (int round = 0; round <= ChartStore::KeptSetAside; ++round) {
            QVERIFY(!store.chart(keyFor(1)));
            QVERIFY(!store.putChart(keyFor(2), replyFor(2), FetchedAt));
            QVERIFY(!store.putCatalogue(QStringLiteral("[1]"), FetchedAt));
        }
        QCOMPARE(setAsideFiles(dir.path()), QStringList());

        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QVERIFY(holdsReplyFor(store.chart(keyFor(1)), 1));
    QVERIFY(!store.chart(keyFor(2)));
    QCOMPARE(store.catalogue().value_or(StoredCatalogue {}).text, QStringLiteral("[]"));
    QVERIFY(store.putChart(keyFor(2), replyFor(2), FetchedAt));
    QVERIFY(holdsReplyFor(store.chart(keyFor(2)), 2));
    QCOMPARE(setAsideFiles(dir.path()), QStringList());
}

void TestChartStore::shortLockIsWaitedFor()
{
    QVERIFY(UseTellingFileSystem());
    QTemporaryDir dir;
    ChartStore store(dir.path(), 20000);
    storeOne(store);
    std::atomic<bool> locked = false;
    std::binary_semaphore met(0);
    bool waitedFor = false;
    std::thread holder([&] {
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("brief"));
            db.setDatabaseName(store.filePath());
            db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            query.exec(QStringLiteral("DELETE FROM catalogue"));
            LockMet = &met;
            locked = true;
            // The lock goes once the store has met it and waits (bounded, so a fault can't hang the test).
            waitedFor = met.try_acquire_for(std::chrono::seconds(15));
            LockMet = nullptr;
            query.exec(QStringLiteral("ROLLBACK"));
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("brief"));
    });
    while (!locked)
        std::this_thread::yield();
    const bool written = store.putChart(keyFor(2), replyFor(2), FetchedAt);
    holder.join();
    QVERIFY(waitedFor);
    QVERIFY(written);
    QVERIFY(holdsReplyFor(store.chart(keyFor(1)), 1));
    QVERIFY(holdsReplyFor(store.chart(keyFor(2)), 2));
    QVERIFY(setAsideFiles(dir.path()).isEmpty());
}

void TestChartStore::unwritableFolderStoresNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a file in the folder's place") << 0;
    QTest::newRow("no such folder") << 1;
    QTest::newRow("a read-only folder") << 2;
}

void TestChartStore::unwritableFolderStoresNothing()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("data"));
    switch (kind) {
    case 0:
        WriteFileBytes(folder, "not a folder");
        break;
    case 1:
        break;
    case 2:
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("folder permissions don't bind the superuser");
        }
        break;
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    ChartStore store(folder, 100);
    QVERIFY(!store.putChart(keyFor(1), replyFor(1), FetchedAt));
    QVERIFY(!store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    QVERIFY(!store.chart(keyFor(1)));
    QVERIFY(!store.catalogue());
    QVERIFY(store.remove());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    if (kind == 2) {
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// A disk that fills up while a large reply is written: the write fails, nothing is set aside, and what
// was stored before still reads. The full disk is a limit on the size of files this process writes.
void TestChartStore::fullDiskStoresNothingAndKeepsTheRest()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    storeOne(store);
    const ChartReply large = ReadChartReply(SampleReplies::marketChart(20000, 3650, 43012.52, 9, 1700000000000));

    rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const bool written = store.putChart(keyFor(2), large, FetchedAt);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);

    QVERIFY(!written);
    QVERIFY(setAsideFiles(dir.path()).isEmpty());
    QVERIFY(holdsReplyFor(store.chart(keyFor(1)), 1));
    QVERIFY(!store.chart(keyFor(2)));
    // With room again, it is written.
    QVERIFY(store.putChart(keyFor(2), large, FetchedAt));
    QVERIFY(store.chart(keyFor(2)));
}

// Threads write into a new store while two read, and a second store object on the same folder (as a
// second program would) writes too, both making the file at once: every write lands, a read finds
// nothing or the right reply, and nothing is set aside.
void TestChartStore::threadsAndASecondProgramAtOnce()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    ChartStore otherProgram(dir.path());
    constexpr int Writers = 5;
    constexpr int PerWriter = 12;
    std::atomic<int> failedWrites = 0;
    std::atomic<int> wrongReads = 0;
    std::atomic<bool> writing = true;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w) {
        threads.emplace_back([&, w] {
            ChartStore &target = w == Writers - 1 ? otherProgram : store;
            for (int i = 0; i < PerWriter; ++i) {
                const int n = w * PerWriter + i;
                if (!target.putChart(keyFor(n), replyFor(n), FetchedAt))
                    ++failedWrites;
            }
        });
    }
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            for (int i = 0; writing; ++i) {
                const int n = (i * 7 + r) % (Writers * PerWriter);
                const std::optional<StoredChart> stored = store.chart(keyFor(n));
                if (stored && !holdsReplyFor(stored, n))
                    ++wrongReads;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    writing = false;
    for (std::thread &thread : readers)
        thread.join();

    QCOMPARE(failedWrites.load(), 0);
    QCOMPARE(wrongReads.load(), 0);
    QStringList missing;
    for (int n = 0; n < Writers * PerWriter; ++n) {
        if (!holdsReplyFor(store.chart(keyFor(n)), n))
            missing.append(QString::number(n));
    }
    QCOMPARE(missing, QStringList());
    QVERIFY(setAsideFiles(dir.path()).isEmpty());
}

void TestChartStore::removeDeletesTheStore()
{
    QTemporaryDir dir;
    ChartStore store(dir.path());
    QVERIFY(store.remove()); // nothing there yet
    storeOne(store);
    QVERIFY(store.putCatalogue(QStringLiteral("[]"), FetchedAt));
    QVERIFY(store.remove());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!store.chart(keyFor(1)));
    QVERIFY(!store.catalogue());
    storeOne(store, 2);
}

QTEST_GUILESS_MAIN(TestChartStore)
#include "tst_chartstore.moc"
