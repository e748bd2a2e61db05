// Repainting the price chart at 712 x 355 (ours beside a Qt Charts line chart with the same points) at scale 1 and at
// device pixel ratio 2, a crosshair move over the kept picture, the reading aids drawn on top, and one hit
// test at 100,000 points. A full repaint draws everything (the chart keeps no layer for it); a crosshair move is what
// the window costs while the pointer moves. Qt's raster engine hands large fills to its own threads, so these count
// the CPU time of the whole process. Candles: bucketing 100,000 points, and the chart drawn as candles beside the
// line at 100,000 points.
#include "chart/candles.h"
#include "chart/logaxis.h"
#include "chart/readingaids.h"
#include "chart/timeaxis.h"
#include "chart/view/chartoverlay.h"
#include "chart/view/chartview.h"
#include "core/localeformats.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

namespace {

constexpr int kWidth = 712;
constexpr int kHeight = 355;

// A price walk on a five-minute grid, like a long market-chart reply
void makePoints(int n, std::vector<double> &xs, std::vector<double> &ys)
{
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0.0, 0.002);
    double price = 37000;
    xs.resize(size_t(n));
    ys.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        price *= 1.0 + step(rng);
        xs[size_t(i)] = 1.7e12 + i * 300000.0;
        ys[size_t(i)] = std::round(price * 100) / 100;
    }
}

void setUpPriceChart(ChartView &chart, bool view3D)
{
    chart.resize(kWidth, kHeight);
    chart.setTitle(QStringLiteral("Bitcoin (BTC) 37,261.55 USD"));
    chart.setMarginsPercent(2, 1);
    chart.setBackgroundGradient(true, QColor(50, 50, 50), QColor(30, 30, 30), Qt::black);
    chart.setAxisLabelColor(Qt::white);
    chart.setLineGradient(Qt::white, QColor(0, 255, 0));
    chart.setView3D(view3D);
    chart.show();
    QApplication::processEvents();
}

// A picture of the chart's size at a device pixel ratio: the widget draws into it as into a window on such a screen.
QImage target(int ratio)
{
    QImage image(kWidth * ratio, kHeight * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

void repaint(benchmark::State &state, bool view3D, bool markers = true, int ratio = 1, bool candles = false)
{
    std::vector<double> xs, ys;
    makePoints(int(state.range(0)), xs, ys);
    ChartView chart;
    setUpPriceChart(chart, view3D);
    chart.setLayerKept(false);
    chart.setPointsVisible(markers);
    chart.setPoints(xs, ys);
    if (candles)
        chart.setCandles(BuildCandles(xs, ys, CandleBucketFor(xs.back() - xs.front())));
    QImage image = target(ratio);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

constexpr int kRatios[] = { 1, 2 };
constexpr const char *kPointCounts[] = { "365", "5000", "100000" };

void BM_ChartViewRepaint(benchmark::State &state)
{
    repaint(state, false, true, int(state.range(1)));
}
BENCHMARK(BM_ChartViewRepaint)
    ->MeasureProcessCPUTime()
    ->ArgNames({ "points", "ratio" })
    ->ArgsProduct({ { 365, 5000, 100000 }, { 1, 2 } })
    ->Unit(benchmark::kMillisecond);

void BM_BuildCandles(benchmark::State &state)
{
    std::vector<double> xs, ys;
    makePoints(int(state.range(0)), xs, ys);
    const double bucket = CandleBucketFor(xs.back() - xs.front());
    for (auto _ : state) {
        std::vector<Candle> candles = BuildCandles(xs, ys, bucket);
        benchmark::DoNotOptimize(candles.data());
    }
}
BENCHMARK(BM_BuildCandles)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same chart drawn as candles (with markers on, as the line's row): the line's cost is the goal
void BM_ChartViewRepaintCandles(benchmark::State &state)
{
    repaint(state, false, true, int(state.range(1)), true);
}
BENCHMARK(BM_ChartViewRepaintCandles)
    ->MeasureProcessCPUTime()
    ->ArgNames({ "points", "ratio" })
    ->ArgsProduct({ { 100000 }, { 1, 2 } })
    ->Unit(benchmark::kMillisecond);

// The same without markers: what drawing them costs
void BM_ChartViewRepaintNoMarkers(benchmark::State &state)
{
    repaint(state, false, false);
}
BENCHMARK(BM_ChartViewRepaintNoMarkers)->Arg(365)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The price chart at 100,000 points (or as many as asked) and what its overlays need, laid out once as the chart
// keeps them until its view changes: the time axis's ticks, the log axis's ticks and labels, a hovered point.
struct OverlayScene
{
    std::vector<double> xs, ys;
    ChartView chart;
    QRect plot;
    ChartOverlayLook look;
    TimeAxis timeAxis;
    std::vector<AxisTick> logTicks;
    QRect band;
    QPointF hovered;

    explicit OverlayScene(int points)
    {
        makePoints(points, xs, ys);
        setUpPriceChart(chart, false);
        chart.setLayerKept(false);
        chart.setPoints(xs, ys);
        plot = chart.plotRect();
        look = DarkOverlayLook(chart.font());
        const QFontMetricsF fm(look.font);
        timeAxis = LayOutTimeAxis(
            xs.front(), xs.back(), plot.width() - 1, [&](const QString &text) { return fm.horizontalAdvance(text); },
            LocaleFormats::enUS());
        const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
        logTicks = LogAxisTicks(LogAxis(*lo, *hi, plot.bottom(), plot.top()), 2 * fm.height());
        band = QRect(3, 0, plot.left() - 6, 0);
        hovered = chart.pointPosition(points / 2);
    }
    void paintAxes(QPainter &p) const
    {
        PaintValueAxis(p, plot, QPoint(), logTicks, band, look.font, look);
        PaintTimeAxis(p, plot, timeAxis.ticks, look);
    }
};

// The plain repaint (BM_ChartViewRepaint at ratio 1) with the reading aids on, as the window draws them: the
// crosshair (ring and guide) on a point (range(1) = 0), and also the time axis with its caption and the log scale's
// labels (1). A full repaint, the chart keeping no layer: the window keeps the axes in its backdrop, which is redrawn
// only when the view changes, so a frame while the pointer moves costs less than the second; the second is the upper
// bound of a frame that also redraws the axes.
void BM_ChartViewRepaintOverlays(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::vector<double> xs, ys;
    makePoints(n, xs, ys);
    ChartView chart;
    setUpPriceChart(chart, false);
    chart.setLayerKept(false);
    chart.setOverlayLook(DarkOverlayLook(chart.font()));
    if (state.range(1) == 1) {
        chart.setTimeAxis(TimeTicksIn(LocaleFormats::enUS()));
        chart.setTimeAxisCaption(QStringLiteral("UTC"));
        chart.setValueScale(LogScaleMaker());
    }
    chart.setPoints(xs, ys);
    chart.setCrosshair(QPointF(xs[size_t(n / 2)], ys[size_t(n / 2)]), true);
    QImage image = target(1);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartViewRepaintOverlays)
    ->MeasureProcessCPUTime()
    ->ArgNames({ "points", "axes" })
    ->ArgsProduct({ { 5000, 100000 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

// The crosshair (0) and the two axes (1) alone on the price chart's image, without the repaint under them
void BM_OverlayAlone(benchmark::State &state)
{
    OverlayScene scene(100000);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    scene.chart.render(&image);
    for (auto _ : state) {
        QPainter p(&image);
        if (state.range(0) == 0)
            PaintCrosshair(p, scene.plot, scene.hovered, true, scene.look);
        else
            scene.paintAxes(p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OverlayAlone)->ArgName("crosshair0_axes1")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// A crosshair move: the chart as the window wires it (crosshair with its ring, time axis, log scale, an alert line)
// with the hovered point moving every frame, over the picture it keeps; as in the window, only the parts the
// crosshair left and reached are repainted.
void BM_CrosshairMove(benchmark::State &state)
{
    std::vector<double> xs, ys;
    const int n = int(state.range(0));
    makePoints(n, xs, ys);
    ChartView chart;
    setUpPriceChart(chart, state.range(1) == 1);
    chart.setOverlayLook(DarkOverlayLook(chart.font()));
    chart.setTimeAxis(TimeTicksIn(LocaleFormats::enUS()));
    chart.setValueScale(LogScaleMaker());
    chart.setPoints(xs, ys);
    chart.setAlertLines({ { ys[size_t(n / 3)], QStringLiteral("Alert") } });
    QImage image = target(int(state.range(2)));
    chart.render(&image);
    int hovered = n / 2;
    for (auto _ : state) {
        // What the window repaints: where the crosshair was and where it goes
        hovered = (hovered + 97) % n;
        QRegion dirty(chart.crosshairArea());
        chart.setCrosshair(QPointF(xs[size_t(hovered)], ys[size_t(hovered)]), true);
        dirty |= chart.crosshairArea();
        chart.render(&image, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CrosshairMove)
    ->MeasureProcessCPUTime()
    ->ArgNames({ "points", "3d", "ratio" })
    ->ArgsProduct({ { 5000, 100000 }, { 0, 1 }, { 1, 2 } })
    ->Unit(benchmark::kMicrosecond);

void BM_ChartViewRepaint3D(benchmark::State &state)
{
    repaint(state, true);
}
BENCHMARK(BM_ChartViewRepaint3D)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A refresh: new points, then the repaint
void BM_ChartViewNewData(benchmark::State &state)
{
    std::vector<double> xs, ys;
    makePoints(int(state.range(0)), xs, ys);
    ChartView chart;
    setUpPriceChart(chart, false);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.setPoints(xs, ys);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartViewNewData)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QtChartsRepaint(benchmark::State &state)
{
    const int ratio = int(state.range(1));
    std::vector<double> xs, ys;
    makePoints(int(state.range(0)), xs, ys);
    QList<QPointF> points;
    points.reserve(qsizetype(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i)
        points.append(QPointF(xs[i], ys[i]));
    auto *series = new QLineSeries;
    series->replace(points);
    QPen pen(Qt::green, 2);
    series->setPen(pen);
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->createDefaultAxes();
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("Bitcoin (BTC) 37,261.55 USD"));
    QChartView view(chart); // takes the chart
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(kWidth, kHeight);
    view.show();
    QApplication::processEvents();
    QImage image = target(ratio);
    for (auto _ : state) {
        view.QWidget::render(&image); // the widget as painted, like ours
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QtChartsRepaint)
    ->MeasureProcessCPUTime()
    ->ArgNames({ "points", "ratio" })
    ->ArgsProduct({ { 365, 5000, 100000 }, { 1, 2 } })
    ->Unit(benchmark::kMillisecond);

void BM_ChartViewHitTest(benchmark::State &state)
{
    std::vector<double> xs, ys;
    makePoints(100000, xs, ys);
    ChartView chart;
    setUpPriceChart(chart, false);
    chart.setPoints(xs, ys);
    // Pointers along the line, near it and away from it, in every part of the plot
    std::vector<QPoint> pointers;
    for (int i = 0; i < 100000; i += 997)
        for (int dy : { 0, 2, 5, 30 })
            pointers.push_back(chart.pointPosition(i).toPoint() + QPoint(0, dy));
    size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += chart.hitTest(pointers[next]) >= 0;
        next = (next + 1) % pointers.size();
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ChartViewHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto has = [&](const std::string &name) { return reporter.seconds.count(name) > 0; };
    for (const int ratio : kRatios) {
        for (const char *n : kPointCounts) {
            const std::string args = std::string("/points:") + n + "/ratio:" + std::to_string(ratio);
            const std::string ours = "BM_ChartViewRepaint" + args, theirs = "BM_QtChartsRepaint" + args;
            if (!has(ours) || !has(theirs))
                continue;
            std::printf("full repaint at %s points, pixel ratio %d: Qt Charts takes %.1fx as long as ChartView "
                        "(CPU %.2f ms vs %.2f ms; goal >= %s)\n",
                n, ratio, reporter.seconds[theirs] / reporter.seconds[ours], reporter.seconds[theirs] * 1e3,
                reporter.seconds[ours] * 1e3, std::string(n) == "100000" ? "10x" : "2x");
        }
    }
    for (const char *n : { "5000", "100000" }) {
        const std::string plain = std::string("BM_ChartViewRepaint/points:") + n + "/ratio:1";
        for (const char *axes : { "0", "1" }) {
            const std::string overlays = std::string("BM_ChartViewRepaintOverlays/points:") + n + "/axes:" + axes;
            if (!has(plain) || !has(overlays))
                continue;
            std::printf("full repaint at %s points with the crosshair%s drawn over it: %.2fx the plain one (CPU %.2f "
                        "ms vs %.2f ms; goal <= 1.2x)\n",
                n, *axes == '1' ? ", the time axis and log labels" : "",
                reporter.seconds[overlays] / reporter.seconds[plain], reporter.seconds[overlays] * 1e3,
                reporter.seconds[plain] * 1e3);
        }
    }
    for (const char *n : { "5000", "100000" }) {
        for (const char *view3D : { "0", "1" }) {
            for (const int ratio : kRatios) {
                const std::string move
                    = std::string("BM_CrosshairMove/points:") + n + "/3d:" + view3D + "/ratio:" + std::to_string(ratio);
                if (!has(move))
                    continue;
                std::printf("crosshair move at %s points%s, pixel ratio %d: %.3f ms CPU (goal < 0.3 ms)\n", n,
                    *view3D == '1' ? " in 3D" : "", ratio, reporter.seconds[move] * 1e3);
            }
        }
    }
    if (has("BM_BuildCandles/100000"))
        std::printf("bucketing 100000 points into candles: %.3f ms CPU (goal < 2 ms)\n",
            reporter.seconds["BM_BuildCandles/100000"] * 1e3);
    for (const int ratio : kRatios) {
        const std::string args = "/points:100000/ratio:" + std::to_string(ratio);
        const std::string line = "BM_ChartViewRepaint" + args, candles = "BM_ChartViewRepaintCandles" + args;
        if (!has(line) || !has(candles))
            continue;
        std::printf("repaint at 100000 points as candles, pixel ratio %d: %.2fx the line repaint (CPU %.2f ms vs "
                    "%.2f ms; goal <= 1.2x)\n",
            ratio, reporter.seconds[candles] / reporter.seconds[line], reporter.seconds[candles] * 1e3,
            reporter.seconds[line] * 1e3);
    }
    if (reporter.seconds.count("BM_ChartViewHitTest"))
        std::printf("one hit test at 100000 points: %.3f us CPU (goal < 50 us)\n",
            reporter.seconds["BM_ChartViewHitTest"] * 1e6);
    benchmark::Shutdown();
    return 0;
}
