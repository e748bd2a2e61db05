// The axis layouts that run at every repaint of the price chart: the time axis for a table of ranges, measured in
// the chart's own label font, and the log axis's ticks and its mapping of 100,000 prices.
#include "chart/logaxis.h"
#include "chart/timeaxis.h"
#include "core/localeformats.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPlotWidth = 700;
constexpr double kPlotHeight = 330;
constexpr double kStart = 1.7e12;
constexpr double kDay = 86400000.0;

// The time axis over `days` days in the label font (range(0) is the number of days, range(1) 1 for de_DE).
void BM_TimeAxis(benchmark::State &state)
{
    const QFontMetricsF metrics(QApplication::font());
    const TextWidth width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const LocaleFormats locale = state.range(1) ? LocaleFormats::deDE() : LocaleFormats::enUS();
    const double to = kStart + double(state.range(0)) * kDay;
    size_t ticks = 0;
    for (auto _ : state) {
        const TimeAxis axis = LayOutTimeAxis(kStart, to, kPlotWidth, width, locale);
        ticks = axis.ticks.size();
        benchmark::DoNotOptimize(axis.ticks.data());
    }
    state.counters["ticks"] = double(ticks);
}
BENCHMARK(BM_TimeAxis)
    ->Args({ 1, 0 })
    ->Args({ 7, 0 })
    ->Args({ 30, 0 })
    ->Args({ 365, 0 })
    ->Args({ 3650, 0 })
    ->Args({ 1, 1 })
    ->Args({ 365, 1 })
    ->Unit(benchmark::kMicrosecond);

// The time axis with a width function that costs nothing: what the layout itself costs.
void BM_TimeAxisLayoutOnly(benchmark::State &state)
{
    const TextWidth width = [](const QString &text) { return 7.0 * double(text.size()); };
    const LocaleFormats locale = LocaleFormats::enUS();
    const double to = kStart + double(state.range(0)) * kDay;
    for (auto _ : state) {
        const TimeAxis axis = LayOutTimeAxis(kStart, to, kPlotWidth, width, locale);
        benchmark::DoNotOptimize(axis.ticks.data());
    }
}
BENCHMARK(BM_TimeAxisLayoutOnly)->Arg(1)->Arg(365)->Unit(benchmark::kMicrosecond);

// Log ticks for a price range: a zoom (range(0) = 0), a year of bitcoin (1), a coin over six decades (2).
void BM_LogAxisTicks(benchmark::State &state)
{
    static const double ranges[][2] = { { 37000, 45000 }, { 15000, 73000 }, { 1e-6, 1 } };
    const double *r = ranges[state.range(0)];
    const LogAxis axis = AutoLogAxis({ r[0], r[1] }, kPlotHeight, 0, 5, 5);
    size_t ticks = 0;
    for (auto _ : state) {
        const std::vector<AxisTick> t = LogAxisTicks(axis, 2 * 15, u'.');
        ticks = t.size();
        benchmark::DoNotOptimize(t.data());
    }
    state.counters["ticks"] = double(ticks);
}
BENCHMARK(BM_LogAxisTicks)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

std::vector<double> pricePath(int n)
{
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0.0, 0.002);
    std::vector<double> ys(static_cast<size_t>(n));
    double price = 37000;
    for (auto &y : ys) {
        price *= 1.0 + step(rng);
        y = price;
    }
    return ys;
}

// Every point's pixel row on the log axis (what a repaint and a hit test compute), beside the linear mapping.
void BM_LogAxisPixels(benchmark::State &state)
{
    const std::vector<double> ys = pricePath(int(state.range(0)));
    const auto extent = FindPositiveExtent(ys);
    const LogAxis axis = AutoLogAxis(*extent, kPlotHeight, 0, 5, 5);
    std::vector<double> py(ys.size());
    for (auto _ : state) {
        for (size_t i = 0; i < ys.size(); ++i)
            py[i] = axis.toPixel(ys[i]);
        benchmark::DoNotOptimize(py.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ys.size()));
}
BENCHMARK(BM_LogAxisPixels)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_LinearPixels(benchmark::State &state)
{
    const std::vector<double> ys = pricePath(int(state.range(0)));
    const auto extent = FindPositiveExtent(ys);
    const double lo = extent->low, scale = kPlotHeight / (extent->high - extent->low);
    std::vector<double> py(ys.size());
    for (auto _ : state) {
        for (size_t i = 0; i < ys.size(); ++i)
            py[i] = kPlotHeight - (ys[i] - lo) * scale;
        benchmark::DoNotOptimize(py.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ys.size()));
}
BENCHMARK(BM_LinearPixels)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
