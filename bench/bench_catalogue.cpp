// Reading the coin list into the catalogue beside a bare parse of the same bytes, and one search pass.

#include "catalogue/coincatalogue.h"
#include "ratioreporter.h"
#include "support/samplereplies.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <string>

namespace {

constexpr int Coins = 20000;

const QByteArray &CoinList()
{
    static const QByteArray body = SampleReplies::coinList(Coins, 42);
    return body;
}

// What any reader pays at least: simdjson building its document from the bytes. A catalogue read is a
// one-off (once per "Update List"), so the parser is made for it; the warm variant reuses one parser.
void BM_BareParse(benchmark::State &state)
{
    const QByteArray &body = CoinList();
    for (auto _ : state) {
        const simdjson::padded_string json(body.constData(), size_t(body.size()));
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(json).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_BareParseWarmParser(benchmark::State &state)
{
    const QByteArray &body = CoinList();
    const simdjson::padded_string json(body.constData(), size_t(body.size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(json).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_BareParseWarmParser)->Unit(benchmark::kMillisecond);

// The least a DOM reader does: the parse, then each element's id, name and symbol looked up, nothing kept.
void BM_BareParseAndWalk(benchmark::State &state)
{
    const QByteArray &body = CoinList();
    for (auto _ : state) {
        const simdjson::padded_string json(body.constData(), size_t(body.size()));
        simdjson::dom::parser parser;
        simdjson::dom::array array;
        if (parser.parse(json).get_array().get(array) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        size_t bytes = 0;
        for (const simdjson::dom::element element : array) {
            for (const simdjson::dom::key_value_pair field : simdjson::dom::object(element)) {
                std::string_view text;
                if (field.value.get_string().get(text) == simdjson::SUCCESS)
                    bytes += text.size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_BareParseAndWalk)->Unit(benchmark::kMillisecond);

// A catalogue read (DataYenile): the reply into MyRecords with ticks and the lowered search texts.
void BM_DataYenile(benchmark::State &state)
{
    const QByteArray &body = CoinList();
    CoinCatalogue catalogue;
    catalogue.setCoinListReply(body);
    const QStringList favorites = { "bitcoin", "ethereum", "cardano", "solana", "tether" };
    for (auto _ : state) {
        catalogue.DataYenile(favorites);
        benchmark::DoNotOptimize(catalogue.MyRecords().size());
    }
    if (catalogue.MyRecords().size() != Coins)
        state.SkipWithError("wrong record count");
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_DataYenile)->Unit(benchmark::kMillisecond);

// The whole "Update List" work after the download: decoding the bytes, reading and the full list.
void BM_DecodeReadAndList(benchmark::State &state)
{
    const QByteArray &body = CoinList();
    CoinCatalogue catalogue;
    for (auto _ : state) {
        catalogue.setCoinListReply(body);
        catalogue.DataYenile({});
        catalogue.ListYenile(QString());
        benchmark::DoNotOptimize(catalogue.ShownRecords().size());
    }
}
BENCHMARK(BM_DecodeReadAndList)->Unit(benchmark::kMillisecond);

// One ListYenile pass over the catalogue, as each keystroke in the search box runs it.
void BM_ListYenile(benchmark::State &state, const char *search)
{
    CoinCatalogue catalogue;
    catalogue.setCoinListReply(CoinList());
    catalogue.DataYenile({});
    const QString text = QString::fromUtf8(search);
    for (auto _ : state) {
        catalogue.ListYenile(text);
        benchmark::DoNotOptimize(catalogue.ShownRecords().size());
    }
    state.counters["shown"] = double(catalogue.ShownRecords().size());
}
BENCHMARK_CAPTURE(BM_ListYenile, two_letters, "Bi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListYenile, one_letter, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListYenile, rare, "xq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListYenile, cleared, "")->Unit(benchmark::kMillisecond);

// The first search after a read, the worst case of a search pass: it also makes the lowered texts that
// every later search of the same read runs over.
void BM_FirstSearchAfterRead(benchmark::State &state)
{
    CoinCatalogue catalogue;
    catalogue.setCoinListReply(CoinList());
    const QString text = QStringLiteral("a");
    for (auto _ : state) {
        state.PauseTiming();
        catalogue.DataYenile({});
        state.ResumeTiming();
        catalogue.ListYenile(text);
        benchmark::DoNotOptimize(catalogue.ShownRecords().size());
    }
}
BENCHMARK(BM_FirstSearchAfterRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the medians count (steadier on a shared machine than any one run).
    const auto seconds = [&](const std::string &name) {
        const auto median = reporter.seconds.find(name + "_median");
        if (median != reporter.seconds.end())
            return median->second;
        const auto single = reporter.seconds.find(name);
        return single != reporter.seconds.end() ? single->second : 0.0;
    };
    const double read = seconds("BM_DataYenile"), bare = seconds("BM_BareParse"),
                 warm = seconds("BM_BareParseWarmParser");
    if (read > 0 && bare > 0 && warm > 0)
        std::printf("catalogue read/bare parse = %.2fx (goal <= 1.5x); with the bare parse's parser kept warm %.2fx\n",
            read / bare, read / warm);
    for (const char *search :
        { "BM_ListYenile/two_letters", "BM_ListYenile/one_letter", "BM_ListYenile/rare", "BM_FirstSearchAfterRead" }) {
        const double pass = seconds(search);
        if (pass > 0)
            std::printf("one search pass (%s) at %d coins: %.3f ms CPU (goal < 1 ms)\n", search, Coins, pass * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
