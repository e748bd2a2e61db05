/*
 * Tests the figures for a band measured between two points of a price series: change, per cent,
 * high, low and count of points, then the search for the nearest point and the texts made from the
 * figures. A _data method fills a table, and Qt Test runs the slot of the same name once per row.
 * The figure and nearest-point tables rest on the shared series below, so a changed number there
 * shifts expected values in both. The text rows hand in no series, so their high and low come from
 * the two ends alone.
 */
#include "chart/measure.h"
#include "core/localeformats.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Ten points a second apart, with a peak of 20 at 7000 and a trough of 5 at 8000.
const std::vector<double> kXs { 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000 };
// Paired with the times above by index, so both lists must keep the same length and order.
const std::vector<double> kYs { 10, 12, 8, 15, 9, 11, 20, 5, 7, 10 };

} // namespace

class TestMeasure : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void nonFinitePricesPassedOver();
    void nearestPoint_data();
    void nearestPoint();
    void texts_data();
    void texts();
};

void TestMeasure::figures_data()
{
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("p0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("p1");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("percent"); // NaN: none
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("low");
    QTest::addColumn<int>("inside");

    // NaN is only a mark in the table: figures() reads it as "no per cent expected" and then skips
    // the numeric check.
    const double none = std::nan("");
    // The times 2000 to 6000, both ends included, hold 12, 8, 15, 9 and 11: five points, high 15,
    // low 8. The change is 11 - 12 = -1, which is -8.33 % of 12.
    QTest::newRow("forward") << 2000.0 << 12.0 << 6000.0 << 11.0 << -1.0 << -100.0 / 12 << 15.0 << 8.0 << 5;
    // The earlier time is the start whichever end was set first. Without that swap the change
    // would be +1, on a base of 11.
    QTest::newRow("dragged backward: the same band")
        << 6000.0 << 11.0 << 2000.0 << 12.0 << -1.0 << -100.0 / 12 << 15.0 << 8.0 << 5;
    QTest::newRow("peak and trough inside")
        << 5000.0 << 9.0 << 9000.0 << 7.0 << -2.0 << -100.0 * 2 / 9 << 20.0 << 5.0 << 5;
    QTest::newRow("the whole series") << 1000.0 << 10.0 << 10000.0 << 10.0 << 0.0 << 0.0 << 20.0 << 5.0 << 10;
    QTest::newRow("beyond both ends") << 0.0 << 10.0 << 20000.0 << 10.0 << 0.0 << 0.0 << 20.0 << 5.0 << 10;
    // A zero base would mean dividing by zero. The low of 0 comes from the end itself, since the
    // points inside are 10 and 12.
    QTest::newRow("start price zero: no per cent")
        << 1000.0 << 0.0 << 2000.0 << 12.0 << 12.0 << none << 12.0 << 0.0 << 2;
    // A negative base would turn this rise of 16 into -400 %, so there is no per cent here either.
    QTest::newRow("start price below zero: no per cent")
        << 1000.0 << -4.0 << 2000.0 << 12.0 << 16.0 << none << 12.0 << -4.0 << 2;
    // No point lies from 2500 to 2600, so high and low are the two end prices and the count is 0.
    QTest::newRow("between two points: the ends alone")
        << 2500.0 << 12.0 << 2600.0 << 8.0 << -4.0 << -100.0 / 3 << 12.0 << 8.0 << 0;
    // Both ends are the same point, which is counted once.
    QTest::newRow("one point") << 4000.0 << 15.0 << 4000.0 << 15.0 << 0.0 << 0.0 << 15.0 << 15.0 << 1;
}

void TestMeasure::figures()
{
    QFETCH(double, t0);
    QFETCH(double, p0);
    QFETCH(double, t1);
    QFETCH(double, p1);
    QFETCH(double, change);
    QFETCH(double, percent);
    QFETCH(double, high);
    QFETCH(double, low);
    QFETCH(int, inside);

    const MeasureFigures f = Measure({ t0, p0 }, { t1, p1 }, kXs, kYs);
    QCOMPARE(f.start.time, std::min(t0, t1));
    QCOMPARE(f.end.time, std::max(t0, t1));
    QCOMPARE(f.change, change);
    QCOMPARE(f.changePercent.has_value(), !std::isnan(percent));
    // The absolute tolerance leaves room for rounding in another order of operations, and it also
    // works where the expected per cent is 0.
    if (f.changePercent)
        QVERIFY(std::abs(*f.changePercent - percent) < 1e-12);
    QCOMPARE(f.high, high);
    QCOMPARE(f.low, low);
    QCOMPARE(f.pointsInside, inside);
}

void TestMeasure::nonFinitePricesPassedOver()
{
    // Without NaN and infinity, 10, 8 and 9 remain. Had infinity taken part, the high would be
    // infinite.
    const std::vector<double> ys { 10, std::nan(""), 8, std::numeric_limits<double>::infinity(), 9 };
    const std::vector<double> xs { 1, 2, 3, 4, 5 };
    const MeasureFigures f = Measure({ 1, 10 }, { 5, 9 }, xs, ys);
    QCOMPARE(f.high, 10.0);
    QCOMPARE(f.low, 8.0);
    // With no finite price at all, high and low fall back to 0 instead of NaN.
    const MeasureFigures empty = Measure({ 1, std::nan("") }, { 2, std::nan("") }, {}, {});
    QVERIFY(!empty.changePercent);
    QCOMPARE(empty.high, 0.0);
    QCOMPARE(empty.low, 0.0);
}

void TestMeasure::nearestPoint_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("index");
    QTest::newRow("before the first") << -5.0 << 0;
    QTest::newRow("on a point") << 4000.0 << 3;
    QTest::newRow("nearer the earlier") << 4400.0 << 3;
    // 4500 is 500 away from both index 3 and index 4. One more, in the next row, makes it 501
    // against 499 and tips it to index 4.
    QTest::newRow("a tie: the earlier") << 4500.0 << 3;
    QTest::newRow("nearer the later") << 4501.0 << 4;
    QTest::newRow("after the last") << 1e9 << 9;
}

void TestMeasure::nearestPoint()
{
    QFETCH(double, time);
    QFETCH(int, index);
    QCOMPARE(NearestPointIndex(kXs, time), index);
    QCOMPARE(NearestPointIndex({}, time), -1);
}

void TestMeasure::texts_data()
{
    QTest::addColumn<double>("p0");
    QTest::addColumn<double>("p1");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("high");

    // 1234.56 / 40000 is 3.086 %, shown with two decimals and an explicit plus.
    QTest::newRow("a rise") << 40000.0 << 41234.56 << false << "+1,234.56"
                            << "+3.09%"
                            << "41,234.56";
    QTest::newRow("a fall, German") << 41234.56 << 40000.0 << true << "-1.234,56"
                                    << "-2,99%"
                                    << "41.234,56";
    QTest::newRow("no change shows no sign") << 5.0 << 5.0 << false << "0.00"
                                             << "0.00%"
                                             << "5.00";
    // Two decimals would show 0.00 here, so small prices get more of them. The per cent keeps its
    // two: 0.0000004 / 0.0000123 is 3.25 %.
    QTest::newRow("small coin") << 0.0000123 << 0.0000119 << false << "-0.0000004"
                                << "-3.25%"
                                << "0.0000123";
    QTest::newRow("from zero: no per cent") << 0.0 << 0.5 << false << "+0.5"
                                            << ""
                                            << "0.5";
}

void TestMeasure::texts()
{
    QFETCH(double, p0);
    QFETCH(double, p1);
    QFETCH(bool, german);
    QFETCH(QString, change);
    QFETCH(QString, percent);
    QFETCH(QString, high);

    const LocaleFormats locale = german ? LocaleFormats::deDE() : LocaleFormats::enUS();
    // 14 and 15 November 2023, 22:13:20 UTC
    const MeasureFigures f = Measure({ 1700000000000.0, p0 }, { 1700086400000.0, p1 }, {}, {});
    const MeasureTexts t = MeasureTextsFor(f, locale);
    QCOMPARE(t.startDate, german ? QStringLiteral("14.11.2023 22:13:20") : QStringLiteral("11/14/2023 10:13:20 PM"));
    QCOMPARE(t.endDate, german ? QStringLiteral("15.11.2023 22:13:20") : QStringLiteral("11/15/2023 10:13:20 PM"));
    QCOMPARE(t.change, change);
    QCOMPARE(t.changePercent, percent);
    QCOMPARE(t.high, high);
}

// This main() creates a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMeasure)
#include "tst_measure.moc"
