// The portfolio at the size its goals name: 50 coins, 10,000 transactions over a year, a year of hourly prices
// for each coin (8,761 points, the last of some coins ahead of the one before it, as CoinGecko sends them).
// Holdings with the value series, the import of 10,000 CSV rows (read and checked; and into portfolio.sqlite),
// and the memory the portfolio takes, each printed beside its goal.

#include "portfolio/holdings.h"
#include "portfolio/portfoliocsv.h"
#include "portfolio/portfoliostore.h"
#include "portfolio/valuation.h"
#include "portfolio/valueseries.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr int Coins = 50;
constexpr int Transactions = 10000;
constexpr int Hours = 8761; // a year of hourly points and the one of "now"
constexpr qint64 Start = 1704067200000; // 2024-01-01T00:00:00Z
constexpr qint64 HourMs = 3600000;

using PriceMap = std::map<QString, std::vector<PricePoint>>;

QString CoinId(int n)
{
    return QStringLiteral("coin-%1").arg(n, 2, 10, QLatin1Char('0'));
}

/// Hourly random walks; every other coin's last point comes before the one ahead of it.
const PriceMap &Prices()
{
    static const PriceMap prices = [] {
        PriceMap map;
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> step(-0.01, 0.0102);
        for (int c = 0; c < Coins; ++c) {
            std::vector<PricePoint> &points = map[CoinId(c)];
            points.reserve(Hours);
            double price = 0.01 * (c + 1) * (c + 1) * (c + 1);
            for (int h = 0; h < Hours; ++h) {
                price *= 1 + step(random);
                points.push_back({ Start + h * HourMs + (h == Hours - 1 ? 1234 : 0), price });
            }
            if (c % 2 == 0)
                std::swap(points[Hours - 1], points[Hours - 2]);
        }
        return map;
    }();
    return prices;
}

/// Buys, sells within what is held, transfers in and out, at the prices of their hour, in time order.
const QList<Transaction> &Sample()
{
    static const QList<Transaction> transactions = [] {
        const PriceMap &prices = Prices();
        std::mt19937_64 random(11);
        std::uniform_int_distribution<qint64> when(0, (Hours - 1) * HourMs - 1);
        std::uniform_int_distribution<int> coin(0, Coins - 1);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<qint64> times(Transactions);
        for (qint64 &t : times)
            t = Start + when(random) / 1000 * 1000;
        std::sort(times.begin(), times.end());
        std::vector<double> held(Coins, 0);
        QList<Transaction> list;
        list.reserve(Transactions);
        for (const qint64 time : times) {
            const int c = coin(random);
            const double price = prices.at(CoinId(c))[size_t((time - Start) / HourMs)].price;
            const double r = unit(random);
            Transaction t;
            t.timeMs = time;
            t.coin = CoinId(c);
            if (held[c] > 0 && r < 0.3) {
                t.kind = r < 0.25 ? TransactionKind::Sell : TransactionKind::TransferOut;
                t.amount = held[c] * unit(random) * 0.5;
                held[c] -= t.amount;
            } else {
                t.kind = r < 0.35 ? TransactionKind::TransferIn : TransactionKind::Buy;
                t.amount = 1000 / price * (0.1 + unit(random));
                held[c] += t.amount;
            }
            if (IsTrade(t.kind)) {
                t.price = price;
                t.currency = QStringLiteral("usd");
                if (r > 0.8)
                    t.fee = 0.5;
            }
            if (r > 0.9)
                t.note = QStringLiteral("bought on the dip, \"again\"");
            if (t.amount > 0)
                list.append(t);
        }
        return list;
    }();
    return transactions;
}

const QByteArray &SampleCsv()
{
    static const QByteArray csv = WritePortfolioCsv(Sample());
    return csv;
}

QHash<QString, double> PricesNow()
{
    QHash<QString, double> now;
    for (const auto &[coin, points] : Prices())
        now.insert(coin, points.back().price);
    return now;
}

bool Plausible(const ValueSeries &series)
{
    return series.points.size() == size_t(Hours) && series.points.back().value > 0 && series.points.back().cost;
}

void BM_Holdings(benchmark::State &state)
{
    const QList<Transaction> &transactions = Sample();
    const QHash<QString, double> now = PricesNow();
    for (auto _ : state) {
        const PortfolioValuation valuation = ValuePortfolio(ComputeHoldings(transactions, QStringLiteral("usd")), now);
        if (!valuation.totalValue || valuation.rows.size() != Coins)
            state.SkipWithError("the holdings are not what was made");
        benchmark::DoNotOptimize(valuation.totalValue);
    }
}
BENCHMARK(BM_Holdings)->Unit(benchmark::kMillisecond);

// The caller moves its downloaded series in; the copy made here for each round is not timed.
void BM_ValueSeries(benchmark::State &state)
{
    const QList<Transaction> &transactions = Sample();
    for (auto _ : state) {
        state.PauseTiming();
        PriceMap prices = Prices();
        state.ResumeTiming();
        const ValueSeries series = PortfolioValueSeries(transactions, std::move(prices), QStringLiteral("usd"));
        if (!Plausible(series))
            state.SkipWithError("the value series is not what was made");
    }
}
BENCHMARK(BM_ValueSeries)->Unit(benchmark::kMillisecond);

// What the window works out when its prices come: both of the above.
void BM_HoldingsAndValueSeries(benchmark::State &state)
{
    const QList<Transaction> &transactions = Sample();
    const QHash<QString, double> now = PricesNow();
    for (auto _ : state) {
        state.PauseTiming();
        PriceMap prices = Prices();
        state.ResumeTiming();
        const PortfolioValuation valuation = ValuePortfolio(ComputeHoldings(transactions, QStringLiteral("usd")), now);
        const ValueSeries series = PortfolioValueSeries(transactions, std::move(prices), QStringLiteral("usd"));
        if (!valuation.totalValue || !Plausible(series))
            state.SkipWithError("the results are not what was made");
    }
}
BENCHMARK(BM_HoldingsAndValueSeries)->Unit(benchmark::kMillisecond);

void BM_ImportRead(benchmark::State &state)
{
    const QByteArray &csv = SampleCsv();
    for (auto _ : state) {
        const CsvImport import = ReadPortfolioCsv(csv);
        if (import.transactions.size() != Sample().size())
            state.SkipWithError("the file did not import whole");
    }
}
BENCHMARK(BM_ImportRead)->Unit(benchmark::kMillisecond);

// The whole import into a new portfolio.sqlite: read and check, then one SQL transaction, then the store
// reads the file again as after every save.
void BM_ImportIntoStore(benchmark::State &state)
{
    const QByteArray &csv = SampleCsv();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        PortfolioStore store(dir->path());
        store.load();
        const CsvImport import = ReadPortfolioCsv(csv, store.transactions());
        if (store.addAll(import.transactions).outcome != PortfolioStore::Outcome::Saved
            || store.transactions().size() != Sample().size())
            state.SkipWithError("the import was not saved");
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportIntoStore)->Unit(benchmark::kMillisecond);

// The window's start: reading 10,000 transactions from the file.
void BM_StoreLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    if (PortfolioStore(dir.path()).addAll(Sample()).outcome != PortfolioStore::Outcome::Saved)
        state.SkipWithError("the sample was not saved");
    for (auto _ : state) {
        PortfolioStore store(dir.path());
        if (store.load().state != PortfolioStore::State::Ready || store.transactions().size() != Sample().size())
            state.SkipWithError("the portfolio was not read");
    }
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WritePortfolioCsv(Sample()).size());
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

/// Bytes the C library has handed out and not been given back (Qt's containers and strings allocate through
/// it too).
double HeapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

/// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
std::optional<double> StatusMB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key) && line.size() > qsizetype(std::strlen(key)) && line[std::strlen(key)] == ':')
            return line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

/// The peak resident size starts again from the size now (Linux 4.0 and later).
bool ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Memory
{
    double transactionsMB = 0;
    double pricesMB = 0;
    double resultsMB = 0;
    std::optional<double> peakMB;
};

/// What the portfolio adds to a process: its transactions read from the file, each held coin's year of
/// prices, and the holdings and the value series worked out from them; held, and at the peak of the work.
Memory MeasureMemory(const QString &folder)
{
    Memory memory;
    malloc_trim(0);
    const std::optional<double> residentBefore = StatusMB("VmRSS");
    const bool peakReset = ResetPeak();
    const double base = HeapMB();
    PortfolioStore store(folder);
    store.load();
    memory.transactionsMB = HeapMB() - base;
    PriceMap prices = Prices();
    memory.pricesMB = HeapMB() - base - memory.transactionsMB;
    const PortfolioValuation valuation
        = ValuePortfolio(ComputeHoldings(store.transactions(), QStringLiteral("usd")), PricesNow());
    const ValueSeries series = PortfolioValueSeries(store.transactions(), std::move(prices), QStringLiteral("usd"));
    // The moved-in prices are the series' inputs no longer: what is held now is the results.
    memory.resultsMB = HeapMB() - base - memory.transactionsMB;
    const std::optional<double> peak = StatusMB("VmHWM");
    if (peakReset && residentBefore && peak)
        memory.peakMB = *peak - *residentBefore;
    if (store.transactions().size() != Sample().size() || !valuation.totalValue || !Plausible(series))
        memory.peakMB.reset();
    return memory;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt loads the SQLite driver only with an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Memory first, in a process that has done nothing else yet.
    QTemporaryDir dir;
    if (PortfolioStore(dir.path()).addAll(Sample()).outcome != PortfolioStore::Outcome::Saved) {
        std::fprintf(stderr, "bench_portfolio: the sample portfolio could not be saved\n");
        return 1;
    }
    SampleCsv();
    const Memory memory = MeasureMemory(dir.path());

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) -> std::string {
        const auto median = reporter.seconds.find(std::string(name) + "_median");
        const auto single = reporter.seconds.find(name);
        const auto found = median != reporter.seconds.end() ? median : single;
        if (found == reporter.seconds.end())
            return "not measured";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f ms CPU", found->second * 1e3);
        return text;
    };
    std::printf("%d coins, %lld transactions, %d hourly points a coin:\n", Coins, qlonglong(Sample().size()), Hours);
    std::printf("  holdings and value series: %s (goal < 20 ms); holdings alone %s, value series alone %s\n",
        ms("BM_HoldingsAndValueSeries").c_str(), ms("BM_Holdings").c_str(), ms("BM_ValueSeries").c_str());
    std::printf("  import of %lld rows (%.2f MB): read and checked %s; into portfolio.sqlite %s (goal < 200 ms)\n",
        qlonglong(Sample().size()), SampleCsv().size() / 1e6, ms("BM_ImportRead").c_str(),
        ms("BM_ImportIntoStore").c_str());
    std::printf("  reading it from portfolio.sqlite %s; exporting it %s\n", ms("BM_StoreLoad").c_str(),
        ms("BM_Export").c_str());
    std::printf("  memory held: transactions %.1f MB, prices %.1f MB, holdings and value series %.1f MB\n",
        memory.transactionsMB, memory.pricesMB, memory.resultsMB);
    if (memory.peakMB)
        std::printf("  memory at the peak of reading and working it out: %.1f MB above the process before "
                    "(goal < 20 MB)\n",
            *memory.peakMB);
    else
        std::printf("  memory at the peak: not measured (/proc/self/clear_refs refused, or the work failed)\n");
    benchmark::Shutdown();
    return memory.peakMB ? 0 : 1;
}
