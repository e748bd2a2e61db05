/*
 * Drives ChartView widgets through their public calls and simulated mouse and keyboard input, then
 * checks point positions, signals, zoom state, label widths and painted pixels. Nearly all
 * expected places come from the chart itself: pixel() and along() turn its current layout into
 * mouse targets, so the tests hold no absolute plot coordinates but depend on reading positions
 * after the size, zoom or depth has been set. Each test builds its own chart and no state passes
 * between tests. Tests that send input show the window first and wait for it, while purely
 * geometric or pictorial ones lay the chart out unshown.
 */
#include "chart/view/chartlayout.h"
#include "chart/view/chartview.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Rounds to the whole pixel that a mouse event would carry. The answer follows the present size,
// zoom and scroll, so a value kept from before a zoom is good only for checking that a reset
// brings the same place back.
QPoint pixel(const ChartView &chart, int i)
{
    return chart.pointPosition(i).toPoint();
}

// Counts the paint events a widget receives.
class PaintCount : public QObject
{
public:
    int paints = 0;
    // Returns false so that the event still reaches the widget; returning true would swallow the
    // paint and leave the widget undrawn. The watched object is not looked at, so one counter
    // should be installed on one widget.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A place on the straight segment between two drawn points
QPoint along(const ChartView &chart, int from, int to, double fraction)
{
    // Interpolates between the unrounded positions and rounds once at the end. Rounding the ends
    // first could move the result off a steep line by more than the one pixel that hitTest allows.
    const QPointF a = chart.pointPosition(from), b = chart.pointPosition(to);
    return (a + (b - a) * fraction).toPoint();
}

} // namespace

// Qt Test runs the private slots as test functions; a slot whose name ends in _data fills the
// table for its namesake, which then runs once per row. The helpers fill and drag sit outside the
// slots section, so they are not run as tests.
class TestChartView : public QObject
{
    Q_OBJECT

private slots:
    void hitTest_data();
    void hitTest();
    void hitTestOnEmptySeries();
    void hitTestAtManyPoints();
    void keepsPointsInOrder();
    void dropsPointsThatCannotBePlaced();
    void leftDragZoomsAndReverseDragResets();
    void rightClickAsksForMenuRightDragScrolls();
    void mouseIsIgnoredWhereZoomAndScrollAreOff();
    void picturesShowTheLine();
    void labelsAreNeverCut_data();
    void labelsAreNeverCut();
    void alignedChartPaintsOnceWhenShown();
    void labelsKeepTheWindowFont_data();
    void labelsKeepTheWindowFont();
    void keysMoveTheReadOutAndZoom();
    void markersShowWheneverOn_data();
    void markersShowWheneverOn();
    void toolTipShowsTwoLines();
    void denseBarsShareOneInThePricesDirection();

private:
    // 400 x 300, five points: flat, a steep rise, a deep fall, a rise
    static void fill(ChartView &chart)
    {
        // The size is fixed because the pixel offsets in the tests rely on points lying far apart.
        // Points 0 and 1 share the value 50, which makes their segment horizontal: an offset of 2
        // px down is then exactly 2 px from the line.
        chart.resize(400, 300);
        chart.setPoints({ 0, 10, 20, 30, 40 }, { 50, 50, 90, 10, 50 });
    }
    // Sends press, a move to halfway, a move to the end, then release. The zoom test counts on
    // these two moves when it expects at least two mouseMoved signals.
    static void drag(QWidget *widget, Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(widget, button, {}, from);
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, button, {}, to);
    }
};

// A row names a place as a point, or a fraction along a segment, plus a pixel offset, and the
// index hitTest must give there; -1 means nothing was hit.
void TestChartView::hitTest_data()
{
    QTest::addColumn<bool>("markers");
    QTest::addColumn<bool>("view3D");
    QTest::addColumn<bool>("zoomed"); // drag-zoomed so that points 0 and 1 are out of view
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // -1: at point `from`; else on the segment from -> to
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("expected");

    QTest::newRow("on a point") << true << false << false << 3 << -1 << 0.0 << QPoint(0, 0) << 3;
    QTest::newRow("on a point, markers off") << false << false << false << 3 << -1 << 0.0 << QPoint(0, 0) << 3;
    // The marker's reach is measured separately on each axis: 3 px both ways is about 4.2 px away
    // diagonally and still hits, while 4 px along a single axis misses.
    QTest::newRow("3 px both ways") << true << false << false << 3 << -1 << 0.0 << QPoint(3, 3) << 3;
    QTest::newRow("3 px up-left") << true << false << false << 3 << -1 << 0.0 << QPoint(-3, -3) << 3;
    // With markers off a point has no area of its own beyond its exact pixel, so only closeness to
    // the line counts, and this offset from the valley at point 3 is too far from both segments.
    QTest::newRow("3 px, markers off") << false << false << false << 3 << -1 << 0.0 << QPoint(3, 3) << -1;
    QTest::newRow("4 px right") << true << false << false << 3 << -1 << 0.0 << QPoint(4, 0) << -1;
    QTest::newRow("4 px down") << true << false << false << 3 << -1 << 0.0 << QPoint(0, 4) << -1;
    QTest::newRow("segment reports the earlier point") << true << false << false << 1 << 2 << 0.5 << QPoint() << 1;
    QTest::newRow("steep segment, markers off") << false << false << false << 2 << 3 << 0.3 << QPoint() << 2;
    // This row and the next fix the line's reach at 1 px: one pixel below the flat segment hits,
    // two miss.
    QTest::newRow("1 px off a flat segment") << false << false << false << 0 << 1 << 0.5 << QPoint(0, 1) << 0;
    QTest::newRow("2 px off a flat segment") << false << false << false << 0 << 1 << 0.5 << QPoint(0, 2) << -1;
    QTest::newRow("off the line") << true << false << false << 0 << 1 << 0.5 << QPoint(0, 20) << -1;
    // Near point 1's end of segment 0-1: the marker is tried before the segment ending there
    QTest::newRow("marker before segment") << true << false << false << 1 << -1 << 0.0 << QPoint(-2, 0) << 1;
    // The same pixel as the row above, 2 px left of point 1. Without a marker it simply lies on
    // the flat segment 0-1, which reports its earlier end, 0.
    QTest::newRow("segment when markers are off") << false << false << false << 1 << -1 << 0.0 << QPoint(-2, 0) << 0;
    // The zoom puts the plot's left edge midway between points 1 and 2, so 0.8 along that segment
    // is in view although point 1 is not. The segment must still answer with the hidden point's
    // index.
    QTest::newRow("zoomed: one before the first visible") << true << false << true << 1 << 2 << 0.8 << QPoint() << 1;
    QTest::newRow("zoomed: that point itself") << true << false << true << 1 << -1 << 0.0 << QPoint() << 1;
    QTest::newRow("zoomed: two before takes no part") << true << false << true << 0 << -1 << 0.0 << QPoint() << -1;
    QTest::newRow("zoomed: visible point") << true << false << true << 4 << -1 << 0.0 << QPoint(2, -2) << 4;
    QTest::newRow("3D on a point") << true << true << false << 3 << -1 << 0.0 << QPoint(3, -3) << 3;
    QTest::newRow("3D on a segment") << false << true << false << 1 << 2 << 0.5 << QPoint() << 1;
    // The offset leads up and to the right, onto the depth drawn behind the flat segment; only the
    // front edge of the line answers.
    QTest::newRow("3D on the ribbon behind the line") << true << true << false << 0 << 1 << 0.5 << QPoint(12, -9) << -1;
    QTest::newRow("3D off the front edge") << true << true << false << 0 << 1 << 0.5 << QPoint(0, 10) << -1;
}

void TestChartView::hitTest()
{
    QFETCH(bool, markers);
    QFETCH(bool, view3D);
    QFETCH(bool, zoomed);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, fraction);
    QFETCH(QPoint, offset);
    QFETCH(int, expected);

    ChartView chart;
    fill(chart);
    chart.setPointsVisible(markers);
    chart.setView3D(view3D);
    if (view3D) { // the front face shrinks to make room for the depth
        ChartView flat;
        fill(flat);
        // Proves that 3D really changed the layout; otherwise the 3D rows could pass on a flat
        // chart.
        QVERIFY(pixel(chart, 3) != pixel(flat, 3));
    }
    if (zoomed) {
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const QRect plot = chart.plotRect();
        // Starts halfway between points 1 and 2 and runs right and down, the direction that zooms
        // in. The checks below confirm that point 1 has left the plot and point 2 has stayed.
        drag(&chart, Qt::LeftButton, QPoint(along(chart, 1, 2, 0.5).x(), plot.top() + 1), plot.bottomRight());
        QVERIFY(chart.isZoomed());
        QVERIFY(pixel(chart, 1).x() < plot.left());
        QVERIFY(plot.contains(pixel(chart, 2)));
    }
    // Worked out after zooming and switching to 3D, so the place belongs to the layout being
    // tested. The offset is added after rounding and therefore counts whole pixels.
    const QPoint at = (to < 0 ? pixel(chart, from) : along(chart, from, to, fraction)) + offset;
    QCOMPARE(chart.hitTest(at), expected);
}

void TestChartView::hitTestOnEmptySeries()
{
    ChartView chart;
    chart.resize(400, 300);
    QCOMPARE(chart.hitTest(QPoint(200, 150)), -1);
    // A lone point spans no range on either axis and has no segment, so it must still get a usable
    // position and be hit by itself.
    chart.setPoints({ 5 }, { 7 });
    QCOMPARE(chart.hitTest(pixel(chart, 0)), 0);
    chart.clearPoints();
    QCOMPARE(chart.hitTest(QPoint(200, 150)), -1);
}

void TestChartView::hitTestAtManyPoints()
{
    // Many points per pixel column: the answer must be the one a walk over every point finds
    ChartView chart;
    chart.resize(712, 298);
    std::vector<double> xs, ys;
    for (int i = 0; i < 20000; ++i) {
        xs.push_back(i);
        // A slow wave plus a sawtooth of 0 to 18 keeps neighbouring points at different heights.
        // With 20000 points on a chart 712 px wide, at least 28 share a column on average.
        ys.push_back(std::sin(i * 0.001) * 100 + (i % 7) * 3);
    }
    chart.setPoints(xs, ys);
    std::vector<QPoint> pixels;
    for (int k = 0; k < chart.count(); ++k)
        pixels.push_back(pixel(chart, k));
    // The plain reference answer: it goes through the points in order and the first match wins. At
    // point k the marker, or the exact pixel, is tried before the segment from k-1 to k, which
    // answers k-1. A faster search in hitTest has to keep this order among overlapping candidates.
    auto walk = [&](QPoint at, bool markers) {
        for (size_t k = 0; k < pixels.size(); ++k) {
            const QPoint d = at - pixels[k];
            if ((markers && std::abs(d.x()) < 4 && std::abs(d.y()) < 4) || d.isNull())
                return int(k);
            if (k > 0) {
                const QPointF a = pixels[k - 1], v = QPointF(pixels[k]) - a, w = QPointF(at) - a;
                const double len2 = QPointF::dotProduct(v, v);
                // Projects the place onto the segment and clamps to its ends, so the distance
                // beyond an end is measured to that end. Two neighbours rounded to the same pixel
                // give a length of zero; t is then 0, which avoids dividing by zero.
                const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(w, v) / len2, 0.0, 1.0) : 0.0;
                const QPointF off = w - v * t;
                if (std::hypot(off.x(), off.y()) <= 1.0)
                    return int(k) - 1;
            }
        }
        return -1;
    };
    for (bool markers : { true, false }) {
        chart.setPointsVisible(markers);
        // Covers both ends of the series as well as the inside, since a search narrowed to nearby
        // points is most likely to go wrong at the first and last index.
        for (int k : { 0, 1500, 7000, 12345, 19999 }) {
            for (QPoint offset : { QPoint(0, 0), QPoint(0, 3), QPoint(2, -5), QPoint(-4, 1), QPoint(0, 40) }) {
                const QPoint at = pixels[size_t(k)] + offset;
                QCOMPARE(chart.hitTest(at), walk(at, markers));
            }
        }
    }
}

void TestChartView::keepsPointsInOrder()
{
    ChartView chart;
    chart.addPoint(1, 10);
    chart.addPoint(2, 20);
    chart.addPoint(5, 50);
    chart.addPoint(4, 40); // a last point that comes before the one ahead of it
    chart.addPoint(2, 21); // equal X goes after the points already there
    QCOMPARE(chart.xValues(), (std::vector<double> { 1, 2, 2, 4, 5 }));
    QCOMPARE(chart.yValues(), (std::vector<double> { 10, 20, 21, 40, 50 }));

    // Points given out of order are sorted by X, and equal X values keep the order they were given
    // in: 10 stays ahead of 11.
    chart.setPoints({ 3, 1, 2, 1 }, { 30, 10, 20, 11 });
    QCOMPARE(chart.xValues(), (std::vector<double> { 1, 1, 2, 3 }));
    QCOMPARE(chart.yValues(), (std::vector<double> { 10, 11, 20, 30 }));
    // Lists of unequal length are cut to the shorter one, so the third X, which has no Y, is left
    // out.
    chart.setPoints({ 1, 2, 3 }, { 10, 20 });
    QCOMPARE(chart.count(), 2);
}

void TestChartView::dropsPointsThatCannotBePlaced()
{
    ChartView chart;
    chart.resize(400, 300);
    const double nan = std::nan("");
    // One bad coordinate drops the whole pair: NaN as an X removes the second point, infinity as a
    // Y removes the fourth. The two that remain are sorted to 1, 3.
    chart.setPoints({ 3, nan, 1, 2 }, { 30, 5, 10, INFINITY });
    QCOMPARE(chart.xValues(), (std::vector<double> { 1, 3 }));
    QCOMPARE(chart.droppedPoints(), 2);
    chart.addPoint(nan, 1);
    chart.addPoint(2, nan);
    QCOMPARE(chart.count(), 2);
    // addPoint adds to the count of the last setPoints, so 2 + 2 gives 4. The next setPoints
    // starts afresh, which is why 3 is expected further down and not 7.
    QCOMPARE(chart.droppedPoints(), 4);
    QCOMPARE(chart.hitTest(pixel(chart, 1)), 1);

    // Finite, but too large for an axis: between 1e308 and -1e308 lies no number, and nothing would show.
    chart.setPoints({ 1, 2, 3, 4, -1e308 }, { 1e308, 10, 20, -1e308, 15 });
    // Three pairs go: those with Y of 1e308 and -1e308, and the one whose X is -1e308 although its
    // Y of 15 is ordinary.
    QCOMPARE(chart.yValues(), (std::vector<double> { 10, 20 }));
    QCOMPARE(chart.droppedPoints(), 3);
    chart.grab();
    for (int i : { 0, 1 }) {
        QVERIFY(chart.plotRect().contains(pixel(chart, i)));
        QCOMPARE(chart.hitTest(pixel(chart, i)), i);
    }
    QVERIFY(pixel(chart, 0).y() > pixel(chart, 1).y());
    chart.clearPoints();
    QCOMPARE(chart.droppedPoints(), 0);
}

void TestChartView::leftDragZoomsAndReverseDragResets()
{
    ChartView chart;
    fill(chart);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QSignalSpy moves(&chart, &ChartView::mouseMoved);
    const QRect plot = chart.plotRect();
    // Taken before any zoom, both to aim the drags and to compare with after a reset, which must
    // restore the positions exactly.
    const QPoint p2 = pixel(chart, 2), p3 = pixel(chart, 3);

    drag(&chart, Qt::LeftButton, QPoint(p2.x() - 10, plot.top() + 2), QPoint(p3.x() + 10, plot.bottom() - 2));
    QVERIFY(chart.isZoomed());
    QVERIFY(moves.count() >= 2);
    QCOMPARE(moves.last().at(0).toPoint(), QPoint(p3.x() + 10, plot.bottom() - 2));
    // Both axes: the two points now nearly span the plot's width
    QVERIFY(pixel(chart, 3).x() - pixel(chart, 2).x() > plot.width() * 3 / 4);
    QVERIFY(pixel(chart, 3).y() > pixel(chart, 2).y());

    // Dragging up, or to the left, undoes the zoom
    drag(&chart, Qt::LeftButton, plot.center(), plot.center() + QPoint(40, -40));
    QVERIFY(!chart.isZoomed());
    QCOMPARE(pixel(chart, 2), p2);
    // Zooms in again so that the leftward drag is shown to reset by itself, though it also goes
    // down.
    drag(&chart, Qt::LeftButton, QPoint(p2.x() - 10, plot.top() + 2), QPoint(p3.x() + 10, plot.bottom() - 2));
    QVERIFY(chart.isZoomed());
    drag(&chart, Qt::LeftButton, plot.center(), plot.center() + QPoint(-40, 40));
    QVERIFY(!chart.isZoomed());

    // A click, or a drag too small to see, changes nothing
    QTest::mouseClick(&chart, Qt::LeftButton, {}, plot.center());
    drag(&chart, Qt::LeftButton, plot.center(), plot.center() + QPoint(1, 1));
    QVERIFY(!chart.isZoomed());

    drag(&chart, Qt::LeftButton, QPoint(p2.x() - 10, plot.top() + 2), QPoint(p3.x() + 10, plot.bottom() - 2));
    chart.resetZoom();
    QVERIFY(!chart.isZoomed());
    QCOMPARE(pixel(chart, 3), p3);
}

void TestChartView::rightClickAsksForMenuRightDragScrolls()
{
    ChartView chart;
    fill(chart);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QSignalSpy menu(&chart, &ChartView::contextMenuWanted);
    const QPoint at = chart.plotRect().center();

    QTest::mouseClick(&chart, Qt::RightButton, {}, at);
    // A right press and release in one place asks for the menu, with the position in screen
    // coordinates. The drag below must leave this count at 1.
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toPoint(), chart.mapToGlobal(at));
    QVERIFY(!chart.isZoomed());

    const QPoint before = pixel(chart, 2);
    drag(&chart, Qt::RightButton, at, at + QPoint(-30, 20));
    QCOMPARE(menu.count(), 1);
    // A scrolled view counts as zoomed even though its scale is unchanged, so resetZoom also
    // undoes scrolling.
    QVERIFY(chart.isZoomed());
    const QPoint moved = pixel(chart, 2) - before;
    // The content follows the pointer by (-30, 20). One pixel of slack on each axis allows for
    // rounding the position before and after.
    QVERIFY2(std::abs(moved.x() + 30) <= 1 && std::abs(moved.y() - 20) <= 1,
        qPrintable(QStringLiteral("%1,%2").arg(moved.x()).arg(moved.y())));
    chart.resetZoom();
    QCOMPARE(pixel(chart, 2), before);
}

void TestChartView::mouseIsIgnoredWhereZoomAndScrollAreOff()
{
    ChartView chart;
    fill(chart);
    chart.setSeriesKind(ChartView::SeriesKind::Area);
    chart.setZoomEnabled(false);
    chart.setScrollEnabled(false);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QRect plot = chart.plotRect();
    drag(&chart, Qt::LeftButton, plot.topLeft() + QPoint(5, 5), plot.center());
    drag(&chart, Qt::RightButton, plot.center(), plot.center() + QPoint(30, 30));
    // One check covers both drags, because scrolling would set the zoomed state just as zooming
    // would.
    QVERIFY(!chart.isZoomed());
}

void TestChartView::picturesShowTheLine()
{
    // Light look: white plot, black-to-lime line; one spike among 100,000 flat points must show
    ChartView chart;
    chart.resize(712, 355);
    QPalette palette = chart.palette();
    palette.setColor(QPalette::Base, Qt::white);
    chart.setPalette(palette);
    chart.setTitle(QStringLiteral("Bitcoin (BTC) 37,261.55 USD"));
    std::vector<double> xs, ys;
    for (int i = 0; i < 100000; ++i) {
        xs.push_back(1.7e12 + i * 60000.0);
        ys.push_back(i == 51234 ? 100.0 : 10.0);
    }
    chart.setPoints(xs, ys);
    const QImage picture = chart.grab().toImage();
    QCOMPARE(picture.size(), chart.size());
    const QPoint spike = pixel(chart, 51234);
    QVERIFY(chart.plotRect().contains(spike));
    QVERIFY(picture.pixelColor(spike) != QColor(Qt::white));
    QVERIFY(picture.pixelColor(pixel(chart, 10)) != QColor(Qt::white));
    // A control pixel: half the spike's height, 40 px to its side. It must stay white, or the two
    // checks above could pass merely because the plot was filled with colour.
    QCOMPARE(picture.pixelColor(QPoint(spike.x(), (spike.y() + pixel(chart, 10).y()) / 2) + QPoint(40, 0)),
        QColor(Qt::white));

    chart.setView3D(true);
    chart.setBackgroundGradient(true, QColor(50, 50, 50), QColor(30, 30, 30), Qt::black);
    QCOMPARE(chart.grab().size(), chart.size());
}

void TestChartView::labelsAreNeverCut_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("widest"); ///< a label as long as the longest the axis shows
    QTest::addColumn<bool>("grows");
    QTest::newRow("a few dollars keeps 30 px") << 1.0 << 9.0 << "8" << false;
    QTest::newRow("bitcoin in dollars") << 31000.0 << 71000.0 << "70000" << true;
    QTest::newRow("bitcoin in lira") << 380000.0 << 1320000.0 << "1200000" << true;
    QTest::newRow("dogecoin in bitcoin") << 0.0000009 << 0.0000022 << "0.0000022" << true;
}

void TestChartView::labelsAreNeverCut()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, widest);
    QFETCH(bool, grows);
    ChartView chart;
    chart.resize(712, 300);
    std::vector<double> xs, ys;
    for (int i = 0; i < 365; ++i) {
        xs.push_back(1.7e12 + i * 86400000.0);
        // The wave runs between low and high. Over 365 points the sine's argument reaches about
        // 9.1, more than one full turn, so both ends of the range are approached and the axis
        // needs its longest labels.
        ys.push_back(low + (high - low) * (0.5 + 0.5 * std::sin(i / 40.0)));
    }
    chart.setPoints(xs, ys);
    // Attached before the grab, since painting is what settles the band. One signal is expected in
    // all rows, including the one where the band stays at 30 px.
    QSignalSpy told(&chart, &ChartView::labelBandChanged);
    chart.grab();
    const int band = chart.labelBandWidth();
    if (grows) {
        QVERIFY2(band >= QFontMetrics(chart.font()).horizontalAdvance(widest), qPrintable(QString::number(band)));
    } else {
        QCOMPARE(band, 30);
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toInt(), band);

    // A chart below lines up with it, and a band narrower than its labels would be cut never is.
    ChartView below;
    below.resize(712, 60);
    below.setAxisLabelsVisible(false);
    below.setMinimumLabelBand(band);
    QCOMPARE(below.labelBandWidth(), band);
    const AxisLabelFit fit = FitAxisLabels({ widest }, chart.font(), 30);
    // Measured in the font that the fit returns, because that is the font its band has to hold.
    QVERIFY(fit.band >= QFontMetrics(fit.font).horizontalAdvance(widest));
}

void TestChartView::alignedChartPaintsOnceWhenShown()
{
    // Two charts lined up as in the main window: the lower one takes the upper one's band. Bitcoin in dollars needs a
    // wider band than the default, and the lower chart must have it before the window's first frame, not repaint with
    // it afterwards (a second paint makes the first frame wait for the window system).
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *price = new ChartView(&window);
    auto *below = new ChartView(&window);
    below->setFixedHeight(60);
    below->setAxisLabelsVisible(false);
    column->addWidget(price, 1);
    column->addWidget(below);
    connect(price, &ChartView::labelBandChanged, below, &ChartView::setMinimumLabelBand);
    std::vector<double> xs, ys;
    for (int i = 0; i < 365; ++i) {
        xs.push_back(1.7e12 + i * 86400000.0);
        ys.push_back(31000.0 + 40000.0 * (0.5 + 0.5 * std::sin(i / 40.0)));
    }
    price->setPoints(xs, ys);
    below->setPoints(xs, ys);
    window.resize(712, 360);

    PaintCount count;
    // Installed before the window is shown so that the first paint is counted too.
    below->installEventFilter(&count);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(count.paints >= 1);
    // Whatever the first frame left to do is posted: let it run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Guards the next check: if the upper band had stayed at its default, the two charts would
    // agree without anything having been passed on.
    QVERIFY(price->labelBandWidth() > 30);
    QCOMPARE(below->labelBandWidth(), price->labelBandWidth());
    QCOMPARE(count.paints, 1);
}

void TestChartView::labelsKeepTheWindowFont_data()
{
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<int>("labelPixels");
    // The label size is the window's font size with a floor of 9 px: 8 becomes 9, while 12 and 20
    // stay as they are.
    QTest::newRow("a small desktop font: 9 px at least") << 8 << 9;
    QTest::newRow("the usual font") << 12 << 12;
    QTest::newRow("a large font") << 20 << 20;
}

void TestChartView::labelsKeepTheWindowFont()
{
    // Prices in bitcoin: labels such as "0.00085" never shrink; the band widens for them instead.
    QFETCH(int, fontPixels);
    QFETCH(int, labelPixels);
    ChartView chart;
    QFont font = chart.font();
    font.setPixelSize(fontPixels);
    chart.setFont(font);
    chart.resize(712, 300);
    std::vector<double> xs, ys;
    for (int i = 0; i < 365; ++i) {
        xs.push_back(1.7e12 + i * 86400000.0);
        ys.push_back(0.00081 + 0.00016 * (0.5 + 0.5 * std::sin(i / 40.0)));
    }
    chart.setPoints(xs, ys);
    chart.grab();
    const QFont labels = chart.axisLabelFont();
    // QFontInfo reports the font actually in use, whereas QFont would only repeat the size that
    // was requested.
    QCOMPARE(QFontInfo(labels).pixelSize(), labelPixels);
    QVERIFY(chart.labelBandWidth() >= QFontMetrics(labels).horizontalAdvance(QStringLiteral("0.00095")));
}

void TestChartView::keysMoveTheReadOutAndZoom()
{
    QWidget window;
    // Created before the chart because Qt's default tab order follows creation order; Tab from
    // this widget then leads to the chart.
    auto *before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    auto *chart = new ChartView(&window);
    chart->setGeometry(0, 20, 400, 300);
    std::vector<double> xs, ys;
    for (int i = 0; i < 20; ++i) {
        xs.push_back(i * 10.0);
        ys.push_back(100 + 20 * std::sin(i / 3.0));
    }
    chart->setPoints(xs, ys);
    // A labeller with blank texts is enough here, as the checks read the measured pair of indexes
    // and not its label.
    chart->setMeasureLabeller([](int, int) { return MeasureLabel(); });
    window.resize(400, 320);
    window.show();
    // Waits for the window to be active and not just exposed, since keyboard focus depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy told(chart, &ChartView::keyPointChanged);
    QSignalSpy menu(chart, &ChartView::contextMenuWanted);

    // Tab reaches the chart; the first arrow starts at the latest point, then the arrows walk the series.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chart);
    QTest::keyClick(chart, Qt::Key_Left);
    // The first arrow only places the read-out, on the last of the 20 points, and does not step:
    // the result is 19, not 18.
    QCOMPARE(chart->keyPoint(), 19);
    QTest::keyClick(chart, Qt::Key_Left);
    QTest::keyClick(chart, Qt::Key_Left);
    QCOMPARE(chart->keyPoint(), 17);
    QTest::keyClick(chart, Qt::Key_Right);
    QCOMPARE(chart->keyPoint(), 18);
    QTest::keyClick(chart, Qt::Key_Home);
    QCOMPARE(chart->keyPoint(), 0);
    QTest::keyClick(chart, Qt::Key_Left);
    QCOMPARE(chart->keyPoint(), 0);
    QTest::keyClick(chart, Qt::Key_End);
    QCOMPARE(chart->keyPoint(), 19);
    QCOMPARE(told.last().at(0).toInt(), 19);

    // Shift measures from where the point was.
    QTest::keyClick(chart, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(chart, Qt::Key_Left, Qt::ShiftModifier);
    // The measurement started at 19, where the point stood when Shift was first used, and two
    // steps left brought it to 17.
    QCOMPARE(chart->measured(), std::make_optional(std::make_pair(17, 19)));
    // Escape undoes one thing at a time: here the measurement, later the zoom, and finally the
    // read-out. The point itself stays at 17, which the zoom below is centred on.
    QTest::keyClick(chart, Qt::Key_Escape);
    QCOMPARE(chart->measured(), std::nullopt);

    // + zooms in around the point: it stays in view, the first points leave it; the view follows the keys.
    QTest::keyClick(chart, Qt::Key_Plus);
    QTest::keyClick(chart, Qt::Key_Plus);
    QVERIFY(chart->isZoomed());
    QVERIFY(chart->plotRect().contains(chart->pointPosition(17).toPoint()));
    QVERIFY(chart->pointPosition(0).x() < chart->plotRect().left());
    // Home moves the zoomed view along with the point and keeps the scale, so the last point is
    // now out of view. Two presses of minus then cancel the two of plus.
    QTest::keyClick(chart, Qt::Key_Home);
    QVERIFY(chart->plotRect().contains(chart->pointPosition(0).toPoint()));
    QVERIFY(chart->pointPosition(19).x() > chart->plotRect().right());
    QTest::keyClick(chart, Qt::Key_Minus);
    QTest::keyClick(chart, Qt::Key_Minus);
    QVERIFY(!chart->isZoomed());
    QTest::keyClick(chart, Qt::Key_Plus);
    QTest::keyClick(chart, Qt::Key_0);
    QVERIFY(!chart->isZoomed());
    QTest::keyClick(chart, Qt::Key_Plus);
    QTest::keyClick(chart, Qt::Key_Escape);
    QVERIFY(!chart->isZoomed());

    // The menu key opens the pop-up menu at the point.
    QTest::keyClick(chart, Qt::Key_Menu);
    QCOMPARE(menu.size(), 1);
    // The point is still 0, where Home put it; zooming and Escape have not moved it.
    QCOMPARE(menu[0][0].toPoint(), chart->mapToGlobal(chart->pointPosition(0).toPoint()));

    // Esc with nothing zoomed ends the read-out; so does leaving the chart.
    QTest::keyClick(chart, Qt::Key_Escape);
    QCOMPARE(chart->keyPoint(), -1);
    QCOMPARE(told.last().at(0).toInt(), -1);
    // Starts a new read-out so that leaving the chart has something to end.
    QTest::keyClick(chart, Qt::Key_End);
    QTest::keyClick(chart, Qt::Key_Tab);
    QVERIFY(!chart->hasFocus());
    QCOMPARE(chart->keyPoint(), -1);
}

void TestChartView::markersShowWheneverOn_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("1 day, 5-minute points") << 288;
    QTest::newRow("365 days") << 365;
    QTest::newRow("90 days, hourly") << 2160;
}

void TestChartView::markersShowWheneverOn()
{
    // Switching the markers always changes the picture, however dense the points.
    QFETCH(int, points);
    ChartView chart;
    chart.resize(712, 300);
    std::vector<double> xs, ys;
    for (int i = 0; i < points; ++i) {
        // The spacing is one minute in all rows, whatever the row's name says. Only the number of
        // points matters, and 2160 of them means at least three to a pixel column.
        xs.push_back(1.7e12 + i * 60000.0);
        ys.push_back(100 + 30 * std::sin(i / 25.0));
    }
    chart.setPoints(xs, ys);
    const QImage on = chart.grab().toImage();
    chart.setPointsVisible(false);
    const QImage off = chart.grab().toImage();
    int differing = 0;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            differing += on.pixel(x, y) != off.pixel(x, y) ? 1 : 0;
    // Asks for a clear change and not a few stray pixels: 200 is about a thousandth of the
    // picture's 213600.
    QVERIFY2(differing > 200, qPrintable(QString::number(differing)));
}

void TestChartView::toolTipShowsTwoLines()
{
    ChartView chart;
    fill(chart);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // The pointer is put on the point before tips are enabled, so the tip has to appear without
    // another mouse move.
    QTest::mouseMove(&chart, pixel(chart, 2));
    chart.setToolTipEnabled(true);
    chart.setToolTipText(QStringLiteral("11/14/2023 10:13:20 PM\r37,261.55 USD"));
    QTRY_VERIFY(QToolTip::isVisible());
    // The text is handed over with a carriage return between its lines and must be shown with a
    // line feed.
    QCOMPARE(QToolTip::text(), QStringLiteral("11/14/2023 10:13:20 PM\n37,261.55 USD"));
    chart.setToolTipEnabled(false);
    QTRY_VERIFY(!QToolTip::isVisible());
}

// Volume bars denser than pixel columns: neighbours share a bar at least 2 px wide with gaps between, coloured by
// where the price went across them, not by the last step's noise.
void TestChartView::denseBarsShareOneInThePricesDirection()
{
    ChartView chart;
    chart.resize(320, 160);
    chart.setSeriesKind(ChartView::SeriesKind::Area);
    // Pure green and red let the scan below match colours exactly; a blended edge pixel counts as
    // neither.
    chart.setDirectionColors(QColor(0, 255, 0), QColor(255, 0, 0));
    constexpr int n = 900;
    // Equal values give bars of equal height, so one pixel row near the bottom crosses all of
    // them.
    std::vector<double> xs(n), ys(n, 100.0), levels(n);
    std::vector<signed char> directions(n);
    for (int i = 0; i < n; ++i) {
        xs[size_t(i)] = i;
        directions[size_t(i)] = i % 2 ? 1 : -1; // every step flips
        // The levels zigzag around a trend: 1000, 1004, 1002, 1006 and so on, up by 2 for every
        // two steps. From the middle they fall in the same way: 1550, 1546, 1548, 1544. A bar
        // covering several points must follow the trend, although the directions alternate
        // throughout.
        levels[size_t(i)] = i < n / 2 ? 1000 + i + 3 * (i % 2) : 2000 - i - 3 * (i % 2); // up, then down
    }
    chart.setPoints(xs, ys);
    chart.setBarDirections(directions, levels);
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);

    const QRect plot = chart.plotRect();
    const int row = plot.bottom() - 2;
    int rising = 0, falling = 0, narrowest = plot.width(), runs = 0;
    // Goes one column past the plot, where c is 0 and matches neither colour, so that a bar
    // touching the right edge is also closed and counted.
    for (int x = plot.left(), run = 0; x <= plot.right() + 1; ++x) {
        const QRgb c = x <= plot.right() ? image.pixel(x, row) : 0;
        const bool green = c == qRgb(0, 255, 0), red = c == qRgb(255, 0, 0);
        // Only the outer two fifths on each side are judged by colour; the fifth in the middle,
        // where the trend turns, may show either.
        const bool left = x<plot.left() + plot.width() * 2 / 5, right = x> plot.right() - plot.width() * 2 / 5;
        rising += green && left;
        falling += red && right;
        QVERIFY2(!(red && left) && !(green && right), qPrintable(QString::number(x)));
        if (green || red) {
            ++run;
        } else if (run > 0) {
            narrowest = std::min(narrowest, run);
            ++runs;
            run = 0;
        }
    }
    // Each side zone is two fifths of the width, so more than one fifth means that over half of
    // its columns are coloured.
    QVERIFY(rising > plot.width() / 5);
    QVERIFY(falling > plot.width() / 5);
    QVERIFY2(narrowest >= 2, qPrintable(QString::number(narrowest)));
    // Keeps bars from being merged too coarsely: a bar and its gap must take less than 6 px on
    // average, so a plot 270 px wide needs more than 45 bars.
    QVERIFY2(runs > plot.width() / 6, qPrintable(QString::number(runs)));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestChartView)
#include "tst_chartview.moc"
