// Candles: bucketing 100,000 points (goal under 2 ms), and repainting the price chart as candles against
// the same chart as a line at 100,000 points (goal within 1.2x).
#include "chart/candles.h"
#include "platform/chartview.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int kWidth = 712;
constexpr int kHeight = 355;

// A price walk on a five-minute grid, like a long market-chart reply
void makePoints(int n, std::vector<double> &xs, std::vector<double> &ys)
{
    // The fixed seed gives every call the same walk, so the line and candle benchmarks draw
    // identical points.
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0.0, 0.002);
    double price = 37000;
    xs.resize(size_t(n));
    ys.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        price *= 1.0 + step(rng);
        xs[size_t(i)] = 1.7e12 + i * 300000.0;
        // Only the stored value is rounded to cents (37261.554 becomes 37261.55); price itself
        // keeps its full precision, so rounding errors don't build up along the walk.
        ys[size_t(i)] = std::round(price * 100) / 100;
    }
}

void BM_BuildCandles(benchmark::State &state)
{
    std::vector<double> xs, ys;
    makePoints(int(state.range(0)), xs, ys);
    // The span needs at least one point, since front() and back() are undefined on an empty
    // vector. Working it out here keeps it out of the timing.
    const double bucket = CandleBucketFor(xs.back() - xs.front());
    for (auto _ : state) {
        // The vector is created and destroyed in each pass, so allocating and freeing it count
        // towards the measured time.
        std::vector<Candle> candles = BuildCandles(xs, ys, bucket);
        benchmark::DoNotOptimize(candles.data());
    }
}
BENCHMARK(BM_BuildCandles)->Arg(100000)->Unit(benchmark::kMillisecond);

void repaint(benchmark::State &state, bool candles)
{
    std::vector<double> xs, ys;
    makePoints(int(state.range(0)), xs, ys);
    ChartView chart;
    chart.resize(kWidth, kHeight);
    chart.setTitle(QStringLiteral("Bitcoin (BTC) 37,261.55 USD"));
    chart.setMarginsPercent(2, 1);
    chart.setBackgroundGradient(true, QColor(50, 50, 50), QColor(30, 30, 30), Qt::black);
    chart.setAxisLabelColor(Qt::white);
    chart.setLineGradient(Qt::white, QColor(0, 255, 0));
    chart.setPoints(xs, ys);
    // Candles are built once, before the timed loop, so the repaint figure leaves out the
    // bucketing that BM_BuildCandles measures.
    if (candles)
        chart.setCandles(BuildCandles(xs, ys, CandleBucketFor(xs.back() - xs.front())));
    chart.show();
    // Handles the events that show() queued, so that they don't fall into the first timed render.
    QApplication::processEvents();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RepaintLine(benchmark::State &state)
{
    repaint(state, false);
}
BENCHMARK(BM_RepaintLine)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RepaintCandles(benchmark::State &state)
{
    repaint(state, true);
}
BENCHMARK(BM_RepaintCandles)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, because the platform plugin is chosen there;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A --benchmark_filter run may leave this name out, so it is looked up before its time is
    // read.
    if (reporter.seconds.count("BM_BuildCandles/100000"))
        std::printf("bucketing 100000 points into candles: %.3f ms CPU (goal < 2 ms)\n",
            reporter.seconds["BM_BuildCandles/100000"] * 1e3);
    const std::string line = "BM_RepaintLine/100000", candles = "BM_RepaintCandles/100000";
    // The ratio needs both runs: 0.0024 s for candles over 0.0020 s for the line prints 1.20x.
    if (reporter.seconds.count(line) && reporter.seconds.count(candles))
        std::printf("repaint at 100000 points as candles: %.2fx the line repaint (CPU %.2f ms vs %.2f ms; goal <= 1.2x)\n",
            reporter.seconds[candles] / reporter.seconds[line], reporter.seconds[candles] * 1e3,
            reporter.seconds[line] * 1e3);
    benchmark::Shutdown();
    return 0;
}
