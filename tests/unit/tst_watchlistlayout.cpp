// The watchlist's layout rules: the short form of large amounts, which columns fit a width, and the sort.

#include "core/localeformats.h"
#include "markets/compactamount.h"
#include "markets/marketrow.h"
#include "markets/watchlistcolumns.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Marks a value the service didn't give. A plain double keeps the calls in sortOrder() short;
// known() turns it into an empty optional.
constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();

// Tests with isnan() because NaN is unequal even to itself, so "v == Unknown" would never hold.
std::optional<double> known(double v)
{
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

/// A line with a name and the values the sort looks at; an empty name: a favourite not found.
WatchlistLine line(const QString &id, const QString &name, double price, double change24h = Unknown,
    std::vector<double> sparkline = {})
{
    WatchlistLine l { id, std::nullopt };
    // A null name, as QString() gives, leaves the line without a row. A name of "" isn't null and
    // would still make a row.
    if (name.isNull())
        return l;
    MarketRow r;
    r.id = id;
    r.name = name;
    r.price = known(price);
    r.change24h = known(change24h);
    r.sparkline = std::move(sparkline);
    l.row = r;
    return l;
}

// Turns the indices the sort returns into ids, so that a failed comparison shows readable names.
// The indices must lie within lines, as operator[] doesn't check them.
QStringList ids(const std::vector<WatchlistLine> &lines, const std::vector<int> &order)
{
    QStringList out;
    for (const int i : order)
        out << lines[size_t(i)].id;
    return out;
}

} // namespace

// Qt Test runs each test slot once for each row of the slot with the same name and "_data". A new
// rule is best added as a row, whose title then names the failure.
class TestWatchlistLayout : public QObject
{
    Q_OBJECT

private slots:
    void compactAmount_data();
    void compactAmount();
    void fullAmount_data();
    void fullAmount();
    void columnsThatFit_data();
    void columnsThatFit();
    void sortOrder_data();
    void sortOrder();
};

void TestWatchlistLayout::compactAmount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("de");
    // The no-break space keeps number and unit on one line. Made from its code, it can't be
    // mistaken for an ordinary space, which would fail the comparison.
    const QString nb(QChar(0x00A0));
    // 1.2345e12 / 1e12 is 1.2345, which two decimals cut to 1.23.
    QTest::newRow("trillions, two decimals below 10") << 1.2345e12 << "1.23" + nb + "T"
                                                      << "1,23" + nb + "T";
    QTest::newRow("billions, one decimal from 100") << 845.24e9 << "845.2" + nb + "B"
                                                    << "845,2" + nb + "B";
    QTest::newRow("millions, one decimal from 10") << 12.345e6 << "12.3" + nb + "M"
                                                   << "12,3" + nb + "M";
    QTest::newRow("thousands") << 5432.1 << "5.43" + nb + "K"
                               << "5,43" + nb + "K";
    // 1.125 is exact in binary, so this is a true tie; rounding half to even would give 1.12.
    QTest::newRow("halfway away from zero") << 1.125e9 << "1.13" + nb + "B"
                                            << "1,13" + nb + "B";
    // The decimals follow the rounded value: 9.996 is below 10, but two decimals would make it
    // 10.00, so it's shown with one, as 10.0.
    QTest::newRow("9.996 M carries to one decimal") << 9.996e6 << "10.0" + nb + "M"
                                                    << "10,0" + nb + "M";
    // 999.96 at one decimal would read 1,000.0 B, so the amount moves to the next unit and gets
    // that unit's two decimals.
    QTest::newRow("999.96 B carries into trillions") << 999.96e9 << "1.00" + nb + "T"
                                                     << "1,00" + nb + "T";
    QTest::newRow("999.96 carries into thousands") << 999.96 << "1.00" + nb + "K"
                                                   << "1,00" + nb + "K";
    // There is no unit above T, so the number itself grows: 1e15 / 1e12 is 1000, grouped by the
    // locale.
    QTest::newRow("beyond the trillions, grouped") << 1.0e15 << "1,000.0" + nb + "T"
                                                   << "1.000,0" + nb + "T";
    QTest::newRow("below 1000") << 845.24 << "845.2"
                                << "845,2";
    QTest::newRow("below 10") << 5.5 << "5.50"
                              << "5,50";
    // Two decimals would show 0.00 here, so small amounts keep their leading significant digits.
    QTest::newRow("below 1, as a price") << 0.0034 << "0.0034"
                                         << "0,0034";
    QTest::newRow("zero") << 0.0 << "0.00"
                          << "0,00";
}

void TestWatchlistLayout::compactAmount()
{
    QFETCH(double, value);
    QFETCH(QString, en);
    QFETCH(QString, de);
    QCOMPARE(CompactAmountText(value, LocaleFormats::enUS()), en);
    QCOMPARE(CompactAmountText(value, LocaleFormats::deDE()), de);
}

void TestWatchlistLayout::fullAmount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("de");
    // The fraction .6 rounds the last unit up, from 890 to 891.
    QTest::newRow("grouped whole units") << 1234567890.6 << "1,234,567,891"
                                         << "1.234.567.891";
    // A value this large must still be written out digit by digit, not as a power of ten.
    QTest::newRow("exponent form") << 1.0e15 << "1,000,000,000,000,000"
                                   << "1.000.000.000.000.000";
    QTest::newRow("below 1000 as a price") << 845.2 << "845.20"
                                           << "845,20";
    QTest::newRow("below 1") << 0.0034 << "0.0034"
                             << "0,0034";
}

void TestWatchlistLayout::fullAmount()
{
    QFETCH(double, value);
    QFETCH(QString, en);
    QFETCH(QString, de);
    QCOMPARE(FullAmountText(value, LocaleFormats::enUS()), en);
    QCOMPARE(FullAmountText(value, LocaleFormats::deDE()), de);
}

void TestWatchlistLayout::columnsThatFit_data()
{
    // Widths of coin (its least), price, 1h, 24h, 7d, line, cap, volume, rank: 100 + 8 * 50 = 500 in all.
    QTest::addColumn<int>("available");
    QTest::addColumn<QString>("shown"); // one letter a column: x shown, . left out
    QTest::newRow("all fit") << 500 << "xxxxxxxxx";
    // At 499 the full 500 no longer fits, and dropping the rank brings the sum to 450.
    QTest::newRow("one pixel short: rank goes") << 499 << "xxxxxxxx.";
    // Without rank and volume the columns need 400, still over 360; without the cap they need 350.
    QTest::newRow("from the right") << 360 << "xxxxxx...";
    // Dropping the line leaves 300, and dropping 7d leaves 250, which fits 260. 24h is passed
    // over.
    QTest::newRow("24 h stays while 7 d and the line go") << 260 << "xxxx.....";
    // 250 is one pixel too much, so 1h goes as well and 200 remain.
    QTest::newRow("1 h goes last") << 249 << "xx.x.....";
    // Coin, price and 24h stay whatever the width, though they need 200 here.
    QTest::newRow("too narrow even for the kept ones") << 10 << "xx.x.....";
}

void TestWatchlistLayout::columnsThatFit()
{
    QFETCH(int, available);
    QFETCH(QString, shown);
    std::vector<int> widths(WatchlistColumnCount, 50);
    widths[0] = 100;
    QString got;
    // One letter is added per returned flag, so a result with too few or too many columns fails
    // the comparison too.
    for (const bool s : WatchlistColumnsThatFit(widths, available))
        got += s ? u'x' : u'.';
    QCOMPARE(got, shown);
}

void TestWatchlistLayout::sortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("ids");
    // Column -1 means no sort, and even the line without a row keeps its place.
    QTest::newRow("unsorted: the favourites' order")
        << -1 << int(Qt::AscendingOrder) << QStringList { "b", "gone", "a", "c", "d" };
    // The names in order are Alpha, beta, delta, Gamma. A sort that minds case would put Gamma
    // before beta.
    QTest::newRow("coin A to Z, case ignored, not found last")
        << int(WatchlistColumn::Coin) << int(Qt::AscendingOrder) << QStringList { "a", "b", "d", "c", "gone" };
    QTest::newRow("coin Z to A, not found still last")
        << int(WatchlistColumn::Coin) << int(Qt::DescendingOrder) << QStringList { "c", "d", "b", "a", "gone" };
    // Two lines lack a price. "d" has a row and comes before "gone", which has none, although
    // "gone" stands earlier in the input.
    QTest::newRow("price up, unknown last")
        << int(WatchlistColumn::Price) << int(Qt::AscendingOrder) << QStringList { "c", "b", "a", "d", "gone" };
    QTest::newRow("price down, unknown still last")
        << int(WatchlistColumn::Price) << int(Qt::DescendingOrder) << QStringList { "a", "b", "c", "d", "gone" };
    // "b" and "a" both changed by 1.5. Descending order mustn't be made by reversing the ascending
    // one, or the two would swap.
    QTest::newRow("equal changes keep the favourites' order")
        << int(WatchlistColumn::Change24h) << int(Qt::DescendingOrder) << QStringList { "b", "a", "c", "d", "gone" };
    // From first to last point the lines rise by 100% (c), 20% (a) and 10% (b); "d" has no points.
    QTest::newRow("the 7-day line by its change; none last")
        << int(WatchlistColumn::Sparkline) << int(Qt::DescendingOrder) << QStringList { "c", "a", "b", "d", "gone" };
}

void TestWatchlistLayout::sortOrder()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, ids);
    const std::vector<WatchlistLine> lines = {
        line("b", "beta", 20, 1.5, { 10, 11 }),
        line("gone", QString(), Unknown),
        line("a", "Alpha", 300, 1.5, { 10, 12 }),
        line("c", "Gamma", 1, -3, { 10, 20 }),
        line("d", "delta", Unknown, Unknown),
    };
    // The leading :: is needed because the fetched variable ids hides the helper function of that
    // name.
    QCOMPARE(::ids(lines, WatchlistSortOrder(lines, column, Qt::SortOrder(order))), ids);
}

// The rules tested are plain functions, so no application object is created.
QTEST_APPLESS_MAIN(TestWatchlistLayout)
#include "tst_watchlistlayout.moc"
