// The chart keeps its still picture as a layer and draws the crosshair and the other reading aids over it. Whatever
// happened to the chart, what it shows must equal the picture drawn whole: a layer that missed a change would show
// old data, an old look or the wrong size.
#include "chart/candles.h"
#include "chart/view/chartoverlay.h"
#include "chart/view/chartview.h"

#include <QImage>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <functional>

namespace {

using Step = std::function<void(ChartView &)>;

std::vector<double> walk(int n, double start, double step)
{
    std::vector<double> values;
    for (int i = 0; i < n; ++i)
        values.push_back(start + step * i + 40 * std::sin(i * 0.37));
    return values;
}

std::vector<double> times(int n)
{
    std::vector<double> xs;
    for (int i = 0; i < n; ++i)
        xs.push_back(1.7e12 + i * 86400000.0);
    return xs;
}

// The price chart as the dark look sets it up, with a crosshair and an alert line.
void setUp(ChartView &chart, bool view3D)
{
    chart.resize(420, 260);
    chart.setTitle(QStringLiteral("Bitcoin (BTC) 37,261.55 USD"));
    chart.setMarginsPercent(2, 1);
    chart.setBackgroundGradient(true, QColor(50, 50, 50), QColor(30, 30, 30), Qt::black);
    chart.setAxisLabelColor(Qt::white);
    chart.setLineGradient(Qt::white, QColor(0, 255, 0));
    chart.setOverlayLook(DarkOverlayLook(chart.font()));
    chart.setView3D(view3D);
    chart.setPoints(times(60), walk(60, 1000, 3));
    chart.setAlertLines({ { 1100.0, QStringLiteral("1,100") } });
}

// Drawn in the window's own pixel format on X11 and offscreen (opaque 32 bits), the format the layer is kept in
QImage picture(ChartView &chart, qreal ratio)
{
    QImage image(chart.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    chart.render(&image);
    return image;
}

} // namespace

class TestChartLayers : public QObject
{
    Q_OBJECT

private slots:
    void layeredPictureEqualsFullRepaint_data();
    void layeredPictureEqualsFullRepaint();
    void crosshairMovesRepaintWhatTheyCover();
    void lineLandsOnItsPoints_data();
    void lineLandsOnItsPoints();
};

void TestChartLayers::layeredPictureEqualsFullRepaint_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("view3D");
    QTest::newRow("ratio 1") << qreal(1) << false;
    QTest::newRow("ratio 2") << qreal(2) << false;
    QTest::newRow("ratio 2, 3D") << qreal(2) << true;
}

void TestChartLayers::layeredPictureEqualsFullRepaint()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, view3D);
    // The same steps on a chart that keeps its layer and on one that draws everything on each paint
    // The first title a font's glyphs are outlined for comes out a shade different at its edges from every later
    // one, with or without the layer: a chart drawn first takes that, so the two below are drawn alike.
    ChartView first;
    setUp(first, view3D);
    picture(first, ratio);

    ChartView layered, whole;
    whole.setLayerKept(false);
    setUp(layered, view3D);
    setUp(whole, view3D);

    const std::vector<std::pair<const char *, Step>> steps {
        { "reference", [](ChartView &) {} },
        { "crosshair on", [](ChartView &c) { c.setCrosshair(QPointF(c.xValue(20), c.yValue(20)), true); } },
        { "crosshair moved", [](ChartView &c) { c.setCrosshair(QPointF(c.xValue(41), c.yValue(41)), true); } },
        { "new data", [](ChartView &c) { c.setPoints(times(90), walk(90, 1200, -4)); } },
        { "a point added", [](ChartView &c) { c.addPoint(c.xValue(c.count() - 1) + 86400000.0, 2000); } },
        { "line colours", [](ChartView &c) { c.setLineGradient(Qt::yellow, Qt::red); } },
        { "muted", [](ChartView &c) { c.setMuted(true); } },
        { "markers off", [](ChartView &c) { c.setPointsVisible(false); } },
        { "background", [](ChartView &c) { c.setBackgroundGradient(true, Qt::darkBlue, QColor(), Qt::black); } },
        { "labels in white to grey", [](ChartView &c) { c.setAxisLabelColor(Qt::lightGray); } },
        { "title", [](ChartView &c) { c.setTitle(QStringLiteral("Ethereum (ETH) 2,001.00 USD")); } },
        { "resized", [](ChartView &c) { c.resize(380, 300); } },
        { "zoomed by keys", [](ChartView &c) { QTest::keyClick(&c, Qt::Key_Plus); } },
        { "3D switched", [](ChartView &c) { c.setView3D(!c.view3D()); } },
        { "candles on", [](ChartView &c) { c.setCandles(BuildCandles(c.xValues(), c.yValues(), 4 * 86400000.0)); } },
        { "direction colours", [](ChartView &c) { c.setDirectionColors(Qt::cyan, Qt::magenta); } },
        { "averages on",
            [](ChartView &c) {
                c.setStudyLines({ { QStringLiteral("MA 7d"), Qt::yellow, c.xValues(), walk(c.count(), 1100, 2) } });
            } },
        { "legend names the series", [](ChartView &c) { c.setSeriesName(QStringLiteral("Bitcoin (btc)")); } },
        { "per-cent labels", [](ChartView &c) { c.setValueSuffix(QStringLiteral(" %")); } },
        { "candles off", [](ChartView &c) { c.setCandles({}); } },
        { "volume bars",
            [](ChartView &c) {
                c.setSeriesKind(ChartView::SeriesKind::Area);
                std::vector<signed char> directions(size_t(c.count()));
                for (size_t i = 0; i < directions.size(); ++i)
                    directions[i] = static_cast<signed char>(int(i % 3) - 1);
                c.setBarDirections(directions);
            } },
        { "bars recoloured", [](ChartView &c) { c.setDirectionColors(Qt::green, Qt::red); } },
        { "averages off", [](ChartView &c) { c.setStudyLines({}); } },
    };
    for (const auto &[name, step] : steps) {
        step(layered);
        step(whole);
        const QImage shown = picture(layered, ratio);
        const QImage expected = picture(whole, ratio);
        QVERIFY2(shown == expected, name);
        // Drawn again from the kept layer, the picture stays the same.
        QVERIFY2(picture(layered, ratio) == expected, name);
    }
}

void TestChartLayers::crosshairMovesRepaintWhatTheyCover()
{
    // On screen a move repaints only the parts the crosshair left and reached: nothing of it may stay behind.
    ChartView first;
    setUp(first, false);
    picture(first, 1);
    ChartView shown, whole;
    whole.setLayerKept(false);
    setUp(shown, false);
    setUp(whole, false);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    for (int i : { 10, 11, 30, 55 }) {
        for (ChartView *c : { &shown, &whole })
            c->setCrosshair(QPointF(c->xValue(i), c->yValue(i)), true);
        QCoreApplication::sendPostedEvents(&shown, QEvent::UpdateRequest);
        const QImage onScreen
            = shown.screen()->grabWindow(shown.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen, picture(whole, 1));
    }
}

void TestChartLayers::lineLandsOnItsPoints_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("layer");
    QTest::newRow("ratio 1") << qreal(1) << QPoint(0, 0) << true;
    QTest::newRow("ratio 1, inside a window") << qreal(1) << QPoint(31, 17) << true;
    QTest::newRow("ratio 2, inside a window") << qreal(2) << QPoint(31, 17) << true;
    QTest::newRow("ratio 2, inside a window, drawn whole") << qreal(2) << QPoint(31, 17) << false;
    QTest::newRow("ratio 1.5, inside a window") << qreal(1.5) << QPoint(31, 17) << true;
}

// The line is drawn onto the device's pixels by the chart itself: wherever the chart sits in its window and at any
// pixel ratio, it passes through each of its points.
void TestChartLayers::lineLandsOnItsPoints()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, place);
    QFETCH(bool, layer);
    QWidget window;
    window.resize(480, 300);
    auto *chart = new ChartView(&window);
    chart->setGeometry(QRect(place, QSize(420, 260)));
    chart->setLayerKept(layer);
    chart->setBackgroundGradient(false, QColor(), QColor(), QColor());
    chart->setLineGradient(QColor(0, 200, 0), QColor(0, 200, 0));
    chart->setPointsVisible(false);
    chart->setPoints(times(60), walk(60, 1000, 3));
    QImage image(window.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    window.render(&image);
    for (int i = 0; i < chart->count(); ++i) {
        const QPointF point = (chart->pointPosition(i) + place) * ratio;
        // At a fractional ratio the chart's place in the window falls between device pixels: one pixel either way
        bool onLine = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb pixel = image.pixel(int(point.x()) + dx, int(point.y()) + dy);
                onLine = onLine || (qGreen(pixel) > 150 && qRed(pixel) < 100 && qBlue(pixel) < 100);
            }
        }
        QVERIFY2(onLine, qPrintable(QStringLiteral("point %1 at %2,%3").arg(i).arg(point.x()).arg(point.y())));
    }
}

QTEST_MAIN(TestChartLayers)
#include "tst_chartlayers.moc"
