// Reading a 100,000-point market-chart reply, beside a bare simdjson parse of the same bytes.
#include "chart/chartreader.h"
#include "chart/formatprice.h"
#include "core/localeformats.h"
#include "ratioreporter.h"
#include "support/samplereplies.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 100000;

// Builds the reply on the first call and hands out the same bytes afterwards. Callers fetch it
// before their timed loops, so generating the text is not measured.
const QByteArray &sampleReply()
{
    static const QByteArray reply = SampleReplies::marketChart(kPoints, 3650, 43012.52, 7, 1700000000000);
    return reply;
}

// The window's route: one reader kept from reply to reply.
void BM_ReadChartReply(benchmark::State &state)
{
    const QByteArray &reply = sampleReply();
    ChartReader reader;
    size_t points = 0;
    for (auto _ : state) {
        const ChartReply r = reader.read(reply);
        points = r.priceX.size() + r.capX.size() + r.volumeX.size();
        benchmark::DoNotOptimize(r.priceY.data());
    }
    // Each of the three series must give kPoints entries, 300,000 together; this checks the count
    // left by the last iteration.
    if (points != 3 * kPoints)
        state.SkipWithError("the reader did not read every point");
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}

// The floor: simdjson's On Demand front end over a padded copy made once, a parser kept between runs, and
// every number of the three arrays the reader keeps read as a double.
double bareParse(simdjson::ondemand::parser &parser, const simdjson::padded_string &padded)
{
    // On Demand decodes a number only when it is converted to double, so the sum forces every
    // value to be parsed and gives the caller a result to keep alive. The unordered lookup finds
    // the three keys wherever they stand in the object.
    double sum = 0;
    simdjson::ondemand::document doc = parser.iterate(padded);
    simdjson::ondemand::object top = doc.get_object();
    for (const char *key : { "prices", "market_caps", "total_volumes" }) {
        for (simdjson::ondemand::array point : top.find_field_unordered(key).get_array()) {
            for (double v : point)
                sum += v;
        }
    }
    return sum;
}

void BM_BareSimdjson(benchmark::State &state)
{
    const QByteArray &reply = sampleReply();
    // simdjson reads in blocks that may run past the end of the text, so it needs the extra bytes
    // a padded_string provides. The copy is made outside the loop and is not part of the floor.
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    simdjson::ondemand::parser parser;
    for (auto _ : state)
        benchmark::DoNotOptimize(bareParse(parser, padded));
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}

// CPU time used by the calling thread alone, in seconds. Time spent waiting while other processes
// run is not counted; only differences between two calls mean anything.
double threadSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

/// The bare parse, writing the three series into six fresh vectors as the reader must.
size_t bareParseWithOutput(simdjson::ondemand::parser &parser, const simdjson::padded_string &padded)
{
    std::vector<double> out[6];
    // Reserves one slot per 80 bytes of text plus 16, so an 8,000,000-byte reply gives 100,016
    // slots per vector. A low estimate costs only regrowth, since push_back still extends the
    // vector.
    for (auto &v : out)
        v.reserve(padded.size() / 80 + 16);
    simdjson::ondemand::document doc = parser.iterate(padded);
    simdjson::ondemand::object top = doc.get_object();
    // Index of the current series' first vector: 0, 2, then 4. Within a point, i & 1 picks the
    // first number for the even vector and the second for the odd one, so a volume value lands in
    // out[5].
    int series = 0;
    for (const char *key : { "prices", "market_caps", "total_volumes" }) {
        for (simdjson::ondemand::array point : top.find_field_unordered(key).get_array()) {
            int i = 0;
            for (double v : point)
                out[series + (i++ & 1)].push_back(v);
        }
        series += 2;
    }
    return out[0].size() + out[3].size() + out[5].size();
}

// The two ratios are medians of per-round quotients, so they can differ slightly from the quotient
// of the median times beside them.
struct Ratios
{
    double toBare;
    double toBareWithOutput;
    double readerMs, bareMs, bareWithOutputMs; ///< the rounds' medians
};

// Takes a copy because sorting reorders it. The vector must not be empty; with an even count the
// upper of the two middle values is returned, so 40 values give index 20, the 21st smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The reader's time over the bare parse's, measured in alternating rounds so that a busy machine slows all
/// alike; the medians of the rounds' ratios. The reader's result is freed inside its timing.
Ratios pairedRatios(int rounds)
{
    // Needs at least two rounds, because the first is discarded and median cannot take an empty
    // vector. Reader, parser and padded text are shared by all rounds, so their set-up stays out
    // of the times.
    const QByteArray &reply = sampleReply();
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    simdjson::ondemand::parser parser;
    ChartReader reader;
    std::vector<double> toBare, toOutput, readerMs, bareMs, outputMs;
    for (int i = 0; i < rounds; ++i) {
        // The inner block ends the reply's life before t1 is taken, which puts freeing its vectors
        // inside the reader's time, just as bareParseWithOutput frees its own before returning.
        const double t0 = threadSeconds();
        {
            const ChartReply r = reader.read(reply);
            benchmark::DoNotOptimize(r.priceY.data());
        }
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(bareParse(parser, padded));
        const double t2 = threadSeconds();
        benchmark::DoNotOptimize(bareParseWithOutput(parser, padded));
        const double t3 = threadSeconds();
        if (i > 0) { // the first round warms everything up
            toBare.push_back((t1 - t0) / (t2 - t1));
            toOutput.push_back((t1 - t0) / (t3 - t2));
            readerMs.push_back((t1 - t0) * 1e3);
            bareMs.push_back((t2 - t1) * 1e3);
            outputMs.push_back((t3 - t2) * 1e3);
        }
    }
    // Filled by position, so the order must follow the fields of Ratios.
    return { median(toBare), median(toOutput), median(readerMs), median(bareMs), median(outputMs) };
}

// Draws the exponent evenly from -7 to 5, so prices run from 0.0000001 to 100,000 with each decade
// equally likely. The fixed seed gives both rounding benchmarks identical input.
std::vector<double> samplePrices()
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> exponent(-7, 5);
    std::vector<double> v(kPoints);
    for (double &x : v)
        x = std::pow(10.0, exponent(rng));
    return v;
}

void BM_RoundedPrice(benchmark::State &state)
{
    const std::vector<double> prices = samplePrices();
    for (auto _ : state) {
        double sum = 0;
        for (double p : prices)
            sum += RoundedPrice(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

// Mirrors BM_RoundedPrice in input and loop, so the two times differ only by the rounding function
// called.
void BM_RoundedPriceReference(benchmark::State &state)
{
    const std::vector<double> prices = samplePrices();
    for (auto _ : state) {
        double sum = 0;
        for (double p : prices)
            sum += RoundedPriceReference(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

BENCHMARK(BM_ReadChartReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedPrice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedPriceReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("reply: %d points, %.1f MB\n", kPoints, sampleReply().size() / 1e6);
    // Runs whatever benchmarks were selected on the command line; 41 rounds leave the 40 named in
    // the output.
    const Ratios ratios = pairedRatios(41);
    std::printf("reader/bare = %.2fx (median of 40 alternating rounds, thread CPU time)\n", ratios.toBare);
    std::printf("reader/(bare + writing six result vectors) = %.2fx\n", ratios.toBareWithOutput);
    std::printf("medians: reader %.2f ms, bare %.2f ms, bare + writing %.2f ms\n", ratios.readerMs, ratios.bareMs,
        ratios.bareWithOutputMs);
    // A benchmark left out by a filter has no time here and reads as zero, so the check below
    // drops the line instead of dividing by it.
    const double fast = reporter.seconds["BM_RoundedPrice"];
    const double slow = reporter.seconds["BM_RoundedPriceReference"];
    if (fast > 0 && slow > 0)
        std::printf("rounding reference/fast = %.2fx\n", slow / fast);
    benchmark::Shutdown();
    return 0;
}
