// Reading a 250-coin coins/markets reply with 7-day lines (168 points each), beside a bare simdjson On Demand
// parse of the same bytes that reads the same fields. Goal: the reader takes at most 1.5x the bare parse.
#include "markets/marketsreader.h"
#include "ratioreporter.h"
#include "support/samplereplies.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

constexpr int kCoins = 250;
constexpr double kGoal = 1.5;

const QByteArray &sampleReply()
{
    static const QByteArray reply = [] {
        QList<SampleReplies::Coin> coins;
        for (int i = 0; i < kCoins; ++i)
            coins.append(
                { QStringLiteral("coin-%1").arg(i), QStringLiteral("c%1").arg(i), QStringLiteral("Coin %1").arg(i) });
        SampleReplies::MarketsRequest request;
        request.vsCurrency = QStringLiteral("usd");
        request.perPage = kCoins;
        request.sparkline = true;
        request.windows = QStringList { "1h", "24h", "7d" };
        return SampleReplies::marketsReply(coins, request, 1705320000000);
    }();
    return reply;
}

// The window's route: one reader kept from reply to reply.
void BM_ReadMarketsReply(benchmark::State &state)
{
    const QByteArray &reply = sampleReply();
    MarketsReader reader;
    size_t points = 0;
    for (auto _ : state) {
        const MarketsReply r = reader.read(reply);
        points = 0;
        for (const MarketRow &row : r.rows)
            points += row.sparkline.size();
        benchmark::DoNotOptimize(r.rows.data());
    }
    if (points != size_t(kCoins) * 168)
        state.SkipWithError("the reader did not read every point");
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}

enum class Kind { Skip, Text, Number, Sparkline };

// The reader's fields by name, told apart by length first as the reader does.
Kind kindOf(std::string_view key)
{
    switch (key.size()) {
    case 2:
        return key == "id" ? Kind::Text : Kind::Skip;
    case 4:
        return key == "name" ? Kind::Text : Kind::Skip;
    case 6:
        return key == "symbol" ? Kind::Text : Kind::Skip;
    case 7:
        return key == "low_24h" ? Kind::Number : Kind::Skip;
    case 8:
        return key == "high_24h" ? Kind::Number : Kind::Skip;
    case 10:
        return key == "market_cap" ? Kind::Number : Kind::Skip;
    case 12:
        return key == "total_volume" ? Kind::Number : key == "last_updated" ? Kind::Text : Kind::Skip;
    case 13:
        return key == "current_price" ? Kind::Number : Kind::Skip;
    case 15:
        return key == "market_cap_rank" ? Kind::Number : key == "sparkline_in_7d" ? Kind::Sparkline : Kind::Skip;
    case 27:
        return key == "price_change_percentage_24h" ? Kind::Number : Kind::Skip;
    case 38:
        return key == "price_change_percentage_1h_in_currency" || key == "price_change_percentage_7d_in_currency"
            ? Kind::Number
            : Kind::Skip;
    case 39:
        return key == "price_change_percentage_24h_in_currency" ? Kind::Number : Kind::Skip;
    }
    return Kind::Skip;
}

/// The floor: simdjson's On Demand front end over a padded copy made once, a parser kept between runs, every
/// field the reader takes read (texts as views, numbers as doubles, the 7-day lines' prices) and the others
/// skipped unchecked.
double bareParse(simdjson::ondemand::parser &parser, const simdjson::padded_string &padded)
{
    double sum = 0;
    size_t textBytes = 0;
    simdjson::ondemand::document doc = parser.iterate(padded);
    for (simdjson::ondemand::object row : doc.get_array()) {
        for (simdjson::ondemand::field field : row) {
            std::string_view key = field.unescaped_key();
            simdjson::ondemand::value v = field.value();
            switch (kindOf(key)) {
            case Kind::Skip:
                break;
            case Kind::Text: {
                std::string_view s;
                if (!v.get_string().get(s))
                    textBytes += s.size();
                break;
            }
            case Kind::Number: {
                double d = 0;
                if (!v.get_double().get(d))
                    sum += d;
                break;
            }
            case Kind::Sparkline:
                for (double p : v.find_field("price").get_array())
                    sum += p;
                break;
            }
        }
    }
    return sum + double(textBytes);
}

void BM_BareSimdjson(benchmark::State &state)
{
    const QByteArray &reply = sampleReply();
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    simdjson::ondemand::parser parser;
    for (auto _ : state)
        benchmark::DoNotOptimize(bareParse(parser, padded));
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}

double threadSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Ratio
{
    double toBare;
    double readerMs, bareMs; ///< the rounds' medians
};

/// The reader's time over the bare parse's, measured in alternating rounds so that a busy machine slows both
/// alike; the median of the rounds' ratios. The reader's result is freed inside its timing.
Ratio pairedRatio(int rounds)
{
    const QByteArray &reply = sampleReply();
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    simdjson::ondemand::parser parser;
    MarketsReader reader;
    std::vector<double> ratios, readerMs, bareMs;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = threadSeconds();
        {
            const MarketsReply r = reader.read(reply);
            benchmark::DoNotOptimize(r.rows.data());
        }
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(bareParse(parser, padded));
        const double t2 = threadSeconds();
        if (i > 0) { // the first round warms everything up
            ratios.push_back((t1 - t0) / (t2 - t1));
            readerMs.push_back((t1 - t0) * 1e3);
            bareMs.push_back((t2 - t1) * 1e3);
        }
    }
    return { median(ratios), median(readerMs), median(bareMs) };
}

BENCHMARK(BM_ReadMarketsReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSimdjson)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("reply: %d coins with 168-point 7-day lines, %.2f MB\n", kCoins, sampleReply().size() / 1e6);
    const Ratio ratio = pairedRatio(101);
    std::printf("reader/bare = %.2fx, goal at most %.1fx: %s (median of 100 alternating rounds, thread CPU time)\n",
        ratio.toBare, kGoal, ratio.toBare <= kGoal ? "met" : "NOT MET");
    std::printf("medians: reader %.3f ms, bare %.3f ms\n", ratio.readerMs, ratio.bareMs);
    benchmark::Shutdown();
    return 0;
}
