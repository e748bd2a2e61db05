// The local store with a 100,000-point reply (and a year of hourly points): writing it after a download,
// and reading it back at start-up, beside keeping the reply's raw text instead (which start-up would then
// have to read again). The store lives in a temporary folder on the same disk as the data folder.

#include "store/chartstore.h"
#include "store/storedreply.h"
#include "support/samplereplies.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

const QDateTime FetchedAt = QDateTime(QDate(2024, 3, 9), QTime(14, 5), Qt::UTC);
// Used for both reply sizes, even the 365-day one. They do not collide, because each benchmark run
// opens a store in its own temporary folder.
const ChartQueryKey Key { QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("3650") };

// Makes each size once and keeps it. Map nodes do not move when others are added, so returned
// references stay valid. 100,000 points span 3650 days; 8761 span 365, which is hourly: 365 x 24 +
// 1.
const QByteArray &replyText(int points)
{
    static std::map<int, QByteArray> texts;
    auto it = texts.find(points);
    if (it == texts.end())
        it = texts
                 .emplace(
                     points, SampleReplies::marketChart(points, points > 9000 ? 3650 : 365, 43012.52, 5, 1700000000000))
                 .first;
    return it->second;
}

// Parses each size once, so the benchmarks start from a ready reply and the parse stays out of
// their loops.
const ChartReply &reply(int points)
{
    static std::map<int, ChartReply> replies;
    auto it = replies.find(points);
    if (it == replies.end())
        it = replies.emplace(points, ReadChartReply(replyText(points))).first;
    return it->second;
}

void BM_StoreWrite(benchmark::State &state)
{
    const ChartReply &r = reply(int(state.range(0)));
    // Declared before the store so that the folder is removed only after the store is destroyed.
    QTemporaryDir dir;
    ChartStore store(dir.path());
    for (auto _ : state) {
        if (!store.putChart(Key, r, FetchedAt))
            state.SkipWithError("the store refused the reply");
    }
}
BENCHMARK(BM_StoreWrite)->Arg(100000)->Arg(8761)->Unit(benchmark::kMillisecond);

// Start-up: open the store, find the query, and have the reply as ReadChartReply gives it.
void BM_StoreRead(benchmark::State &state)
{
    const ChartReply &r = reply(int(state.range(0)));
    QTemporaryDir dir;
    ChartStore store(dir.path());
    // Written once before the loop, so only the reading is timed; the point count is compared on
    // each pass to catch a missing or short result.
    if (!store.putChart(Key, r, FetchedAt))
        state.SkipWithError("the store refused the reply");
    for (auto _ : state) {
        const std::optional<StoredChart> stored = store.chart(Key);
        if (!stored || stored->reply.priceX.size() != r.priceX.size())
            state.SkipWithError("the stored reply is not there");
        benchmark::DoNotOptimize(stored->reply.priceY.data());
    }
}
BENCHMARK(BM_StoreRead)->Arg(100000)->Arg(8761)->Unit(benchmark::kMillisecond);

// Encoding alone, with no database involved, which shows how much of a write is spent on the
// conversion.
void BM_Encode(benchmark::State &state)
{
    const ChartReply &r = reply(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeStoredReply(r).size());
}
BENCHMARK(BM_Encode)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State &state)
{
    // Encoded ahead of the loop, so only the decoding is timed.
    const QByteArray bytes = EncodeStoredReply(reply(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeStoredReply(bytes)->priceX.data());
}
BENCHMARK(BM_Decode)->Arg(100000)->Unit(benchmark::kMillisecond);

/// The other way to keep a reply: its text as downloaded, in a table of the same kind, written and read
/// through a connection per call as the store does.
class RawTextStore
{
public:
    explicit RawTextStore(const QString &path)
        : m_path(path)
    {
        // WAL mode is recorded in the database file, so setting it once serves every later
        // connection. CREATE TABLE fails if the table exists, so the path must name a new file.
        run([](QSqlDatabase &db) {
            QSqlQuery query(db);
            return query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
                && query.exec(QStringLiteral("CREATE TABLE texts (key TEXT PRIMARY KEY, fetched INTEGER, text BLOB)"));
        });
    }
    bool put(const QByteArray &text)
    {
        return run([&](QSqlDatabase &db) {
            QSqlQuery query(db);
            // Unlike the journal mode, this setting belongs to the connection, and run opens a new
            // one for each call, so it has to be repeated here.
            query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            // The key is fixed, so each put replaces the one row and the table does not grow with
            // the iterations.
            query.prepare(QStringLiteral("INSERT OR REPLACE INTO texts VALUES ('k', 1, ?)"));
            query.addBindValue(text);
            return query.exec();
        });
    }
    // Returns an empty array when the database cannot be opened or holds no row. Forward-only mode
    // spares the query from caching rows it will not revisit.
    QByteArray get()
    {
        QByteArray text;
        run([&](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT text FROM texts WHERE key = 'k'")) || !query.next())
                return false;
            text = query.value(0).toByteArray();
            return true;
        });
        return text;
    }

private:
    // Opens a connection, passes it to work and closes it again, returning false if opening or the
    // work fails; work is not called when opening fails. Calls must not nest, as they share one
    // connection name.
    template <typename Work> bool run(Work work)
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(m_path);
            ok = db.open() && work(db);
            db.close();
        }
        // Qt expects no QSqlDatabase handle or query to be alive when a connection is removed. The
        // block above ends db's life first, and the queries end inside work.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return ok;
    }

    QString m_path;
};

void BM_RawTextWrite(benchmark::State &state)
{
    const QByteArray &text = replyText(int(state.range(0)));
    QTemporaryDir dir;
    RawTextStore store(dir.filePath(QStringLiteral("raw.sqlite")));
    for (auto _ : state) {
        if (!store.put(text))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_RawTextWrite)->Arg(100000)->Unit(benchmark::kMillisecond);

// Counterpart of BM_StoreRead: each pass opens the database, fetches the text and parses it, which
// is what start-up would cost if replies were kept as text.
void BM_RawTextReadAndParse(benchmark::State &state)
{
    const QByteArray &text = replyText(int(state.range(0)));
    QTemporaryDir dir;
    RawTextStore store(dir.filePath(QStringLiteral("raw.sqlite")));
    store.put(text);
    for (auto _ : state) {
        const ChartReply r = ReadChartReply(store.get());
        if (r.priceX.size() != size_t(state.range(0)))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(r.priceY.data());
    }
}
BENCHMARK(BM_RawTextReadAndParse)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt loads the SQLite driver only with an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Prints the sizes of both forms in millions of bytes, reusing the cached replies or making
    // them now if no selected benchmark needed them.
    for (int points : { 100000, 8761 }) {
        std::printf("%d points: reply text %.2f MB, stored form %.2f MB\n", points, replyText(points).size() / 1e6,
            EncodeStoredReply(reply(points)).size() / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
