// The local store under faults: a damaged or foreign file is set aside and a new store begins, a locked one
// is left alone; a folder that can't be written and a full disk store nothing; threads and a second program
// read and write at once.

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

} // namespace

class TestChartStoreFaults : public QObject
{
    Q_OBJECT

private slots:
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void keepsTheNewestSetAsideFiles();
    void lockedFileIsLeftAlone();
    void shortLockIsWaitedFor();
    void unwritableFolderStoresNothing_data();
    void unwritableFolderStoresNothing();
    void fullDiskStoresNothingAndKeepsTheRest();
    void threadsAndASecondProgramAtOnce();
};

void TestChartStoreFaults::damagedFileIsSetAside_data()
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

void TestChartStoreFaults::damagedFileIsSetAside()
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

void TestChartStoreFaults::keepsTheNewestSetAsideFiles()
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
void TestChartStoreFaults::lockedFileIsLeftAlone()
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

void TestChartStoreFaults::shortLockIsWaitedFor()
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

void TestChartStoreFaults::unwritableFolderStoresNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a file in the folder's place") << 0;
    QTest::newRow("no such folder") << 1;
    QTest::newRow("a read-only folder") << 2;
}

void TestChartStoreFaults::unwritableFolderStoresNothing()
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
void TestChartStoreFaults::fullDiskStoresNothingAndKeepsTheRest()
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
void TestChartStoreFaults::threadsAndASecondProgramAtOnce()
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

QTEST_GUILESS_MAIN(TestChartStoreFaults)
#include "tst_chartstorefaults.moc"
