// portfolio.sqlite: edits saved and read back, the file private to the user, a file that can't be read kept
// exactly as it is and reported with its path, a lock held by another program kept apart from damage (the
// edits wait and are saved once it goes), and migrations that only run after their copy was written.

#include "portfolio/portfoliostore.h"
#include "portfoliofixture.h"
#include "support/testfiles.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Btc = QStringLiteral("bitcoin");
using Outcome = PortfolioStore::Outcome;
using State = PortfolioStore::State;

/// Another program's connection to the file, open until it goes out of scope.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &path)
        : m_name(QStringLiteral("other-%1").arg(s_next++))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_opened = m_db.open();
    }
    ~OtherProgram()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    /// Runs the statements; the first that fails is returned with its error, else an empty text.
    QString exec(const QStringList &statements)
    {
        if (!m_opened)
            return m_db.lastError().text();
        QSqlQuery query(m_db);
        for (const QString &sql : statements) {
            if (!query.exec(sql))
                return sql + QStringLiteral(": ") + query.lastError().text();
            while (query.next()) { }
        }
        return {};
    }
    /// The first column of the statement's first row.
    QVariant value(const QString &sql)
    {
        QSqlQuery query(m_db);
        return query.exec(sql) && query.next() ? query.value(0) : QVariant(QStringLiteral("<failed>"));
    }

private:
    static inline int s_next = 0;
    QString m_name;
    QSqlDatabase m_db;
    bool m_opened = false;
};

QVariant ValueOnFile(const QString &path, const QString &sql)
{
    OtherProgram other(path);
    return other.value(sql);
}

int Mode(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

/// What a store on the folder reads, in one line a transaction.
QStringList Stored(const QString &folder, const PortfolioStore::Options &options = {})
{
    PortfolioStore store(folder, options);
    const PortfolioStore::Status status = store.load();
    if (status.state != State::Ready)
        return { status.reason };
    QStringList lines;
    for (const Transaction &t : store.transactions())
        lines.append(QStringLiteral("%1 %2 %3 %4").arg(t.id).arg(t.coin).arg(t.amount).arg(t.note));
    return lines;
}

PortfolioSchema SchemaWithTags()
{
    PortfolioSchema schema = PortfolioSchema::current();
    schema.steps.push_back({ QStringLiteral("ALTER TABLE transactions ADD COLUMN tag TEXT") });
    return schema;
}

Transaction Noted(Transaction t, const QString &note)
{
    t.note = note;
    return t;
}

/// A process-wide umask for one test, given back after it.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_saved(::umask(mask))
    { }
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

} // namespace

class TestPortfolioStore : public QObject
{
    Q_OBJECT

private slots:
    void savesEditsAndReadsThemBack();
    void fileIsTheUsersAlone();
    void unreadableFileIsKeptAndReported_data();
    void unreadableFileIsKeptAndReported();
    void busyFileKeepsTheEditsAndSavesThemLater();
    void lockIsBusyNotDamage();
    void migrationKeepsACopy();
    void noMigrationWithoutItsCopy();
};

void TestPortfolioStore::savesEditsAndReadsThemBack()
{
    QTemporaryDir dir;
    PortfolioStore store(dir.path());
    QCOMPARE(store.load().state, State::Ready);
    QVERIFY(store.transactions().isEmpty());
    QVERIFY(!QFile::exists(store.filePath())); // reading makes no file

    PortfolioStore::EditResult result = store.add(Noted(Buy(Btc, 2, 100, At(0)), QStringLiteral("first")));
    QCOMPARE(result.outcome, Outcome::Saved);
    QCOMPARE(result.id, 1);
    QCOMPARE(store.addAll({ Buy(Btc, 1, 100, At(1)), Sell(Btc, 2.5, 150, At(2)) }).outcome, Outcome::Saved);
    QCOMPARE(store.replace(2, Noted(Buy(Btc, 1.5, 90, At(1)), QStringLiteral("edited"))).outcome, Outcome::Saved);
    QCOMPARE(Stored(dir.path()), QStringList({ "1 bitcoin 2 first", "2 bitcoin 1.5 edited", "3 bitcoin 2.5 " }));

    // Refused: a sell beyond holdings, removing the buy a sell needs, a transaction that isn't valid, and
    // one that isn't there. The file keeps what it had.
    result = store.add(Sell(Btc, 2, 1, At(3)));
    QCOMPARE(result.outcome, Outcome::Refused);
    QCOMPARE(result.reason, QStringLiteral("the sell of 2 bitcoin on 2024-03-04 is more than the 1 held then"));
    QCOMPARE(store.remove(1).outcome, Outcome::Refused);
    QCOMPARE(store.add(Buy(Btc, -1, 1, At(0))).reason, QStringLiteral("the amount is not a number above 0"));
    QCOMPARE(store.replace(9, Buy(Btc, 1, 1, At(0))).outcome, Outcome::Refused);
    QCOMPARE(store.transactions().size(), 3);
    QCOMPARE(store.remove(3).outcome, Outcome::Saved);
    QCOMPARE(Stored(dir.path()), QStringList({ "1 bitcoin 2 first", "2 bitcoin 1.5 edited" }));

    // Another program's rows show with the next edit; new ids keep growing after a removal.
    PortfolioStore other(dir.path());
    QCOMPARE(other.add(Buy(QStringLiteral("ethereum"), 3, 1, At(0))).id, 4);
    QCOMPARE(store.add(Buy(Btc, 1, 1, At(5))).id, 5);
    QCOMPARE(store.transactions().size(), 4);
    QCOMPARE(store.transactions()[2].coin, QStringLiteral("ethereum"));
    QCOMPARE(store.status().state, State::Ready);
}

void TestPortfolioStore::fileIsTheUsersAlone()
{
    const Umask usual(022);
    QTemporaryDir dir;
    PortfolioStore store(dir.path());
    QCOMPARE(store.add(Buy(Btc, 1, 1, At(0))).outcome, Outcome::Saved);
    QCOMPARE(Mode(store.filePath()), 0600);
    // The log and its index exist while another program has the file open.
    OtherProgram reader(store.filePath());
    QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
    QCOMPARE(store.add(Buy(Btc, 1, 1, At(1))).outcome, Outcome::Saved);
    QCOMPARE(Mode(store.filePath() + QStringLiteral("-wal")), 0600);
    QCOMPARE(Mode(store.filePath() + QStringLiteral("-shm")), 0600);
    QCOMPARE(Mode(store.filePath()), 0600);
}

void TestPortfolioStore::unreadableFileIsKeptAndReported_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not SQLite") << 0 << "%1 is not a portfolio: it is not an SQLite database";
    QTest::newRow("cut off") << 1 << "%1 is damaged: ";
    QTest::newRow("another program's database") << 2 << "%1 is an SQLite database, but not a portfolio";
    QTest::newRow("a later version's")
        << 3 << "%1 was written by a later version of Pricelume (file version 2; this one reads up to 1)";
    QTest::newRow("a folder in its place") << 4 << "%1 is not a file";
    QTest::newRow("a row that is no transaction")
        << 5 << "%1 holds a transaction that this program can't read (row id 2)";
    QTest::newRow("not readable") << 6 << "%1 can't be read: ";
}

void TestPortfolioStore::unreadableFileIsKeptAndReported()
{
    QFETCH(int, damage);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("portfolio.sqlite"));
    const auto storeSome = [&](int rows, int noteLength) {
        PortfolioStore writer(dir.path());
        QList<Transaction> some;
        for (int i = 0; i < rows; ++i)
            some.append(Noted(Buy(Btc, 1, 1, At(i)), QString(noteLength, u'n')));
        QCOMPARE(writer.addAll(some).outcome, Outcome::Saved);
    };
    switch (damage) {
    case 0:
        WriteFileBytes(path, QByteArray(5000, 'Z'));
        break;
    case 1: {
        storeSome(300, 1000);
        QFile file(path);
        QVERIFY(file.size() > 200000);
        QVERIFY(file.resize(8192));
        break;
    }
    case 2:
        QCOMPARE(OtherProgram(path).exec({ QStringLiteral("CREATE TABLE notes (text TEXT)") }), QString());
        break;
    case 3:
        storeSome(1, 0);
        QCOMPARE(OtherProgram(path).exec({ QStringLiteral("PRAGMA user_version = 2") }), QString());
        break;
    case 4:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("portfolio.sqlite")));
        break;
    case 5:
        storeSome(3, 0);
        QCOMPARE(OtherProgram(path).exec({ QStringLiteral("UPDATE transactions SET kind = 'swap' WHERE id = 2") }),
            QString());
        break;
    case 6:
        storeSome(1, 0);
        if (::geteuid() == 0)
            QSKIP("file permissions don't bind the superuser");
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        break;
    }
    const QByteArray bytes = ReadFileBytes(path);
    QStringList entries = Entries(dir.path());

    PortfolioStore store(dir.path());
    const PortfolioStore::Status status = store.load();
    QCOMPARE(status.state, State::Unreadable);
    QVERIFY2(status.reason.startsWith(reason.arg(path)), qPrintable(status.reason));
    // No edit while it is so: the window works without the portfolio, and the file stays as it is.
    const PortfolioStore::EditResult result = store.add(Buy(Btc, 1, 1, At(0)));
    QCOMPARE(result.outcome, Outcome::Refused);
    QCOMPARE(result.reason, status.reason);
    QVERIFY(store.transactions().isEmpty());
    QCOMPARE(ReadFileBytes(path), bytes);
    QCOMPARE(Entries(dir.path()), entries);

    if (damage == 3) {
        // Mended (here: the later version's changes undone by hand), it is read again.
        QCOMPARE(OtherProgram(path).exec({ QStringLiteral("PRAGMA user_version = 1") }), QString());
        QCOMPARE(store.add(Buy(Btc, 1, 1, At(1))).outcome, Outcome::Saved);
        QCOMPARE(store.transactions().size(), 2);
    }
}

// Another program (an sqlite3 shell, a backup, a second window) holds the file's write lock: each edit is
// kept, in order, shown in the list, and saved once the lock is gone.
void TestPortfolioStore::busyFileKeepsTheEditsAndSavesThemLater()
{
    QTemporaryDir dir;
    PortfolioStore::Options noWait;
    noWait.busyTimeoutMs = 0;
    PortfolioStore store(dir.path(), noWait);
    QCOMPARE(store.add(Buy(Btc, 2, 100, At(0))).outcome, Outcome::Saved);
    {
        OtherProgram holder(store.filePath());
        QCOMPARE(holder.exec({ QStringLiteral("BEGIN IMMEDIATE"),
                     QStringLiteral("UPDATE transactions SET note = 'held' WHERE id = 1") }),
            QString());

        const PortfolioStore::EditResult added = store.add(Buy(Btc, 1, 110, At(1)));
        QCOMPARE(added.outcome, Outcome::Waiting);
        QCOMPARE(added.reason, QStringLiteral("Not saved yet: %1 is in use by another program").arg(store.filePath()));
        QVERIFY(added.id < 0);
        QCOMPARE(store.status().state, State::Busy);
        // Edits of what waits, and after it, wait in turn; the checks see them.
        QCOMPARE(store.replace(added.id, Noted(Buy(Btc, 1.5, 110, At(1)), QStringLiteral("edited"))).outcome,
            Outcome::Waiting);
        QCOMPARE(store.add(Sell(Btc, 3.5, 120, At(2))).outcome, Outcome::Waiting);
        QCOMPARE(store.add(Sell(Btc, 0.5, 120, At(3))).outcome, Outcome::Refused);
        QCOMPARE(store.waitingEdits(), 3);
        QCOMPARE(store.transactions().size(), 3);
        QCOMPARE(store.transactions()[1].note, QStringLiteral("edited"));
        QCOMPARE(store.retry().outcome, Outcome::Waiting);
        // Nothing of it is in the file yet.
        QCOMPARE(ValueOnFile(store.filePath(), QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
        QCOMPARE(holder.exec({ QStringLiteral("ROLLBACK") }), QString());
    }
    const PortfolioStore::EditResult saved = store.retry();
    QCOMPARE(saved.outcome, Outcome::Saved);
    QCOMPARE(store.waitingEdits(), 0);
    QCOMPARE(store.status().state, State::Ready);
    const QStringList expected { "1 bitcoin 2 ", "2 bitcoin 1.5 edited", "3 bitcoin 3.5 " };
    QCOMPARE(Stored(dir.path()), expected);
    QCOMPARE(store.transactions().size(), 3);
    QCOMPARE(store.transactions()[1].id, 2);
}

// A lock that keeps even readers out (a program in exclusive locking mode): the portfolio can't be read now,
// which is not damage. Nothing is judged unread, so edits are refused until it can be read.
void TestPortfolioStore::lockIsBusyNotDamage()
{
    QTemporaryDir dir;
    PortfolioStore::Options noWait;
    noWait.busyTimeoutMs = 0;
    QCOMPARE(PortfolioStore(dir.path()).add(Buy(Btc, 1, 1, At(0))).outcome, Outcome::Saved);
    PortfolioStore store(dir.path(), noWait);
    {
        OtherProgram holder(store.filePath());
        QCOMPARE(holder.exec({ QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), QStringLiteral("BEGIN EXCLUSIVE"),
                     QStringLiteral("UPDATE transactions SET note = 'held'") }),
            QString());
        QCOMPARE(store.load().state, State::Busy);
        const PortfolioStore::EditResult refused = store.add(Buy(Btc, 1, 1, At(1)));
        QCOMPARE(refused.outcome, Outcome::Refused);
        QCOMPARE(refused.reason, QStringLiteral("%1 is in use by another program").arg(store.filePath()));
        QCOMPARE(holder.exec({ QStringLiteral("ROLLBACK") }), QString());
    }
    QCOMPARE(store.load().state, State::Ready);
    QCOMPARE(store.transactions().size(), 1);
    QCOMPARE(store.add(Buy(Btc, 1, 1, At(1))).outcome, Outcome::Saved);
}

void TestPortfolioStore::migrationKeepsACopy()
{
    const Umask usual(022);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("portfolio.sqlite"));
    QCOMPARE(PortfolioStore(dir.path())
                 .addAll({ Noted(Buy(Btc, 1, 1, At(0)), QStringLiteral("a")), Buy(Btc, 2, 1, At(1)) })
                 .outcome,
        Outcome::Saved);
    const QStringList before = Stored(dir.path());

    PortfolioStore::Options later;
    later.schema = SchemaWithTags();
    QCOMPARE(Stored(dir.path(), later), before);
    const QString copy = path + QStringLiteral(".bak-1");
    QCOMPARE(Mode(copy), 0600);
    QCOMPARE(ValueOnFile(copy, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    QCOMPARE(ValueOnFile(copy, QStringLiteral("SELECT group_concat(amount || note, ';') FROM transactions")).toString(),
        QStringLiteral("1.0a;2.0"));
    QCOMPARE(ValueOnFile(path, QStringLiteral("PRAGMA user_version")).toInt(), 2);
    QCOMPARE(ValueOnFile(path, QStringLiteral("SELECT count(tag) FROM transactions")).toInt(), 0);
    // Now this program's older self can't read it, and says so.
    QVERIFY(Stored(dir.path()).first().contains(QStringLiteral("later version")));

    // A copy that is there already (of an earlier try, or the user's own) is never written over.
    QTemporaryDir second;
    QCOMPARE(PortfolioStore(second.path()).add(Buy(Btc, 1, 1, At(0))).outcome, Outcome::Saved);
    const QString earlier = QDir(second.path()).filePath(QStringLiteral("portfolio.sqlite.bak-1"));
    WriteFileBytes(earlier, "the user's own");
    QCOMPARE(Stored(second.path(), later).size(), 1);
    QCOMPARE(ReadFileBytes(earlier), QByteArray("the user's own"));
    QCOMPARE(
        ValueOnFile(earlier + QStringLiteral("-2"), QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
}

// A disk that fills while the copy is written: the file is not brought up to date, nothing half-made is
// left to pass for a copy, and the next try, with room again, does both.
void TestPortfolioStore::noMigrationWithoutItsCopy()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("portfolio.sqlite"));
    QList<Transaction> many;
    for (int i = 0; i < 300; ++i)
        many.append(Noted(Buy(Btc, 1, 1, At(i)), QString(1000, u'n')));
    QCOMPARE(PortfolioStore(dir.path()).addAll(many).outcome, Outcome::Saved);
    QVERIFY(QFileInfo(path).size() > 200000);
    const QStringList entries = Entries(dir.path());

    PortfolioStore::Options later;
    later.schema = SchemaWithTags();
    PortfolioStore store(dir.path(), later);
    rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    const PortfolioStore::Status status = store.load();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);

    QCOMPARE(status.state, State::Unavailable);
    QVERIFY2(status.reason.startsWith(
                 QStringLiteral("the copy %1.bak-1 can't be made before %1 is brought up to date").arg(path)),
        qPrintable(status.reason));
    QCOMPARE(ValueOnFile(path, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    QCOMPARE(Entries(dir.path()), entries);

    QCOMPARE(store.load().state, State::Ready);
    QCOMPARE(store.transactions().size(), 300);
    QCOMPARE(ValueOnFile(path, QStringLiteral("PRAGMA user_version")).toInt(), 2);
    QCOMPARE(
        ValueOnFile(path + QStringLiteral(".bak-1"), QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 300);
}

QTEST_GUILESS_MAIN(TestPortfolioStore)
#include "tst_portfoliostore.moc"
