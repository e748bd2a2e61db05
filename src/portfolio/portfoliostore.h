#pragma once

#include "transaction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QSqlDatabase;
class QSqlError;

/// The statements that bring a portfolio file from one schema version to the next.
struct PortfolioSchema
{
    /// steps[v] takes a file of version v to v + 1; steps[0] makes a new file's tables. A file of the last
    /// version, steps.size(), is read as it is.
    std::vector<QStringList> steps;

    int version() const { return int(steps.size()); }
    /// The schema this program writes.
    static PortfolioSchema current();
};

/// The portfolio's file "portfolio.sqlite" in the data folder: the user's own records, never thrown away.
///
/// The store holds the transactions in entry order, as last read, with its own edits applied. Each edit is
/// checked first (TransactionProblems(), NewHoldingProblems()) and refused with the reasons when it doesn't
/// hold; otherwise it is kept in memory and saved as one SQL transaction. A file locked by another program
/// is busy, not damaged: the edit waits, in order with any others, and is saved by the next call (an edit,
/// load() or retry()); the caller is told when it could not be saved yet.
///
/// A file it can't read as a portfolio (not SQLite, another program's database, a later schema version,
/// damaged) is never renamed, replaced or deleted: the store reports its path and why, and refuses edits
/// until a later load() finds it mended. An older schema version is brought up to date only after a copy
/// "portfolio.sqlite.bak-<version>" was written beside it (never over an earlier copy). The store has no
/// way to remove the file: Reset to Defaults leaves it alone. The file, its -wal and -shm files and the
/// copies are made readable by the user alone (0600).
///
/// Threads: one thread uses the object; each call opens a connection of its own and closes it before it
/// returns. Other programs (a second window, pricelume-cli) are kept in step by SQLite's locks. Qt loads the
/// SQLite driver only once a QCoreApplication exists.
class PortfolioStore
{
public:
    static constexpr const char *FileName = "portfolio.sqlite";

    enum class State {
        Ready, ///< read; everything is saved
        Busy, ///< another program holds the file's lock; tried again by the next call
        Unavailable, ///< the folder or the system refuses (read-only folder, full disk); tried again likewise
        Unreadable, ///< the file can't be read as a portfolio: left as it is, edits refused until mended
    };
    struct Status
    {
        State state = State::Ready;
        QString reason; ///< why it is not Ready, naming the file's path
    };

    enum class Outcome {
        Saved, ///< in the file
        Waiting, ///< kept in memory (shown by transactions()), to be saved by the next call
        Refused, ///< not made: reason says why
    };
    struct EditResult
    {
        Outcome outcome = Outcome::Refused;
        QString reason; ///< why it was refused or is waiting
        qint64 id = 0; ///< the added transaction's id (below 0 while it waits)
    };

    struct Options
    {
        int busyTimeoutMs = 1000; ///< how long a call waits for another program's lock
        PortfolioSchema schema = PortfolioSchema::current();
    };

    /// Touches nothing on disk.
    explicit PortfolioStore(const QString &folder);
    PortfolioStore(const QString &folder, Options options);
    PortfolioStore(const PortfolioStore &) = delete;
    PortfolioStore &operator=(const PortfolioStore &) = delete;
    ~PortfolioStore();

    /// folder + "portfolio.sqlite"
    QString filePath() const { return m_path; }

    /// Saves the waiting edits, then reads the file again (also to see whether it was mended). A missing
    /// file is an empty portfolio and is not made; an older schema version is brought up to date.
    Status load();
    Status status() const { return m_status; }

    /// In entry order; the waiting edits included.
    const QList<Transaction> &transactions() const { return m_transactions; }
    qsizetype waitingEdits() const { return qsizetype(m_waiting.size()); }

    /// transaction.id is ignored.
    EditResult add(const Transaction &transaction);
    /// All or nothing, as one SQL transaction (an import).
    EditResult addAll(const QList<Transaction> &transactions);
    EditResult replace(qint64 id, const Transaction &transaction);
    EditResult remove(qint64 id);
    /// Saves the waiting edits, in order.
    EditResult retry();

private:
    struct Edit
    {
        enum class Kind { Add, Replace, Remove } kind = Kind::Add;
        QList<Transaction> transactions; // Add: the new ones; Replace: the one, with its id
        qint64 id = 0; // Remove
    };
    enum class Step { Done, Busy, Unavailable, Unreadable };
    struct Fault
    {
        Step step = Step::Done;
        QString reason;
    };

    EditResult edit(Edit edit);
    /// Saves the waiting edits in order, each as one SQL transaction, up to the first that can't be.
    EditResult flush();
    Fault save(Edit &edit, QHash<qint64, qint64> &newIds);
    Fault read(QList<Transaction> &rows);
    /// Opens the file, judges its version, makes its tables (a write) or brings it up to date.
    /// *versionRead: the version it then has (0: an empty file, read as an empty portfolio).
    Fault open(QSqlDatabase &db, bool write, int *versionRead = nullptr);
    Fault migrate(QSqlDatabase &db, int from, int *versionRead);
    Fault writeCopy(QSqlDatabase &db, int version);
    Fault failure(const QSqlError &error, bool write) const;
    Fault rollBack(QSqlDatabase &db, const QSqlError &error) const;
    void setStatus(const Fault &fault);

    QString m_path;
    Options m_options;
    Status m_status;
    bool m_read = false;
    QList<Transaction> m_transactions;
    std::deque<Edit> m_waiting;
    qint64 m_nextWaitingId = -1;
    QHash<qint64, qint64> m_savedIds; // waiting id to the file's, of the last flush()
};
