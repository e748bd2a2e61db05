// Painting the watchlist panel's 250 rows with their 7-day lines (168 points each) at device pixel ratio 2: the panel
// is as tall as its rows, so a repaint draws every row. Goal: under 8 ms (half a frame at 60 Hz). Beside it, the first
// paint after a new reply, when every row's line is drawn anew. Qt's raster engine hands large fills to its own
// threads, so both count the CPU time of the whole process.
#include "markets/marketsreader.h"
#include "markets/watchlistmodel.h"
#include "markets/watchlistpanel.h"
#include "ratioreporter.h"
#include "support/samplereplies.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kCoins = 250;
constexpr int kRatio = 2;
constexpr double kGoalMs = 8;

const std::vector<WatchlistLine> &sampleLines()
{
    static const std::vector<WatchlistLine> lines = [] {
        // Real coins' names and symbols, from the demo's catalogue.
        const QList<SampleReplies::Coin> all = SampleReplies::demoCoinRecords();
        QList<SampleReplies::Coin> coins = SampleReplies::defaultFavorites();
        for (qsizetype i = 0; coins.size() < kCoins && i < all.size(); i += all.size() / kCoins)
            coins.append(all[i]);
        SampleReplies::MarketsRequest request;
        request.vsCurrency = QStringLiteral("usd");
        request.perPage = kCoins;
        request.sparkline = true;
        request.windows = QStringList { "1h", "24h", "7d" };
        const MarketsReply reply = ReadMarketsReply(SampleReplies::marketsReply(coins, request, 1714564800000));
        QStringList ids;
        for (const SampleReplies::Coin &coin : coins)
            ids << coin.id;
        return LineUpWithFavorites(reply.rows, ids);
    }();
    return lines;
}

// A panel as tall as its rows and as wide as its columns need (the narrowest that still shows every column, as a dock
// that shows them all), with every row on screen; the program stops when not, as the figure would mean nothing.
struct Scene
{
    WatchlistPanel panel { LocaleFormats::enUS() };
    QImage image;

    Scene()
    {
        panel.setCurrency(QStringLiteral("usd"), QStringLiteral("USD"));
        panel.setLines(sampleLines(), QDateTime::currentDateTimeUtc());
        panel.setChartedCoin(sampleLines()[0].id);
        QTableView *table = panel.table();
        const int height = table->horizontalHeader()->sizeHint().height()
            + table->verticalHeader()->defaultSectionSize() * kCoins + 80;
        panel.resize(2000, height);
        panel.show();
        QApplication::processEvents();
        // The narrowest width that shows the rank, the last column, found by halving.
        int narrow = 200, wide = 2000;
        while (wide - narrow > 4) {
            const int width = (narrow + wide) / 2;
            panel.resize(width, height);
            QApplication::processEvents();
            (table->isColumnHidden(table->model()->columnCount() - 1) ? narrow : wide) = width;
        }
        panel.resize(wide, height);
        QApplication::processEvents();
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            if (table->isColumnHidden(c)) {
                std::fprintf(stderr, "bench_watchlist: column %d left out at %d px\n", c, panel.width());
                std::exit(1);
            }
        }
        const int rows = table->model()->rowCount();
        const QRect last = table->visualRect(table->model()->index(rows - 1, 0));
        if (rows != kCoins || !table->viewport()->rect().contains(last)) {
            std::fprintf(stderr, "bench_watchlist: %d rows, the last not on screen: the figure would be wrong\n", rows);
            std::exit(1);
        }
        image = QImage(panel.size() * kRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kRatio);
    }
};

// One scene for all (finding its width draws the lines at every width tried), ended by main before the application.
std::unique_ptr<Scene> g_scene;
Scene &theScene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

void BM_WatchlistRepaint(benchmark::State &state)
{
    Scene &scene = theScene();
    scene.panel.render(&scene.image); // the lines are drawn once per reply, size and look
    for (auto _ : state) {
        scene.panel.render(&scene.image);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_WatchlistRepaint)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A new reply (the same coins, so the view keeps its rows) and the paint after it: every row's line drawn anew.
void BM_WatchlistNewReplyPaint(benchmark::State &state)
{
    Scene &scene = theScene();
    for (auto _ : state) {
        scene.panel.setLines(sampleLines(), QDateTime::currentDateTimeUtc());
        scene.panel.render(&scene.image);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_WatchlistNewReplyPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The floor: filling a picture of the same size once, as every repaint's background must.
void BM_BareFill(benchmark::State &state)
{
    Scene &scene = theScene();
    for (auto _ : state) {
        scene.image.fill(Qt::white);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_BareFill)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&](const char *name) { return reporter.seconds.at(name) * 1e3; };
    if (!reporter.seconds.count("BM_WatchlistRepaint") || !reporter.seconds.count("BM_WatchlistNewReplyPaint")
        || !reporter.seconds.count("BM_BareFill")) {
        std::fprintf(stderr, "bench_watchlist: a benchmark did not run (filtered out?): no figure to give\n");
        g_scene.reset();
        return 1;
    }
    const double repaint = ms("BM_WatchlistRepaint");
    std::printf("painting %d rows with 168-point 7-day lines at pixel ratio %d: %.2f ms CPU (goal < %.0f ms): %s\n",
        kCoins, kRatio, repaint, kGoalMs, repaint < kGoalMs ? "met" : "NOT MET");
    const Scene &scene = theScene();
    std::printf("the panel: %dx%d px at pixel ratio %d; one bare fill of that picture takes %.2f ms CPU\n",
        scene.panel.width(), scene.panel.height(), kRatio, ms("BM_BareFill"));
    std::printf("a new reply and the paint after it (every row's texts laid out, every line drawn anew): %.2f ms CPU\n",
        ms("BM_WatchlistNewReplyPaint"));
    g_scene.reset();
    benchmark::Shutdown();
    return 0;
}
