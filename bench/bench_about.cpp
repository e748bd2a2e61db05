// One tick of the about window's falling characters at its size (446 x 374, 110 drops): the drop table
// with the drawing into the retained picture (at scale 1 and 2), the same drawing done with one
// QPainter::drawText per character as a baseline, and the whole window's tick with its repaint.
#include "services/about.h"
#include "services/matriximage.h"
#include "services/matrixrain.h"
#include "services/picture.h"

#include "ratioreporter.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int kWidth = TAboutBox::DesignWidth;
constexpr int kHeight = TAboutBox::DesignHeight;

MatrixRain::Random Seeded()
{
    return
        [engine = std::minstd_rand(42)](int n) mutable { return std::uniform_int_distribution<int>(0, n - 1)(engine); };
}

void BM_MatrixTick(benchmark::State &state)
{
    const qreal ratio = qreal(state.range(0));
    MatrixRain rain(Seeded());
    rain.InitMatrix(kWidth, kHeight);
    MatrixImage image;
    image.reset(QSize(kWidth, kHeight), ratio, PixelFont(11, true));
    for (int i = 0; i < 200; ++i) // every character and colour drawn once already
        rain.MatrixTick(image);
    for (auto _ : state) {
        rain.MatrixTick(image);
        benchmark::DoNotOptimize(image.takeDirty());
    }
}
BENCHMARK(BM_MatrixTick)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Text drawn through QPainter for every character, as a window canvas would.
class PainterCanvas final : public MatrixRain::Canvas
{
public:
    explicit PainterCanvas(QImage &image)
        : m_painter(&image)
    {
        m_painter.setFont(PixelFont(11, true));
        m_painter.setBackgroundMode(Qt::OpaqueMode);
        m_painter.setBackground(Qt::black);
    }
    void fillCell(int x, int y) override { m_painter.fillRect(x, y, 8, 12, Qt::black); }
    void drawChar(int x, int y, char16_t c, MatrixColor color) override
    {
        m_painter.fillRect(x, y, 8, 12, Qt::black);
        m_painter.setPen(QColor(color.red, color.green, color.blue));
        m_painter.drawText(QRect(x, y, 8, 12), Qt::AlignCenter, QString(QChar(c)));
    }

private:
    QPainter m_painter;
};

void BM_MatrixTickDrawText(benchmark::State &state)
{
    MatrixRain rain(Seeded());
    rain.InitMatrix(kWidth, kHeight);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    PainterCanvas canvas(image);
    for (auto _ : state)
        rain.MatrixTick(canvas);
}
BENCHMARK(BM_MatrixTickDrawText)->Unit(benchmark::kMicrosecond);

// The window's own tick and the repaint of what it changed.
void BM_AboutWindowTick(benchmark::State &state)
{
    AboutContext context;
    context.productName = QStringLiteral("Pricelume");
    context.versionText = QStringLiteral("2.4");
    context.makerSite = QStringLiteral("https://quorvel.example");
    context.random = Seeded();
    auto *box = new TAboutBox(context);
    box->show();
    box->tmTimer->stop();
    QApplication::processEvents();
    for (int i = 0; i < 200; ++i)
        box->tmTimerTimer();
    QApplication::processEvents();
    for (auto _ : state) {
        box->tmTimerTimer();
        QApplication::processEvents();
    }
    delete box;
}
BENCHMARK(BM_AboutWindowTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &s = reporter.seconds;
    if (s.count("BM_AboutWindowTick"))
        std::printf(
            "about window, one tick with its repaint: %.3f ms CPU (goal < 2 ms)\n", s["BM_AboutWindowTick"] * 1e3);
    if (s.count("BM_MatrixTick/1") && s.count("BM_MatrixTickDrawText"))
        std::printf(
            "drawing a tick: text per character takes %.1fx as long as the pre-drawn cells (%.1f us vs %.1f us)\n",
            s["BM_MatrixTickDrawText"] / s["BM_MatrixTick/1"], s["BM_MatrixTickDrawText"] * 1e6,
            s["BM_MatrixTick/1"] * 1e6);
    benchmark::Shutdown();
    return 0;
}
