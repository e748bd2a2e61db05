// The portfolio's value over time: which times, which price counts at each, what a coin without a price yet
// adds, and the cost basis of what is held.

#include "portfolio/valueseries.h"
#include "portfoliofixture.h"

#include <QtTest>

using PriceMap = std::map<QString, std::vector<PricePoint>>;
// The alias is needed here: the comma between std::map's arguments would split the macro's single
// argument in two.
Q_DECLARE_METATYPE(PriceMap)

namespace {

// The ids' order matters as well: bitcoin sorts before ethereum, and the row with equal numbers of
// points depends on it.
const QString Btc = QStringLiteral("bitcoin");
const QString Eth = QStringLiteral("ethereum");

/// Points at these hours after 2024-03-01, in this order, with these prices.
std::vector<PricePoint> Points(std::initializer_list<std::pair<int, double>> hoursAndPrices)
{
    // The points are not sorted, so a test can hand over a shuffled series by listing the hours
    // that way.
    std::vector<PricePoint> points;
    for (const auto &[hour, price] : hoursAndPrices)
        points.push_back({ At(0, hour), price });
    return points;
}

/// Each point as "hour: value, cost" with the coins that had no price yet: "3: 6, 5 (ethereum)".
QStringList Described(const ValueSeries &series)
{
    QStringList lines;
    for (size_t i = 0; i < series.points.size(); ++i) {
        const ValuePoint &p = series.points[i];
        QString line = QStringLiteral("%1: %2, %3")
                           .arg((p.timeMs - March1) / HourMs)
                           .arg(p.value)
                           .arg(p.cost ? QString::number(*p.cost) : QStringLiteral("unknown"));
        // Missing coins are looked up by the point's index, not its time, and are listed in the
        // order the series gives them.
        if (const QStringList missing = series.coinsWithoutPrice(i); !missing.isEmpty())
            line += QStringLiteral(" (%1)").arg(missing.join(QStringLiteral(", ")));
        lines.append(line);
    }
    return lines;
}

} // namespace

class TestValueSeries : public QObject
{
    Q_OBJECT

private slots:
    void valueAtEachTime_data();
    void valueAtEachTime();
};

// Expected lines have the form made by Described. The value is the amount held times the last
// price at or before the point's time, and the cost is what was paid for the part still held.
void TestValueSeries::valueAtEachTime_data()
{
    QTest::addColumn<QList<Transaction>>("transactions");
    QTest::addColumn<PriceMap>("prices");
    QTest::addColumn<QStringList>("points");

    // Ten hours lie between points, and the price is 1, 2, 3 and 4. Most rows take their times
    // from this series.
    const auto btcHourly = Points({ { 0, 1 }, { 10, 2 }, { 20, 3 }, { 30, 4 } });
    // Nothing is held at hours 0 and 10. At hour 20 the 2 coins bought at 2.5 are worth 2 * 3 = 6
    // and cost 5.
    QTest::newRow("a buy inside the range counts from its own time")
        << QList { Buy(Btc, 2, 2.5, At(0, 15)) } << PriceMap { { Btc, btcHourly } }
        << QStringList { "0: 0, 0", "10: 0, 0", "20: 6, 5", "30: 8, 5" };
    // The last argument of Buy adds 1 to the cost: 2 * 2 + 1 = 5, while the value at hour 10 stays
    // 2 * 2 = 4.
    QTest::newRow("a buy at a point's time counts at it")
        << QList { Buy(Btc, 2, 2, At(0, 10), 1) } << PriceMap { { Btc, btcHourly } }
        << QStringList { "0: 0, 0", "10: 4, 5", "20: 6, 5", "30: 8, 5" };
    // Transactions older than the first price must still be applied, or the series would begin at
    // 0.
    QTest::newRow("a buy before the range counts from the start")
        << QList { Buy(Btc, 1, 1, At(-30)) } << PriceMap { { Btc, btcHourly } }
        << QStringList { "0: 1, 1", "10: 2, 1", "20: 3, 1", "30: 4, 1" };
    // The cost of what is held halves with half sold; the sell's profit is realised, not held.
    QTest::newRow("a sell between points")
        << QList { Buy(Btc, 2, 1, At(0)), Sell(Btc, 1, 2.5, At(0, 15)) } << PriceMap { { Btc, btcHourly } }
        << QStringList { "0: 2, 2", "10: 4, 2", "20: 3, 1", "30: 4, 1" };
    // At hour 30 the amount has doubled, so the value is 2 * 4 = 8, but the cost stays at the 1
    // paid for the first coin.
    QTest::newRow("a transfer in adds value, not cost")
        << QList { Buy(Btc, 1, 1, At(0)), Transfer(TransactionKind::TransferIn, Btc, 1, At(0, 25)) }
        << PriceMap { { Btc, btcHourly } } << QStringList { "0: 1, 1", "10: 2, 1", "20: 3, 1", "30: 8, 1" };
    // Ethereum's points fall between bitcoin's: each time takes ethereum's last price before it.
    QTest::newRow("never a later price") << QList { Buy(Btc, 1, 1, At(0)),
        Buy(Eth, 10, 0.5, At(0)) } << PriceMap { { Btc, btcHourly }, { Eth, Points({ { 5, 0.5 }, { 25, 0.7 } }) } }
                                         << QStringList { "0: 1, 6 (ethereum)", "10: 7, 6", "20: 8, 6", "30: 11, 6" };
    // The missing coin is named at each point and adds nothing to the value, yet its cost stays
    // in: 1 + 10 * 0.5 = 6.
    QTest::newRow("a coin without any prices counts 0 throughout")
        << QList { Buy(Btc, 1, 1, At(0)), Buy(Eth, 10, 0.5, At(0)) } << PriceMap { { Btc, btcHourly } }
        << QStringList { "0: 1, 6 (ethereum)", "10: 2, 6 (ethereum)", "20: 3, 6 (ethereum)", "30: 4, 6 (ethereum)" };
    // Ethereum is held at hour 0 and so is reported there. Sold at hour 5, it is gone from hour 10
    // on, and the cost drops from 2 to 1 although its first price comes at hour 25.
    QTest::newRow("a coin sold out before its first price is not missing")
        << QList { Buy(Btc, 1, 1, At(0)), Buy(Eth, 1, 1, At(0)), Sell(Eth, 1, 1, At(0, 5)) }
        << PriceMap { { Btc, btcHourly }, { Eth, Points({ { 25, 9 } }) } }
        << QStringList { "0: 1, 2 (ethereum)", "10: 2, 1", "20: 3, 1", "30: 4, 1" };
    // As CoinGecko may send them: the last point before the one ahead of it, and a shuffled reply.
    QTest::newRow("points in any order") << QList { Buy(Btc, 1, 1, At(0)), Buy(Eth, 1, 1, At(0)) }
                                         << PriceMap { { Btc, Points({ { 30, 4 }, { 0, 1 }, { 20, 3 }, { 10, 2 } }) },
                                                { Eth, Points({ { 25, 0.7 }, { 5, 0.5 }, { 31, 9 }, { 12, 0.6 } }) } }
                                         << QStringList { "0: 1, 2 (ethereum)", "10: 2.5, 2", "20: 3.6, 2",
                                                "30: 4.7, 2" };
    // Ethereum's three points beat bitcoin's two. The five points of a coin that was not bought do
    // not count. At hour 10 bitcoin still has its price from hour 0, so the value is 1 + 2 = 3.
    QTest::newRow("the times of the held coin with the most points")
        << QList { Buy(Btc, 1, 1, At(0)), Buy(Eth, 1, 1, At(0)) }
        << PriceMap { { Btc, Points({ { 0, 1 }, { 20, 3 } }) }, { Eth, Points({ { 0, 1 }, { 10, 2 }, { 20, 4 } }) },
               { QStringLiteral("not-held"), Points({ { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 } }) } }
        << QStringList { "0: 2, 2", "10: 3, 2", "20: 7, 2" };
    // With two points each, bitcoin's times are used. At hour 20 ethereum's price of 4 is an hour
    // ahead, so its earlier 1 applies: 3 + 1 = 4.
    QTest::newRow("equal numbers of points: the first coin by id")
        << QList { Buy(Btc, 1, 1, At(0)), Buy(Eth, 1, 1, At(0)) }
        << PriceMap { { Btc, Points({ { 0, 1 }, { 20, 3 } }) }, { Eth, Points({ { 1, 1 }, { 21, 4 } }) } }
        << QStringList { "0: 1, 2 (ethereum)", "20: 4, 2" };
    // A purchase in euros cannot be added to a cost in dollars, so at hour 20 the whole cost is
    // unknown, while the value 3 + 1 is still given. Once that coin is sold at hour 25, the cost
    // of 1 is known again.
    QTest::newRow("a coin bought in another currency: no cost while held")
        << QList { Buy(Btc, 1, 1, At(0)), Buy(Eth, 1, 1, At(0, 15), std::nullopt, QStringLiteral("eur")),
               Sell(Eth, 1, 1, At(0, 25), std::nullopt, QStringLiteral("eur")) }
        << PriceMap { { Btc, btcHourly }, { Eth, Points({ { 0, 1 } }) } }
        << QStringList { "0: 1, 1", "10: 2, 1", "20: 4, unknown", "30: 4, 1" };
    // Times come from the price points, so a holding without prices gives an empty series and not
    // a line of zeros.
    QTest::newRow("no prices: no times") << QList { Buy(Btc, 1, 1, At(0)) } << PriceMap {} << QStringList {};
}

// Comparing described lines checks times, values, costs and missing coins at once, and a failure
// shows the differing line in readable form.
void TestValueSeries::valueAtEachTime()
{
    QFETCH(QList<Transaction>, transactions);
    QFETCH(PriceMap, prices);
    QFETCH(QStringList, points);
    QCOMPARE(Described(PortfolioValueSeries(transactions, prices, QStringLiteral("usd"))), points);
}

QTEST_GUILESS_MAIN(TestValueSeries)
#include "tst_valueseries.moc"
