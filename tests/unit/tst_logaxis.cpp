/*
 * Checks a logarithmic chart axis: the mapping between values and pixels in both directions, the
 * choice and the texts of its ticks, and the range fitted to a set of data. An axis is built from
 * a low and a high value and the pixels of both, and its low value may lie at the larger pixel, as
 * on a screen, or at the smaller one. The tests also cover what has no logarithm, empty ranges and
 * the limits of double.
 */
#include "chart/logaxis.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <random>

class TestLogAxis : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void mappingRoundTrip_data();
    void mappingRoundTrip();
    void valuesNotAboveZero();
    void autoRange_data();
    void autoRange();
};

// The spacing in ticks() is 30 pixels and explains the rows. A negative height turns the axis
// round, with the low value at pixel 0.
void TestLogAxis::ticks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("height");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("texts"); // "*" when only the general rules are checked

    const QChar dot = u'.';
    // A decade has 100 pixels here. From 1 to 2 is log10(2) of that, 30.1 pixels, which just meets
    // the spacing.
    QTest::newRow("three decades: 1, 2, 5") << 1.0 << 1000.0 << 300.0 << dot << "1 2 5 10 20 50 100 200 500 1000";
    // At 50 pixels a decade the step from 1 to 2 would take 15, so powers of ten are all that
    // fits.
    QTest::newRow("six decades: powers of ten") << 1.0 << 1e6 << 300.0 << dot << "1 10 100 1000 10000 100000 1000000";
    // A decade has about 22 pixels, too few for one label each; every second power is about 44
    // apart.
    QTest::newRow("nine decades: every second power")
        << 1e-9 << 1.0 << 200.0 << dot << "0.00000001 0.000001 0.0001 0.01 1";
    // The narrowest step, from 9 to 10, is 0.0458 of a decade: 32 pixels at a height of 700, but
    // 27 at 600, where the next row falls back to 1, 2, 5.
    QTest::newRow("one decade with room: 1 to 9") << 1.0 << 10.0 << 700.0 << dot << "1 2 3 4 5 6 7 8 9 10";
    QTest::newRow("one decade, less room: 1, 2, 5") << 1.0 << 10.0 << 600.0 << dot << "1 2 5 10";
    QTest::newRow("zoomed in: round linear steps")
        << 37000.0 << 45000.0 << 300.0 << dot << "37000 38000 39000 40000 41000 42000 43000 44000 45000";
    // Of the series 1, 2, 5 just two values lie in this range, while steps of 0.5 give five
    // labels.
    QTest::newRow("less than a decade: linear steps give more") << 0.8 << 3.0 << 300.0 << dot << "1 1.5 2 2.5 3";
    QTest::newRow("decimal comma") << 0.01 << 1.0 << 300.0 << QChar(u',') << "0,01 0,02 0,05 0,1 0,2 0,5 1";
    QTest::newRow("tiny prices keep every digit")
        << 1e-12 << 1e-11 << 300.0 << dot << "0.000000000001 0.000000000002 0.000000000005 0.00000000001";
    QTest::newRow("pixels growing upward") << 1.0 << 1000.0 << -300.0 << dot << "1 2 5 10 20 50 100 200 500 1000";
    QTest::newRow("all of the doubles") << 1e-300 << 1e300 << 300.0 << dot << "*";
    QTest::newRow("a sliver of a range") << 1.0 << 1.0 + 1e-13 << 300.0 << dot << "*";
    QTest::newRow("a flat pixel range") << 1.0 << 1000.0 << 0.5 << dot << "*";
}

// Besides the expected labels: ticks ascend inside the range at their pixels, never closer than the spacing,
// and each label reads back as exactly the tick's value (nothing cut or rounded).
void TestLogAxis::ticks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, height);
    QFETCH(QChar, separator);
    QFETCH(QString, texts);

    const double spacing = 30;
    // The last two arguments are the pixels of low and of high: 300 and 0 for a height of 300, 0
    // and 300 for -300.
    const LogAxis axis(low, high, height > 0 ? height : 0, height > 0 ? 0 : -height);
    const std::vector<AxisTick> ticks = LogAxisTicks(axis, spacing, separator);
    QStringList got;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const AxisTick &t = ticks[i];
        got << t.text;
        // Leaves room for rounding at the ends, as a factor because the axis is logarithmic. For 1
        // to 1000 it is about 1.000000007.
        const double slack = std::pow(high / low, 1e-9);
        QVERIFY(t.value >= low / slack && t.value <= high * slack);
        QCOMPARE(t.pixel, axis.toPixel(t.value));
        if (i > 0) {
            QVERIFY(t.value > ticks[i - 1].value);
            QVERIFY(std::abs(t.pixel - ticks[i - 1].pixel) >= spacing);
        }
        // std::from_chars reads a dot as decimal separator whatever the locale, so a comma is
        // replaced first.
        QString dotted = t.text;
        dotted.replace(separator, u'.');
        const QByteArray latin = dotted.toLatin1();
        // Stays 0 if the label cannot be read, and the comparison then fails, as a tick's value is
        // above zero.
        double back = 0;
        std::from_chars(latin.constData(), latin.constData() + latin.size(), back);
        QCOMPARE(back, t.value);
    }
    // Ticks 30 pixels apart on 300 pixels can number 11 at most; on half a pixel there is room for
    // one.
    QVERIFY(double(ticks.size()) <= std::abs(height) / spacing + 1);
    if (texts != u"*")
        QCOMPARE(got.join(u' '), texts);
}

void TestLogAxis::mappingRoundTrip_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("bitcoin in dollars") << 15000.0 << 70000.0;
    QTest::newRow("a coin in bitcoin") << 1e-9 << 3e-8;
    QTest::newRow("a stable coin zoomed in") << 0.9998 << 1.0002;
    QTest::newRow("twelve decades") << 1e-6 << 1e6;
}

// What the hit test and the zoom rely on: the mapping rises with the value and the two directions undo each
// other, so a point's pixel and the value at a pixel agree.
void TestLogAxis::mappingRoundTrip()
{
    QFETCH(double, low);
    QFETCH(double, high);
    const LogAxis axis(low, high, 354, 10);
    QVERIFY(axis.isValid());
    QVERIFY(std::abs(axis.toPixel(low) - 354) < 1e-9);
    QVERIFY(std::abs(axis.toPixel(high) - 10) < 1e-9);

    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    double previousValue = 0, previousPixel = 1e9;
    std::vector<double> values;
    // Spreads the values evenly over the logarithm. Spread evenly over the value itself, about
    // nine in ten would fall into the top decade.
    for (int i = 0; i < 2000; ++i)
        values.push_back(low * std::pow(high / low, unit(rng)));
    // The check below compares each value with the one before it, so they must ascend.
    std::sort(values.begin(), values.end());
    for (const double v : values) {
        const double p = axis.toPixel(v);
        // A larger value lies higher up, at a smaller pixel. Equal pixels are allowed, since two
        // very close values may round to the same one.
        if (v > previousValue)
            QVERIFY(p <= previousPixel);
        previousValue = v;
        previousPixel = p;
        QVERIFY(std::abs(axis.toValue(p) - v) <= v * 1e-13);
        // A random pixel of the plot, from 10 to 354, tests the way back from pixel to value and
        // to pixel again.
        const double q = 10 + 344 * unit(rng);
        QVERIFY(std::abs(axis.toPixel(axis.toValue(q)) - q) < 1e-9);
        // The pointer on a point's pixel row finds a value drawn on that same row.
        const double row = std::round(p);
        QCOMPARE(std::round(axis.toPixel(axis.toValue(row))), row);
    }
}

// Values without a finite logarithm map to NaN, and an axis needs 0 < low < high and two different
// pixels to be valid.
void TestLogAxis::valuesNotAboveZero()
{
    const LogAxis axis(1, 100, 100, 0);
    QVERIFY(std::isnan(axis.toPixel(0)));
    QVERIFY(std::isnan(axis.toPixel(-5)));
    QVERIFY(std::isnan(axis.toPixel(std::nan(""))));
    QVERIFY(std::isnan(axis.toPixel(std::numeric_limits<double>::infinity())));
    QVERIFY(!LogAxis(0, 100, 100, 0).isValid());
    QVERIFY(!LogAxis(-1, 100, 100, 0).isValid());
    QVERIFY(!LogAxis(100, 1, 100, 0).isValid());
    QVERIFY(!LogAxis(1, 100, 5, 5).isValid());
    // An axis built without arguments has no range, and asking it for ticks gives an empty list.
    QVERIFY(LogAxisTicks(LogAxis(), 30).empty());
    // Far outside the plot the value stays a positive finite number.
    QCOMPARE(axis.toValue(1e12), std::numeric_limits<double>::denorm_min());
    // Pixel -1e12 lies some 2e10 decades above the axis, far beyond what a double can hold, so the
    // value stops at the largest one and does not become infinite.
    QCOMPARE(axis.toValue(-1e12), std::numeric_limits<double>::max());

    const std::vector<double> none { 0.0, -3.0, std::nan("") };
    QVERIFY(!FindPositiveExtent(none));
    // Zero, the negative number and infinity are left out, so the extent is that of 5, 0.25 and
    // 40.
    const std::vector<double> some { 0.0, 5.0, -3.0, 0.25, std::numeric_limits<double>::infinity(), 40.0 };
    const auto extent = FindPositiveExtent(some);
    QVERIFY(extent);
    QCOMPARE(extent->low, 0.25);
    QCOMPARE(extent->high, 40.0);
}

// The ends of the double range are included because widening the range for the padding could
// overflow or reach zero there.
void TestLogAxis::autoRange_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("a rising coin") << 0.012 << 4.5;
    QTest::newRow("a flat series") << 2.0 << 2.0;
    QTest::newRow("the largest doubles") << 1e300 << std::numeric_limits<double>::max();
    QTest::newRow("the smallest doubles") << std::numeric_limits<double>::denorm_min() << 1e-300;
}

// The data's extremes land padding pixels inside the plot, as the linear axis keeps them clear of the edges.
void TestLogAxis::autoRange()
{
    QFETCH(double, low);
    QFETCH(double, high);
    const double bottom = 354, top = 10, pad = 5;
    const LogAxis axis = AutoLogAxis({ low, high }, bottom, top, pad, pad);
    QVERIFY(axis.isValid());
    // Inside the plot always; at the extremes of the doubles there may be no room left for the padding.
    for (const double v : { low, high })
        QVERIFY(axis.toPixel(v) >= top - 1e-6 && axis.toPixel(v) <= bottom + 1e-6);
    // With 5 pixels of padding the lowest value lies at pixel 349 and the highest at 15.
    if (low < high && low > 1e-300 && high < 1e300) {
        QVERIFY(std::abs(axis.toPixel(low) - (bottom - pad)) < 1e-6);
        QVERIFY(std::abs(axis.toPixel(high) - (top + pad)) < 1e-6);
    }
    // A flat series has no extent of its own. The axis is widened around it, which puts the value
    // in the middle, at pixel 182.
    if (low == high)
        QVERIFY(std::abs(axis.toPixel(low) - (bottom + top) / 2) < 1e-6);
}

QTEST_GUILESS_MAIN(TestLogAxis)
#include "tst_logaxis.moc"
