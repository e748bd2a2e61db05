#include "chartstore.h"

#include "storedreply.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int SchemaVersion = 1;
const QLatin1StringView SetAsideInfix(".damaged-");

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

const char *const CreateSchema[] = {
    "CREATE TABLE charts (coin TEXT NOT NULL, currency TEXT NOT NULL, days TEXT NOT NULL, "
    "fetched INTEGER NOT NULL, written INTEGER NOT NULL, reply BLOB NOT NULL, UNIQUE (coin, currency, days))",
    "CREATE INDEX charts_written ON charts (written)",
    "CREATE TABLE catalogue (id INTEGER PRIMARY KEY CHECK (id = 1), fetched INTEGER NOT NULL, text BLOB NOT NULL)",
};

/// A connection for one call, made and removed on the calling thread.
class ScopedConnection
{
public:
    ScopedConnection(const QString &path, int busyTimeoutMs)
        : m_name(QStringLiteral("pricelume-store-%1").arg(s_next.fetch_add(1)))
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

/// A null QString binds as SQL NULL; a key's empty text is still a text.
QString keyText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool isJsonArray(const QByteArray &utf8)
{
    const simdjson::padded_string padded(utf8.constData(), size_t(utf8.size()));
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    return !parser.parse(padded).get(root) && root.is_array();
}

/// What follows "cache.sqlite.damaged-": the local time it was set aside, and "-2", "-3"... for a second
/// and third file within the same second.
struct SetAsideName
{
    QString stamp;
    int number = 1;

    static SetAsideName parse(const QString &rest)
    {
        const qsizetype dash = rest.indexOf(u'-', 9);
        bool ok = false;
        const int number = dash < 0 ? 1 : rest.mid(dash + 1).toInt(&ok);
        return ok ? SetAsideName { rest.left(dash), number } : SetAsideName { rest, 1 };
    }
    QString text() const { return number == 1 ? stamp : stamp + u'-' + QString::number(number); }
    bool operator<(const SetAsideName &other) const
    {
        return stamp != other.stamp ? stamp < other.stamp : number < other.number;
    }
};

bool renameFile(const QString &from, const QString &to)
{
    // A plain rename: QFile::rename would fall back to copying a file it can't move.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

ChartStore::ChartStore(const QString &folder, int busyTimeoutMs)
    : m_path(QDir(folder).filePath(QStringLiteral("cache.sqlite")))
    , m_busyTimeoutMs(busyTimeoutMs)
{ }

std::optional<StoredChart> ChartStore::chart(const ChartQueryKey &key) const
{
    const std::optional<Row> row
        = readRow(QStringLiteral("SELECT fetched, reply FROM charts WHERE coin = ? AND currency = ? AND days = ?"),
            { keyText(key.coinId), keyText(key.vsCurrency), keyText(key.daysText) });
    if (!row)
        return std::nullopt;
    std::optional<ChartReply> reply = DecodeStoredReply(row->bytes);
    if (!reply)
        return std::nullopt;
    return StoredChart { std::move(*reply), row->fetched };
}

bool ChartStore::putChart(const ChartQueryKey &key, const ChartReply &reply, const QDateTime &fetched)
{
    if (!fetched.isValid())
        return false;
    const QByteArray blob = EncodeStoredReply(reply);
    if (blob.isEmpty())
        return false;
    return run(Access::Write, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return failure(query.lastError());
        if (!query.prepare(
                QStringLiteral("INSERT INTO charts (coin, currency, days, fetched, written, reply) "
                               "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(written), 0) + 1 FROM charts), ?) "
                               "ON CONFLICT (coin, currency, days) DO UPDATE SET "
                               "fetched = excluded.fetched, written = excluded.written, reply = excluded.reply")))
            return rollBack(db, query.lastError());
        query.addBindValue(keyText(key.coinId));
        query.addBindValue(keyText(key.vsCurrency));
        query.addBindValue(keyText(key.daysText));
        query.addBindValue(fetched.toMSecsSinceEpoch());
        query.addBindValue(blob);
        if (!query.exec())
            return rollBack(db, query.lastError());
        // The queries written longest ago beyond the newest MaxCharts go.
        if (!query.exec(QStringLiteral("DELETE FROM charts WHERE written <= "
                                       "(SELECT written FROM charts ORDER BY written DESC LIMIT 1 OFFSET %1)")
                            .arg(MaxCharts)))
            return rollBack(db, query.lastError());
        if (!query.exec(QStringLiteral("COMMIT")))
            return rollBack(db, query.lastError());
        return Outcome::Done;
    });
}

std::optional<StoredCatalogue> ChartStore::catalogue() const
{
    const std::optional<Row> row = readRow(QStringLiteral("SELECT fetched, text FROM catalogue WHERE id = 1"), {});
    if (!row)
        return std::nullopt;
    return StoredCatalogue { QString::fromUtf8(row->bytes), row->fetched };
}

bool ChartStore::putCatalogue(const QString &text, const QDateTime &fetched)
{
    if (!fetched.isValid())
        return false;
    const QByteArray utf8 = text.toUtf8();
    if (!isJsonArray(utf8))
        return false;
    return run(Access::Write, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO catalogue (id, fetched, text) VALUES (1, ?, ?)")))
            return failure(query.lastError());
        query.addBindValue(fetched.toMSecsSinceEpoch());
        query.addBindValue(utf8);
        return query.exec() ? Outcome::Done : failure(query.lastError());
    });
}

std::optional<ChartStore::Row> ChartStore::readRow(const QString &sql, const QVariantList &values) const
{
    Row row;
    qint64 fetchedMs = 0;
    const bool found = run(Access::Read, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            return failure(query.lastError());
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            return failure(query.lastError());
        if (!query.next())
            return query.lastError().type() == QSqlError::NoError ? Outcome::Empty : failure(query.lastError());
        fetchedMs = query.value(0).toLongLong();
        row.bytes = query.value(1).toByteArray();
        return Outcome::Done;
    });
    // A download time before 1970 or later than tomorrow was never written by us: the row is damaged.
    const qint64 latestMs = QDateTime::currentMSecsSinceEpoch() + qint64(24) * 3600 * 1000;
    if (!found || fetchedMs <= 0 || fetchedMs > latestMs)
        return std::nullopt;
    row.fetched = QDateTime::fromMSecsSinceEpoch(fetchedMs, Qt::UTC);
    return row;
}

ChartStore::Outcome ChartStore::rollBack(QSqlDatabase &db, const QSqlError &error) const
{
    const Outcome outcome = failure(error);
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return outcome;
}

bool ChartStore::remove()
{
    std::unique_lock lock(m_fileLock);
    ++m_generation;
    bool gone = true;
    for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
        const QString path = m_path + QLatin1StringView(suffix);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            gone = false;
    }
    return gone;
}

bool ChartStore::run(Access access, const Work &work) const
{
    // At most twice: once more after the file was set aside, into the new store.
    for (int round = 0; round < 2; ++round) {
        FileSeen seen;
        switch (attempt(access, work, seen)) {
        case Outcome::Done:
            return true;
        case Outcome::Empty:
        case Outcome::Unavailable:
            return false;
        case Outcome::Damaged:
            // A new store holds nothing to read.
            if (!setAside(seen) || access == Access::Read)
                return false;
            break;
        }
    }
    return false;
}

ChartStore::FileSeen ChartStore::fileSeen() const
{
    FileSeen seen { m_generation.load() };
    struct stat info = {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) == 0) {
        seen.device = quint64(info.st_dev);
        seen.inode = quint64(info.st_ino);
    }
    return seen;
}

ChartStore::Outcome ChartStore::attempt(Access access, const Work &work, FileSeen &seen) const
{
    std::shared_lock fileLock(m_fileLock);
    std::unique_lock writeLock(m_writeLock, std::defer_lock);
    if (access == Access::Write)
        writeLock.lock();
    seen = fileSeen();
    // Reading makes no file.
    if (access == Access::Read && !QFileInfo::exists(m_path))
        return Outcome::Empty;
    ScopedConnection connection(m_path, m_busyTimeoutMs);
    const Outcome prepared = prepare(connection.db(), access);
    return prepared == Outcome::Done ? work(connection.db()) : prepared;
}

ChartStore::Outcome ChartStore::prepare(QSqlDatabase &db, Access access) const
{
    if (!db.open())
        return failure(db.lastError());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The version and the number of tables in one statement, so that both come from the same state of a
    // file that another connection may be making right now.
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
        return failure(query.lastError());
    if (version == SchemaVersion)
        return query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ? Outcome::Done : failure(query.lastError());
    // Another program's file, or a later version's.
    if (version != 0 || objects != 0)
        return Outcome::Damaged;
    if (access == Access::Read)
        return Outcome::Empty;

    // A new store. Write-ahead logging lets reads go on beside a write; with it, synchronous = NORMAL
    // can lose the last write at a power cut but never damages the file.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
        || !query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) || !query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(query.lastError());
    // Another connection may have made it meanwhile.
    if (!readVersion())
        return rollBack(db, query.lastError());
    if (version == 0 && objects == 0) {
        for (const char *sql : CreateSchema) {
            if (!query.exec(QString::fromLatin1(sql)))
                return rollBack(db, query.lastError());
        }
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)))
            return rollBack(db, query.lastError());
    } else if (version != SchemaVersion) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return Outcome::Damaged;
    }
    return query.exec(QStringLiteral("COMMIT")) ? Outcome::Done : rollBack(db, query.lastError());
}

ChartStore::Outcome ChartStore::failure(const QSqlError &error) const
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok)
        return Outcome::Unavailable; // Qt's own failure, such as a driver that isn't there
    switch (code) {
    case SqliteError: // our statements are fixed: the tables are not what we made
    case SqliteCorrupt:
    case SqliteNotADatabase:
    case SqliteSchema:
        return Outcome::Damaged;
    case SqliteBusy: // another program (a backup, an open shell) held its lock past the busy time-out
    case SqliteLocked:
        return Outcome::Unavailable; // busy, not damaged: nothing is stored or read this time
    case SqliteCantOpen:
    case SqlitePerm:
    case SqliteReadOnly:
    case SqliteAuth: {
        // The file itself can't be used: set it aside. Otherwise the folder or the system is at fault
        // (a read-only folder, no file handles left), and the file is left alone.
        const QFileInfo info(m_path);
        return info.exists() && (!info.isFile() || !info.isReadable() || !info.isWritable()) ? Outcome::Damaged
                                                                                             : Outcome::Unavailable;
    }
    default:
        return Outcome::Unavailable; // a full disk, an I/O error, no memory
    }
}

bool ChartStore::setAside(const FileSeen &seen) const
{
    std::unique_lock lock(m_fileLock);
    if (!QFileInfo::exists(m_path))
        return false;
    const FileSeen now = fileSeen();
    // Another call, or another program, has set the same file aside already and begun a new one.
    if (now.generation != seen.generation || now.device != seen.device || now.inode != seen.inode)
        return true;
    const QFileInfo file(m_path);
    QDir folder = file.dir();
    const QString prefix = file.fileName() + SetAsideInfix;
    // Earlier set-aside files in the order they were made: by their time, then by their number.
    QList<SetAsideName> earlier;
    for (const QString &name : folder.entryList({ prefix + u'*' }, QDir::Files | QDir::Dirs | QDir::System)) {
        if (!name.endsWith(u"-wal") && !name.endsWith(u"-journal"))
            earlier.append(SetAsideName::parse(name.mid(prefix.size())));
    }
    std::sort(earlier.begin(), earlier.end());

    SetAsideName next { QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), 1 };
    for (const SetAsideName &name : earlier) {
        if (name.stamp == next.stamp)
            next.number = std::max(next.number, name.number + 1);
    }
    const QString target = folder.filePath(prefix + next.text());
    if (!renameFile(m_path, target))
        return false;
    // The journals belong to the file they were written for; the shared-memory index is rebuilt.
    for (const char *suffix : { "-wal", "-journal" }) {
        const QString path = m_path + QLatin1StringView(suffix);
        if (QFileInfo::exists(path) && !renameFile(path, target + QLatin1StringView(suffix)))
            QFile::remove(path);
    }
    QFile::remove(m_path + QStringLiteral("-shm"));
    ++m_generation;

    // Only the newest few are kept.
    earlier.append(next);
    for (qsizetype i = 0; i + KeptSetAside < earlier.size(); ++i) {
        for (const char *suffix : { "", "-wal", "-journal" })
            folder.remove(prefix + earlier[i].text() + QLatin1StringView(suffix));
    }
    return true;
}
