#include "portfoliostore.h"

#include "holdings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLite's primary result codes (Qt reports the extended ones; the low byte is the primary).
enum SqliteCode {
    SqliteError = 1,
    SqlitePerm = 3,
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteCorrupt = 11,
    SqliteCantOpen = 14,
    SqliteSchema = 17,
    SqliteAuth = 23,
    SqliteNotADatabase = 26,
};

constexpr mode_t UserOnly = 0600;

/// A connection for one call, made and removed on the calling thread.
class ScopedConnection
{
public:
    ScopedConnection(const QString &path, int busyTimeoutMs)
        : m_name(QStringLiteral("pricelume-portfolio-%1").arg(s_next.fetch_add(1)))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    }
    ~ScopedConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase &db() { return m_db; }

private:
    static inline std::atomic<quint64> s_next { 0 };
    QString m_name;
    QSqlDatabase m_db;
};

/// Makes a new, empty file readable by the user alone, so that SQLite (which gives its -wal and -shm files
/// the database's mode) never makes any of them readable by others. False with errno when it can't; a file
/// that is there already is left as it is (EEXIST).
bool CreatePrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, UserOnly);
    if (fd < 0)
        return false;
    ::fchmod(fd, UserOnly); // the process's umask may have taken bits away
    ::close(fd);
    return true;
}

QVariant OptionalNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

/// A null QString binds as SQL NULL; an empty text is still a text.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

/// Binds the record's eight values from position first on.
void BindRecord(QSqlQuery &query, int first, const Transaction &t)
{
    query.bindValue(first, t.timeMs);
    query.bindValue(first + 1, Text(t.coin));
    query.bindValue(first + 2, QString(TransactionKindName(t.kind)));
    query.bindValue(first + 3, t.amount);
    query.bindValue(first + 4, OptionalNumber(t.price));
    query.bindValue(first + 5, Text(t.currency));
    query.bindValue(first + 6, OptionalNumber(t.fee));
    query.bindValue(first + 7, Text(t.note));
}

constexpr int MaxCopyNames = 1000;

/// The reasons of an edit, as one text.
QString Reasons(const QStringList &reasons)
{
    return reasons.join(QStringLiteral("; "));
}

} // namespace

PortfolioSchema PortfolioSchema::current()
{
    return { {
        // Version 1. Ids grow with each row (never reused), so that they are the entry order.
        { QStringLiteral("CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL, "
                         "coin TEXT NOT NULL, kind TEXT NOT NULL, amount REAL NOT NULL, price REAL, "
                         "currency TEXT NOT NULL, fee REAL, note TEXT NOT NULL)") },
    } };
}

PortfolioStore::PortfolioStore(const QString &folder)
    : PortfolioStore(folder, Options {})
{ }

PortfolioStore::PortfolioStore(const QString &folder, Options options)
    : m_path(QDir(folder).filePath(QLatin1StringView(FileName)))
    , m_options(std::move(options))
{ }

PortfolioStore::~PortfolioStore() = default;

PortfolioStore::Status PortfolioStore::load()
{
    if (!m_waiting.empty()) {
        flush();
        return m_status;
    }
    QList<Transaction> rows;
    const Fault fault = read(rows);
    if (fault.step == Step::Done) {
        m_transactions = std::move(rows);
        m_read = true;
    }
    setStatus(fault);
    return m_status;
}

PortfolioStore::EditResult PortfolioStore::add(const Transaction &transaction)
{
    return addAll({ transaction });
}

PortfolioStore::EditResult PortfolioStore::addAll(const QList<Transaction> &transactions)
{
    if (transactions.isEmpty())
        return retry();
    Edit edit;
    edit.transactions = transactions;
    QStringList problems;
    for (Transaction &t : edit.transactions)
        problems << TransactionProblems(t);
    if (!problems.isEmpty())
        return { Outcome::Refused, Reasons(problems) };
    return this->edit(std::move(edit));
}

PortfolioStore::EditResult PortfolioStore::replace(qint64 id, const Transaction &transaction)
{
    Edit edit { Edit::Kind::Replace, { transaction }, id };
    edit.transactions.front().id = id;
    if (const QStringList problems = TransactionProblems(transaction); !problems.isEmpty())
        return { Outcome::Refused, Reasons(problems) };
    return this->edit(std::move(edit));
}

PortfolioStore::EditResult PortfolioStore::remove(qint64 id)
{
    return edit({ Edit::Kind::Remove, {}, id });
}

PortfolioStore::EditResult PortfolioStore::retry()
{
    return m_waiting.empty() ? EditResult { Outcome::Saved, {} } : flush();
}

PortfolioStore::EditResult PortfolioStore::edit(Edit edit)
{
    // An unreadable file may have been mended since, and a first read may have met a lock. Without the
    // transactions there is nothing to judge an edit against.
    if (!m_read || m_status.state == State::Unreadable)
        load();
    if (!m_read || m_status.state == State::Unreadable)
        return { Outcome::Refused, m_status.reason };

    QList<Transaction> after = m_transactions;
    if (edit.kind == Edit::Kind::Add) {
        for (Transaction &t : edit.transactions)
            t.id = m_nextWaitingId--;
        after += edit.transactions;
    } else {
        const auto found
            = std::find_if(after.begin(), after.end(), [&](const Transaction &t) { return t.id == edit.id; });
        if (found == after.end())
            return { Outcome::Refused, QStringLiteral("the transaction is not in the portfolio") };
        if (edit.kind == Edit::Kind::Remove)
            after.erase(found);
        else
            *found = edit.transactions.front();
    }
    if (const QStringList problems = NewHoldingProblems(m_transactions, after); !problems.isEmpty())
        return { Outcome::Refused, Reasons(problems) };

    const qint64 added
        = edit.kind == Edit::Kind::Add && !edit.transactions.isEmpty() ? edit.transactions.front().id : 0;
    m_transactions = std::move(after);
    m_waiting.push_back(std::move(edit));
    EditResult result = flush();
    result.id = m_savedIds.value(added, added);
    return result;
}

PortfolioStore::EditResult PortfolioStore::flush()
{
    m_savedIds.clear();
    while (!m_waiting.empty()) {
        QHash<qint64, qint64> newIds;
        const Fault fault = save(m_waiting.front(), newIds);
        if (fault.step != Step::Done) {
            setStatus(fault);
            return { Outcome::Waiting, QStringLiteral("Not saved yet: ") + fault.reason };
        }
        m_waiting.pop_front();
        if (newIds.isEmpty())
            continue;
        // The waiting ids of what was saved become the file's, here and in the edits still waiting.
        m_savedIds.insert(newIds);
        for (Transaction &t : m_transactions)
            t.id = newIds.value(t.id, t.id);
        for (Edit &waiting : m_waiting) {
            waiting.id = newIds.value(waiting.id, waiting.id);
            for (Transaction &t : waiting.transactions)
                t.id = newIds.value(t.id, t.id);
        }
    }
    // All saved: read the file again for what other programs changed meanwhile. When that fails, what was
    // saved is what is shown.
    QList<Transaction> rows;
    if (read(rows).step == Step::Done)
        m_transactions = std::move(rows);
    m_read = true;
    setStatus({});
    return { Outcome::Saved, {} };
}

PortfolioStore::Fault PortfolioStore::save(Edit &edit, QHash<qint64, qint64> &newIds)
{
    ScopedConnection connection(m_path, m_options.busyTimeoutMs);
    QSqlDatabase &db = connection.db();
    if (const Fault opened = open(db, true); opened.step != Step::Done)
        return opened;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(query.lastError(), true);
    switch (edit.kind) {
    case Edit::Kind::Add:
        if (!query.prepare(QStringLiteral("INSERT INTO transactions (time, coin, kind, amount, price, currency, fee, "
                                          "note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
            return rollBack(db, query.lastError());
        for (const Transaction &t : edit.transactions) {
            BindRecord(query, 0, t);
            if (!query.exec())
                return rollBack(db, query.lastError());
            newIds.insert(t.id, query.lastInsertId().toLongLong());
        }
        break;
    case Edit::Kind::Replace:
        // Put back too when another program deleted it meanwhile: the user's edit is kept either way.
        if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO transactions (id, time, coin, kind, amount, price, "
                                          "currency, fee, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return rollBack(db, query.lastError());
        query.bindValue(0, edit.id);
        BindRecord(query, 1, edit.transactions.front());
        if (!query.exec())
            return rollBack(db, query.lastError());
        break;
    case Edit::Kind::Remove:
        if (!query.prepare(QStringLiteral("DELETE FROM transactions WHERE id = ?")))
            return rollBack(db, query.lastError());
        query.bindValue(0, edit.id);
        if (!query.exec())
            return rollBack(db, query.lastError());
        break;
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        newIds.clear();
        return rollBack(db, query.lastError());
    }
    return {};
}

PortfolioStore::Fault PortfolioStore::read(QList<Transaction> &rows)
{
    // Reading makes no file.
    if (!QFileInfo::exists(m_path))
        return {};
    ScopedConnection connection(m_path, m_options.busyTimeoutMs);
    QSqlDatabase &db = connection.db();
    int version = 0;
    if (const Fault opened = open(db, false, &version); opened.step != Step::Done || version == 0)
        return opened;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT id, time, coin, kind, amount, price, currency, fee, note FROM transactions ORDER BY id")))
        return failure(query.lastError(), false);
    while (query.next()) {
        Transaction t;
        t.id = query.value(0).toLongLong();
        t.timeMs = query.value(1).toLongLong();
        t.coin = query.value(2).toString();
        const std::optional<TransactionKind> kind = ParseTransactionKind(query.value(3).toString());
        const QVariant amount = query.value(4);
        if (!kind || amount.isNull() || query.value(1).isNull()) {
            return { Step::Unreadable,
                QStringLiteral("%1 holds a transaction that this program can't read (row id %2)")
                    .arg(m_path, QString::number(t.id)) };
        }
        t.kind = *kind;
        t.amount = amount.toDouble();
        if (const QVariant price = query.value(5); !price.isNull())
            t.price = price.toDouble();
        t.currency = query.value(6).toString();
        if (const QVariant fee = query.value(7); !fee.isNull())
            t.fee = fee.toDouble();
        t.note = query.value(8).toString();
        rows.append(std::move(t));
    }
    if (query.lastError().type() != QSqlError::NoError)
        return failure(query.lastError(), false);
    return {};
}

PortfolioStore::Fault PortfolioStore::open(QSqlDatabase &db, bool write, int *versionRead)
{
    const int latest = m_options.schema.version();
    if (write && !CreatePrivateFile(m_path) && errno != EEXIST) {
        return { Step::Unavailable,
            QStringLiteral("%1 can't be made: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))) };
    }
    if (const QFileInfo info(m_path); info.exists() && !info.isFile())
        return { Step::Unreadable, QStringLiteral("%1 is not a file").arg(m_path) };
    if (!db.open())
        return failure(db.lastError(), write);

    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The version and the number of tables in one statement, so that both come from the same state of a
    // file that another program may be making right now.
    int version = 0;
    int objects = 0;
    const auto readVersion = [&] {
        if (!query.exec(
                QStringLiteral("SELECT user_version, (SELECT count(*) FROM sqlite_master) FROM pragma_user_version"))
            || !query.next())
            return false;
        version = query.value(0).toInt();
        objects = query.value(1).toInt();
        query.finish();
        return true;
    };
    if (!readVersion())
        return failure(query.lastError(), write);
    // Each saved edit reaches the disk before the call returns: these are the user's own records.
    if (!query.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        return failure(query.lastError(), write);

    const auto judge = [&]() -> std::optional<Fault> {
        if (version > latest) {
            return Fault { Step::Unreadable,
                QStringLiteral("%1 was written by a later version of Pricelume (file version %2; this one reads "
                               "up to %3)")
                    .arg(m_path, QString::number(version), QString::number(latest)) };
        }
        if (version == 0 && objects != 0)
            return Fault { Step::Unreadable,
                QStringLiteral("%1 is an SQLite database, but not a portfolio").arg(m_path) };
        return std::nullopt;
    };
    if (const std::optional<Fault> fault = judge())
        return *fault;
    if (versionRead)
        *versionRead = version;
    if (version == latest)
        return {};
    if (version > 0)
        return migrate(db, version, versionRead);
    // An empty file: read as an empty portfolio, made into one by the first write.
    if (!write)
        return {};

    // Write-ahead logging lets a reader go on beside a writer (the window beside pricelume-cli).
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(query.lastError(), true);
    // Another program may have made it meanwhile.
    if (!readVersion())
        return rollBack(db, query.lastError());
    if (const std::optional<Fault> fault = judge()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return *fault;
    }
    if (version == 0) {
        for (const QStringList &step : m_options.schema.steps) {
            for (const QString &sql : step) {
                if (!query.exec(sql))
                    return rollBack(db, query.lastError());
            }
        }
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(latest)))
            return rollBack(db, query.lastError());
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollBack(db, query.lastError());
    if (version != 0 && version != latest)
        return migrate(db, version, versionRead);
    if (versionRead)
        *versionRead = latest;
    return {};
}

PortfolioStore::Fault PortfolioStore::migrate(QSqlDatabase &db, int from, int *versionRead)
{
    const int latest = m_options.schema.version();
    // Forward only, and only with a copy of the file as it was.
    if (const Fault copied = writeCopy(db, from); copied.step != Step::Done)
        return copied;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(query.lastError(), true);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return rollBack(db, query.lastError());
    const int version = query.value(0).toInt();
    query.finish();
    // Another program may have brought it up to date since the copy was made; the copy is still one.
    if (version == from) {
        for (int step = from; step < latest; ++step) {
            for (const QString &sql : m_options.schema.steps[size_t(step)]) {
                if (!query.exec(sql))
                    return rollBack(db, query.lastError());
            }
        }
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(latest)))
            return rollBack(db, query.lastError());
    } else if (version != latest) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return { Step::Busy, QStringLiteral("%1 is being changed by another program").arg(m_path) };
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollBack(db, query.lastError());
    if (versionRead)
        *versionRead = latest;
    return {};
}

PortfolioStore::Fault PortfolioStore::writeCopy(QSqlDatabase &db, int version)
{
    // A new name beside any earlier copy, which is never written over.
    const QString base = m_path + QStringLiteral(".bak-") + QString::number(version);
    QString copy;
    for (int n = 1; n <= MaxCopyNames && copy.isEmpty(); ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        if (CreatePrivateFile(name))
            copy = name;
        else if (errno != EEXIST)
            return { Step::Unavailable,
                QStringLiteral("the copy %1 can't be made before %2 is brought up to date: %3")
                    .arg(name, m_path, QString::fromLocal8Bit(std::strerror(errno))) };
    }
    if (copy.isEmpty())
        return { Step::Unavailable, QStringLiteral("%1 has too many copies beside it").arg(m_path) };
    // A consistent copy of the whole database, the write-ahead log included, into the empty private file.
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("VACUUM INTO ?")))
        return failure(query.lastError(), true);
    query.bindValue(0, copy);
    if (!query.exec()) {
        const Fault fault = failure(query.lastError(), true);
        // Only the cut-off copy made just now goes; a file that isn't a copy must not pass for one.
        QFile::remove(copy);
        return { fault.step == Step::Busy ? Step::Busy : Step::Unavailable,
            QStringLiteral("the copy %1 can't be made before %2 is brought up to date: %3")
                .arg(copy, m_path, query.lastError().text()) };
    }
    return {};
}

PortfolioStore::Fault PortfolioStore::failure(const QSqlError &error, bool write) const
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    const QString text = error.text();
    if (!ok)
        return { Step::Unavailable, QStringLiteral("%1 can't be used: %2").arg(m_path, text) };
    switch (code) {
    case SqliteBusy:
    case SqliteLocked:
        return { Step::Busy, QStringLiteral("%1 is in use by another program").arg(m_path) };
    case SqliteNotADatabase:
        return { Step::Unreadable, QStringLiteral("%1 is not a portfolio: it is not an SQLite database").arg(m_path) };
    case SqliteCorrupt:
        return { Step::Unreadable, QStringLiteral("%1 is damaged: %2").arg(m_path, text) };
    case SqliteError: // our statements are fixed: the tables are not what a portfolio has
    case SqliteSchema:
        return { Step::Unreadable, QStringLiteral("%1 can't be read as a portfolio: %2").arg(m_path, text) };
    case SqliteCantOpen:
    case SqlitePerm:
    case SqliteReadOnly:
    case SqliteAuth:
        if (const QFileInfo info(m_path); info.exists() && !info.isReadable())
            return { Step::Unreadable, QStringLiteral("%1 can't be read: %2").arg(m_path, text) };
        break;
    default:
        break;
    }
    // A read-only file or folder, a full disk, an I/O error: the file itself is not at fault.
    return { Step::Unavailable,
        (write ? QStringLiteral("%1 can't be written: %2") : QStringLiteral("%1 can't be read now: %2"))
            .arg(m_path, text) };
}

PortfolioStore::Fault PortfolioStore::rollBack(QSqlDatabase &db, const QSqlError &error) const
{
    const Fault fault = failure(error, true);
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return fault;
}

void PortfolioStore::setStatus(const Fault &fault)
{
    switch (fault.step) {
    case Step::Done:
        m_status = {};
        return;
    case Step::Busy:
        m_status = { State::Busy, fault.reason };
        return;
    case Step::Unavailable:
        m_status = { State::Unavailable, fault.reason };
        return;
    case Step::Unreadable:
        m_status = { State::Unreadable, fault.reason };
        return;
    }
}
