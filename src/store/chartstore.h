#pragma once

#include "chart/chartquery.h"
#include "chart/chartreader.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>

class QSqlDatabase;
class QSqlError;

struct StoredChart
{
    ChartReply reply; ///< as ReadChartReply gave it: the same series, and through ChartTitle the same title
    QDateTime fetched; ///< when it was downloaded, in UTC
};

struct StoredCatalogue
{
    QString text; ///< the coin list reply as it was kept (CoinCatalogue::CoinListText)
    QDateTime fetched; ///< in UTC
};

/// The local store "cache.sqlite" in the data folder: the last good reply of each market-chart query
/// (the newest MaxCharts queries) and the last good coin list, each with its fetch time.
///
/// A store is only ever a help: every failure reads as "nothing stored" (nullopt, false) and nothing is
/// shown or thrown. A damaged file, one that is not ours or one that can't be opened is set aside
/// (renamed to "cache.sqlite.damaged-YYYYMMDD-HHMMSS", the newest KeptSetAside of those are kept) and a
/// new store begins. A file locked by another program for longer than the busy time-out is busy, not
/// damaged: that call reads or stores nothing and the file is left as it is. A read-only or missing
/// folder and a full disk store nothing and set nothing aside.
///
/// Threads: any thread may call any method at any time. Each call opens a connection of its own and
/// closes it before it returns (Qt SQL connections belong to the thread that made them), so none is
/// ever shared. Reads run side by side, also beside a write; writes of this object take turns. Keep one
/// store object per folder in a process; other processes (a second window, the command line) are kept
/// in step by SQLite's locks. Qt loads the SQLite driver only once a QCoreApplication exists.
class ChartStore
{
public:
    static constexpr int MaxCharts = 200;
    static constexpr int KeptSetAside = 3;

    /// Touches nothing on disk: the file is made by the first write. busyTimeoutMs is how long a call
    /// waits for another program's lock before it gives up for this time.
    explicit ChartStore(const QString &folder, int busyTimeoutMs = 1000);
    ChartStore(const ChartStore &) = delete;
    ChartStore &operator=(const ChartStore &) = delete;

    /// folder + "cache.sqlite"
    QString filePath() const { return m_path; }

    /// The stored reply of the query, or nullopt (also for a stored download time that can't be: before
    /// 1970 or later than a day from now).
    std::optional<StoredChart> chart(const ChartQueryKey &key) const;
    /// Keeps reply as the query's last good reply, replacing the one before, in one transaction; then
    /// drops the oldest written queries beyond MaxCharts. Stores nothing and answers false for a reply
    /// that IsStorableReply() refuses, an invalid time, or when the store can't be written.
    bool putChart(const ChartQueryKey &key, const ChartReply &reply, const QDateTime &fetched);

    /// The stored coin list, or nullopt.
    std::optional<StoredCatalogue> catalogue() const;
    /// Keeps the coin list text, replacing the one before. Stores nothing and answers false unless the
    /// text is a well-formed JSON array (so no error reply is ever kept), for an invalid time, or when
    /// the store can't be written. Whether every coin reads is for the caller to check first.
    bool putCatalogue(const QString &text, const QDateTime &fetched);

    /// Deletes the store's file with its journal files (Reset to Defaults). False when one remains.
    bool remove();

private:
    enum class Access { Read, Write };
    enum class Outcome { Done, Empty, Damaged, Unavailable };
    using Work = std::function<Outcome(QSqlDatabase &db)>;
    /// The file a call worked on: which of this object's files (counted by m_generation), and which
    /// file on disk (another program may have put a new one in its place).
    struct FileSeen
    {
        quint64 generation = 0;
        quint64 device = 0;
        quint64 inode = 0;
    };
    struct Row
    {
        QDateTime fetched;
        QByteArray bytes;
    };

    /// Runs work on a connection of its own; a damaged or locked file is set aside, and a write is then
    /// made once more into a new store. True when work answered Done.
    bool run(Access access, const Work &work) const;
    Outcome attempt(Access access, const Work &work, FileSeen &seen) const;
    Outcome prepare(QSqlDatabase &db, Access access) const;
    Outcome failure(const QSqlError &error) const;
    Outcome rollBack(QSqlDatabase &db, const QSqlError &error) const;
    /// The time and the bytes of the one row that sql (with values bound) selects.
    std::optional<Row> readRow(const QString &sql, const QVariantList &values) const;
    FileSeen fileSeen() const;
    bool setAside(const FileSeen &seen) const;

    QString m_path;
    int m_busyTimeoutMs;
    // Shared by every call; taken alone to set the file aside or remove it.
    mutable std::shared_mutex m_fileLock;
    mutable std::mutex m_writeLock;
    // Counts the files set aside or removed, so that two calls that found the same damage set aside one file.
    mutable std::atomic<quint64> m_generation { 0 };
};
