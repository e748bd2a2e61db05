// Candles, moving averages, per-cent change and volume direction: the rules behind the chart types.

#include "chart/candles.h"
#include "chart/movingaverage.h"
#include "chart/percentchange.h"
#include "chart/studytext.h"
#include "chart/volumedirection.h"
#include "core/localeformats.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace CandleStep;

namespace {

// 2023-11-14 00:00:00 UTC, a Tuesday.
constexpr double T0 = 1699920000000.0;

// Test rows keep their numbers as QList, while the chart functions take std::vector, so every
// series is copied through here first.
std::vector<double> vec(const QList<double> &list)
{
    // The braces pick the range constructor: list iterators don't convert to double, so they can't
    // be read as two elements.
    return { list.begin(), list.end() };
}

// Values as text, "-" for undefined, so that a row's whole result compares at once.
QString joined(const std::vector<double> &values)
{
    QStringList parts;
    // Twelve significant digits hide rounding in a double's last places, yet still show an average
    // that is off by a larger residue.
    for (double v : values)
        parts << (std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'g', 12));
    return parts.join(u' ');
}

// "start+minutes o/h/l/c [first..last]", with "*" after a partial candle; starts in minutes after T0.
QString described(const std::vector<Candle> &candles)
{
    // The bracketed numbers are inclusive indexes into the input points, so [0..5] covers six of
    // them. A bucket that begins before T0 shows a negative start. Numbers are formatted with
    // arg's default of six significant digits, so keep prices in the rows short enough to be told
    // apart.
    QStringList parts;
    for (const Candle &c : candles) {
        parts << QStringLiteral("%1+%2 %3/%4/%5/%6 [%7..%8]%9")
                     .arg((c.start - T0) / Minute)
                     .arg((c.end - c.start) / Minute)
                     .arg(c.open)
                     .arg(c.high)
                     .arg(c.low)
                     .arg(c.close)
                     .arg(c.first)
                     .arg(c.last)
                     .arg(c.partial ? QStringLiteral("*") : QString());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Qt Test calls each _data slot before the test of the same name and then runs that test once per
// row. The two tests without a _data slot run once. Columns are fetched by name and type, so a
// changed column must be changed in both slots.
class TestChartStudies : public QObject
{
    Q_OBJECT

private slots:
    void bucketForRange_data();
    void bucketForRange();
    void candles_data();
    void candles();
    void bucketText_data();
    void bucketText();
    void candleCsv();
    void candleReadOut();
    void averageOverTime_data();
    void averageOverTime();
    void averageOverCount_data();
    void averageOverCount();
    void percentChange_data();
    void percentChange();
    void volumeDirection_data();
    void volumeDirection();
    void volumeUnderCandles_data();
    void volumeUnderCandles();
};

// The spans and widths here give between 12 candles (an hour at 5 minutes) and 90 (90 days at a
// day). The 7 and 14 day rows share one width, 42 and 84 candles.
void TestChartStudies::bucketForRange_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("bucket");
    QTest::newRow("1 day: 30 minutes") << Day << 30 * Minute;
    QTest::newRow("7 days: 4 hours") << 7 * Day << 4 * Hour;
    QTest::newRow("14 days: 4 hours") << 14 * Day << 4 * Hour;
    QTest::newRow("30 days: a day") << 30 * Day << Day;
    QTest::newRow("90 days: a day") << 90 * Day << Day;
    QTest::newRow("a year: a week") << 365 * Day << Week;
    QTest::newRow("an hour: the narrowest") << Hour << 5 * Minute;
}

void TestChartStudies::bucketForRange()
{
    QFETCH(double, span);
    QFETCH(double, bucket);
    QCOMPARE(CandleBucketFor(span), bucket);
}

void TestChartStudies::candles_data()
{
    QTest::addColumn<QList<double>>("minutes"); // after T0
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<double>("bucket");
    QTest::addColumn<QString>("expected");

    // 1 / 60000 of a minute is one millisecond. Buckets include their start and exclude their end,
    // so the point at exactly 30 opens the second candle. That candle has no "*" although its last
    // price is at 45: one more step of 15 would reach its end at 60.
    QTest::newRow("a bucket's start opens it; a millisecond before closes the one before")
        << QList<double> { 0, 30 - 1 / 60000.0, 30, 45 } << QList<double> { 10, 12, 9, 11 } << 30 * Minute
        << "0+30 10/12/10/12 [0..1], 30+30 9/11/9/11 [2..3]";
    QTest::newRow("high and low from inside the bucket")
        << QList<double> { 0, 5, 10, 15, 20, 25 } << QList<double> { 10, 14, 8, 9, 13, 11 } << 30 * Minute
        << "0+30 10/14/8/11 [0..5]";
    // The buckets from 30 to 120 hold no points and are left out rather than filled with the last
    // price. The last candle is partial: after 120 and 125, a further step of 5 reaches only 130
    // of 150.
    QTest::newRow("a gap in the data leaves no candle")
        << QList<double> { 0, 5, 10, 120, 125 } << QList<double> { 1, 2, 3, 4, 5 } << 30 * Minute
        << "0+30 1/3/1/3 [0..2], 120+30 4/5/4/5 [3..4]*";
    QTest::newRow("one point per bucket")
        << QList<double> { 0, 1440, 2880 } << QList<double> { 5, 6, 4 } << Day
        << "0+1440 5/5/5/5 [0..0], 1440+1440 6/6/6/6 [1..1], 2880+1440 4/4/4/4 [2..2]";
    QTest::newRow("partial last bucket: the latest price mid-bucket") << QList<double> { 0, 5, 10, 15, 20, 25,
        33 } << QList<double> { 1, 1, 1, 1, 1, 2, 3 } << 30 * Minute << "0+30 1/2/1/2 [0..5], 30+30 3/3/3/3 [6..6]*";
    // T0 is midnight UTC, so the 4-hour bucket around minute 70 begins at 0, not at 70. The point
    // at 250 falls in the next one, which begins at 240.
    QTest::newRow("aligned to UTC hours, not to the first point") << QList<double> { 70, 130,
        250 } << QList<double> { 1, 2, 3 } << 4 * Hour << "0+240 1/2/1/2 [0..1], 240+240 3/3/3/3 [2..2]*";
    // T0 is a Tuesday, so its week began 1440 minutes earlier and lasts 10080. Plain multiples of
    // a week counted from 1970-01-01, a Thursday, would begin on Thursdays instead.
    QTest::newRow("weeks start on Monday")
        << QList<double> { 0 } << QList<double> { 7 } << Week << "-1440+10080 7/7/7/7 [0..0]*";
    // One point has an infinite price, another has no time. Neither reaches the high or the close,
    // but the indexes still count them: the range runs to 3, the place of the last usable point.
    QTest::newRow("points without a number are passed over")
        << QList<double> { 0, 5, qQNaN(), 10 } << QList<double> { 1, qInf(), 9, 2 } << 30 * Minute
        << "0+30 1/2/1/2 [0..3]*";
    QTest::newRow("no points") << QList<double> {} << QList<double> {} << Day << "";
}

void TestChartStudies::candles()
{
    QFETCH(QList<double>, minutes);
    QFETCH(QList<double>, prices);
    QFETCH(double, bucket);
    QFETCH(QString, expected);
    std::vector<double> xs;
    // A NaN minute stays NaN through this sum, which is how a row gives a point without a time.
    for (double m : minutes)
        xs.push_back(T0 + m * Minute);
    QCOMPARE(described(BuildCandles(xs, vec(prices), bucket)), expected);
}

void TestChartStudies::bucketText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("bucket"); // 0: refused
    QTest::newRow("minutes") << "30m" << 30 * Minute;
    QTest::newRow("hours, any case and blanks") << " 4H " << 4 * Hour;
    QTest::newRow("days") << "1d" << Day;
    // 52 weeks is the largest width accepted; the next row, one week more, is refused.
    QTest::newRow("a year of weeks") << "52w" << 52 * Week;
    QTest::newRow("more than a year") << "53w" << 0.0;
    QTest::newRow("zero") << "0h" << 0.0;
    QTest::newRow("no unit") << "30" << 0.0;
    QTest::newRow("negative") << "-1d" << 0.0;
    QTest::newRow("fraction") << "1.5h" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestChartStudies::bucketText()
{
    QFETCH(QString, text);
    QFETCH(double, bucket);
    // A refused text comes back as an empty optional and is compared as 0, a width no accepted row
    // expects.
    QCOMPARE(ParseCandleBucket(text).value_or(0.0), bucket);
}

void TestChartStudies::candleCsv()
{
    // The low price must keep all its 16 digits in the export, with no rounding for display. The
    // bucket's end, the indexes and the partial mark don't appear in it.
    const std::vector<Candle> candles { { T0, T0 + Hour, 1.5, 2, 8.942189806384498e-05, 43012.52, 0, 3, false } };
    QCOMPARE(CandleCsv(candles),
        QByteArray("time,open,high,low,close\n2023-11-14T00:00:00Z,1.5,2,8.942189806384498e-05,43012.52\n"));
}

void TestChartStudies::candleReadOut()
{
    // A start at midnight is shown as a bare date, while the end at 04:00 carries its time. The
    // partial flag adds "(so far)".
    const Candle candle { T0, T0 + 4 * Hour, 43000, 43500.5, 42000, 43012.52, 0, 10, true };
    QCOMPARE(CandleHoverText(candle, QStringLiteral("USD"), LocaleFormats::enUS()),
        QStringLiteral("11/14/2023 – 11/14/2023 04:00:00 AM (so far)\rOpen: 43,000.00 USD\rHigh: 43,500.50 USD\r"
                       "Low: 42,000.00 USD\rClose: 43,012.52 USD"));
    // A change that rounds to zero loses its sign: -0.004 reads 0.00, without a minus, while 3.254
    // reads +3.25.
    QCOMPARE(CompareHoverText(T0, QStringLiteral("Bitcoin (btc)"), 3.254, QStringLiteral("Ethereum (eth)"), -0.004,
                 LocaleFormats::enUS()),
        QStringLiteral("11/14/2023\rBitcoin (btc): +3.25 %\rEthereum (eth): 0.00 %"));
}

void TestChartStudies::averageOverTime_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<double>("span");
    QTest::addColumn<QString>("expected");
    // The window excludes its own start: at 2 it holds the points at 1 and 2, (20 + 30) / 2 = 25,
    // and at 4 only the point at 4, so 40. The first two points have less than 2 of history and
    // stay undefined.
    QTest::newRow("undefined until the window is covered; uneven steps count each point")
        << QList<double> { 0, 1, 2, 4, 8 } << QList<double> { 10, 20, 30, 40, 50 } << 2.0 << "- - 25 40 50";
    QTest::newRow("a window exactly the series' length")
        << QList<double> { 0, 1, 2 } << QList<double> { 3, 6, 9 } << 2.0 << "- - 7.5";
    QTest::newRow("a window longer than the series: never defined")
        << QList<double> { 0, 1, 2 } << QList<double> { 3, 6, 9 } << 5.0 << "- - -";
    // Near 1e8 a double moves in steps of about 1.5e-8, so a plain running sum that adds 1e-6 and
    // later takes 1e8 out again ends visibly off 1e-06.
    QTest::newRow("a tiny price after a huge one leaves no residue")
        << QList<double> { 0, 1, 2, 3 } << QList<double> { 1e8, 1e8, 1e-6, 1e-6 } << 2.0 << "- - 50000000 1e-06";
}

void TestChartStudies::averageOverTime()
{
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    QFETCH(double, span);
    QFETCH(QString, expected);
    QCOMPARE(joined(MovingAverageOverTime(vec(xs), vec(ys), span)), expected);
}

void TestChartStudies::averageOverCount_data()
{
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three") << QList<double> { 1, 2, 3, 4, 5 } << 3 << "- - 2 3 4";
    QTest::newRow("one: the values") << QList<double> { 1, 2, 3 } << 1 << "1 2 3";
    QTest::newRow("more than there are") << QList<double> { 1, 2 } << 3 << "- -";
    // A count of zero must give undefined values rather than a division by zero.
    QTest::newRow("zero: undefined") << QList<double> { 1, 2 } << 0 << "- -";
}

void TestChartStudies::averageOverCount()
{
    QFETCH(QList<double>, ys);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(joined(MovingAverageOverCount(vec(ys), count)), expected);
}

void TestChartStudies::percentChange_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<double>("from");
    QTest::addColumn<QString>("expected");
    QTest::newRow("from the first point")
        << QList<double> { 10, 20, 30 } << QList<double> { 200, 100, 300 } << 10.0 << "0 -50 50";
    // The base is the first point at or after 15, the price 100 at 20. The point before it is
    // still measured against that base: (200 - 100) / 100 is 100 %.
    QTest::newRow("from the first point in view")
        << QList<double> { 10, 20, 30 } << QList<double> { 200, 100, 300 } << 15.0 << "100 0 200";
    QTest::newRow("nothing in view") << QList<double> { 10, 20 } << QList<double> { 1, 2 } << 25.0 << "- -";
    // Dividing by a zero base has no meaning, so the whole series is undefined, including the
    // later point with a price of 2.
    QTest::newRow("a start price of zero compares with nothing")
        << QList<double> { 10, 20 } << QList<double> { 0, 2 } << 0.0 << "- -";
}

void TestChartStudies::percentChange()
{
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    QFETCH(double, from);
    QFETCH(QString, expected);
    const std::vector<double> times = vec(xs);
    // The two functions are tested as a pair: whatever FirstPointFrom returns when no point is in
    // view, PercentChangeFrom must turn into an undefined series.
    QCOMPARE(joined(PercentChangeFrom(vec(ys), FirstPointFrom(times, from))), expected);
}

void TestChartStudies::volumeDirection_data()
{
    QTest::addColumn<QList<double>>("volumeXs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("prices");
    // Prices at 1..5: 10, 12, 12, 11, 13.
    QTest::newRow("same times: first unknown, a held price counts as up")
        << QList<double> { 1, 2, 3, 4, 5 } << "? + + - +"
        << "10 12 12 11 13";
    // Nothing precedes 0.5, so it has neither price nor direction. At 2.5 the price is 12, from
    // time 2, and is compared with the price before it, 10, not with the previous bar, whose price
    // is unknown.
    QTest::newRow("a time without its own price takes the latest before it")
        << QList<double> { 0.5, 2.5, 4.5 } << "? + -"
        << "? 12 11";
    // A single bar still gets a direction, since 13 is compared with the earlier price 11 and not
    // with another bar.
    QTest::newRow("after the last price") << QList<double> { 9 } << "+"
                                          << "13";
}

void TestChartStudies::volumeDirection()
{
    QFETCH(QList<double>, volumeXs);
    QFETCH(QString, expected);
    QFETCH(QString, prices);
    const std::vector<double> px { 1, 2, 3, 4, 5 }, py { 10, 12, 12, 11, 13 };
    QString got;
    for (VolumeDirection d : VolumeDirections(px, py, vec(volumeXs)))
        got += QString(d == VolumeDirection::Up ? u'+' : d == VolumeDirection::Down ? u'-' : u'?') + u' ';
    QCOMPARE(got.trimmed(), expected);
    // The price at each bar, which a bar standing for several steps takes its direction from
    QStringList gotPrices;
    // A bar earlier than the first price comes back as NaN, shown here as "?".
    for (double price : PricesAtTimes(px, py, vec(volumeXs)))
        gotPrices << (std::isnan(price) ? QStringLiteral("?") : QString::number(price));
    QCOMPARE(gotPrices.join(u' '), prices);
}

void TestChartStudies::volumeUnderCandles_data()
{
    QTest::addColumn<QList<double>>("volumeXs");
    QTest::addColumn<QString>("expected"); // "middle of the bucket in hours:volume direction" per bar
    // Hourly prices from T0 over a day and a half, falling in the first 12 hours and rising after: three 12-hour
    // candles (the last one partial, its last price at 35 h).
    QTest::newRow("volumes on the prices' times: each candle's close")
        << QList<double> { 0, 1, 11, 12, 23, 24, 35 } << "6:11- 18:23+ 30:35+";
    // The first candle's last price is at 11 and the third's at 35. The third has no volume at 35,
    // so it takes the latest one before that within its bucket, from 30.
    QTest::newRow("a bucket without a volume has no bar") << QList<double> { 0, 11, 30 } << "6:11- 30:30+";
    // The first candle closes with its price at 11, so the volume at 11.5 comes too late for it
    // and it gets no bar. The second takes the volume at 12.
    QTest::newRow("a volume after the close waits for its own candle") << QList<double> { 11.5, 12 } << "18:12+";
    QTest::newRow("no volumes") << QList<double> {} << "";
}

void TestChartStudies::volumeUnderCandles()
{
    QFETCH(QList<double>, volumeXs);
    QFETCH(QString, expected);
    std::vector<double> px, py;
    for (int h = 0; h <= 35; ++h) {
        px.push_back(T0 + h * Hour);
        // The first candle runs from 100 down to 89 and so points down; the other two, 112 to 123
        // and 124 to 135, point up.
        py.push_back(h < 12 ? 100.0 - h : 100.0 + h);
    }
    const std::vector<Candle> candles = BuildCandles(px, py, 12 * Hour);
    // A wrong number of candles stops the test here, before the bars are compared. The cast is
    // needed because QCOMPARE wants both sides of one type.
    QCOMPARE(candles.size(), size_t(3));
    // Each volume is the hour it was taken at, so that a bar shows which one it took.
    std::vector<double> vx, vy;
    for (double h : volumeXs) {
        vx.push_back(T0 + h * Hour);
        vy.push_back(h);
    }
    // px must be the same times the candles were built from, because a candle's first and last are
    // indexes into them.
    const CandleVolumeBars bars = VolumesAtCandleCloses(candles, px, vx, vy);
    QStringList got;
    // xs, ys and directions run in parallel, one entry per bar. Candles without a volume have no
    // entry, so i is not a candle's index.
    for (size_t i = 0; i < bars.xs.size(); ++i) {
        got << QStringLiteral("%1:%2%3")
                   .arg((bars.xs[i] - T0) / Hour)
                   .arg(bars.ys[i])
                   .arg(QChar(bars.directions[i] > 0 ? u'+' : u'-'));
    }
    QCOMPARE(got.join(u' '), expected);
}

// This main starts no GUI application, so the tests run without a display. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestChartStudies)
#include "tst_chartstudies.moc"
