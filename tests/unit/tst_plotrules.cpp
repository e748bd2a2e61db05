/*
 * Tests three drawing rules of the chart without drawing anything: the text of an axis label, the
 * size of the point markers for a given spacing, and the place of the measure box beside its band.
 * The rules take plain numbers and rectangles and return their result, so the rows can be checked
 * by hand arithmetic and no display is needed.
 */
#include "chart/measure.h"
#include "chart/plotrules.h"

#include <QtTest>

class TestPlotRules : public QObject
{
    Q_OBJECT

private slots:
    void axisLabels_data();
    void axisLabels();
    void markerSize_data();
    void markerSize();
    void measureBoxPlace_data();
    void measureBoxPlace();
};

void TestPlotRules::axisLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 43000.0 << "."
                           << "43000";
    QTest::newRow("trailing zeros dropped") << 43012.5 << "."
                                            << "43012.5";
    // Rounded at the seventh decimal, not cut: 0.12345678 becomes 0.1234568.
    QTest::newRow("seven decimals") << 0.12345678 << "."
                                    << "0.1234568";
    QTest::newRow("small") << 0.00001234 << "."
                           << "0.0000123";
    QTest::newRow("below the last decimal") << 0.00000001 << "."
                                            << "0";
    QTest::newRow("negative") << -0.5 << "."
                              << "-0.5";
    // Rounding gives minus zero, which would read "-0" once its trailing zeros are dropped.
    QTest::newRow("no negative zero") << -0.00000001 << "."
                                      << "0";
    QTest::newRow("decimal comma") << 1234.5 << ","
                                   << "1234,5";
}

void TestPlotRules::axisLabels()
{
    QFETCH(double, value);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(AxisLabelText(value, separator.at(0)), text);
}

void TestPlotRules::markerSize_data()
{
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("size");
    QTest::newRow("far apart") << 40.0 << 5;
    QTest::newRow("3 px apart") << 3.0 << 5;
    QTest::newRow("2.5 px") << 2.5 << 4;
    // 660 / 365 is about 1.8 pixels between points.
    QTest::newRow("365 days on 660 px") << 1.8 << 3;
    QTest::newRow("denser than pixels") << 0.3 << 2;
    // A single point has no neighbour to measure a spacing to, so 0 must be accepted.
    QTest::newRow("one point") << 0.0 << 2;
}

void TestPlotRules::markerSize()
{
    QFETCH(double, spacing);
    QFETCH(int, size);
    QCOMPARE(MarkerSize(spacing), size);
}

void TestPlotRules::measureBoxPlace_data()
{
    // A plot from x 40 to 439 and y 20 to 219; the box keeps 4 px inside it and 8 px beside the band.
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QRectF>("place"); // null: no room
    const QSizeF box(100, 60);
    // The band's last pixel is 90, the columns 91 to 98 stay clear and the box starts at 99. Its
    // top is 20 + 4 = 24.
    QTest::newRow("room on the right") << 60.0 << 90.0 << box << QRectF(99, 24, 100, 60);
    QTest::newRow("dragged backwards") << 90.0 << 60.0 << box << QRectF(99, 24, 100, 60);
    // 327 + 9 = 336, and the box ends at 435, the last column inside the 4 px margin.
    QTest::newRow("just fits on the right") << 60.0 << 327.0 << box << QRectF(336, 24, 100, 60);
    // On the right the box would end at 436, one too far. On the left it starts at 200 - 8 - 100 =
    // 92.
    QTest::newRow("a pixel short: left of the band") << 200.0 << 328.0 << box << QRectF(92, 24, 100, 60);
    QTest::newRow("near the right edge") << 380.0 << 420.0 << box << QRectF(272, 24, 100, 60);
    // Neither side has room, so the box must cover part of the band. At the left end it hides the
    // columns 120 to 143, at the right end 336 to 430, so left wins.
    QTest::newRow("wide band: the left end hides less") << 120.0 << 430.0 << box << QRectF(44, 24, 100, 60);
    QTest::newRow("wide band: the right end hides less") << 50.0 << 360.0 << box << QRectF(336, 24, 100, 60);
    QTest::newRow("wider than the plot") << 60.0 << 90.0 << QSizeF(393, 60) << QRectF();
    QTest::newRow("taller than the plot") << 60.0 << 90.0 << QSizeF(100, 193) << QRectF();
    // The plot's 400 by 200 less 4 px on each side leaves 392 by 192, the largest box that has a
    // place. The two rows above exceed it by one pixel.
    QTest::newRow("exactly the inner plot") << 60.0 << 90.0 << QSizeF(392, 192) << QRectF(44, 24, 392, 192);
}

void TestPlotRules::measureBoxPlace()
{
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(QSizeF, box);
    QFETCH(QRectF, place);
    const std::optional<QRectF> got = MeasureBoxPlace(QRect(40, 20, 400, 200), x0, x1, box);
    QCOMPARE(got.value_or(QRectF()), place);
    // A null rectangle in the table means no place. The line above cannot tell an empty result
    // from a null rectangle, so this is checked too.
    QCOMPARE(got.has_value(), !place.isNull());
}

QTEST_GUILESS_MAIN(TestPlotRules)
#include "tst_plotrules.moc"
