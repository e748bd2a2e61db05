// Holdings by the average-cost method: costs, realised profit, sells beyond holdings and how an edit is
// judged, a transaction's own checks, and the valuation at prices now.

#include "portfolio/holdings.h"
#include "portfolio/valuation.h"
#include "portfoliofixture.h"

#include <QtTest>

using OptionalNumber = std::optional<double>;
// Lets the optional numbers serve as columns of the test tables.
Q_DECLARE_METATYPE(OptionalNumber)

namespace {

const QString Btc = QStringLiteral("bitcoin");
const QString Eth = QStringLiteral("ethereum");

// Makes an optional number comparable as text. Fifteen significant digits hide the last-bit noise
// of double sums, and an absent number becomes a word of its own, so it can't pass for 0.
QString Text(const OptionalNumber &number)
{
    return number ? QString::number(*number, 'g', 15) : QStringLiteral("unknown");
}

} // namespace

class TestHoldings : public QObject
{
    Q_OBJECT

private slots:
    void averageCost_data();
    void averageCost();
    void costInOneCurrencyOnly();
    void sellsBeyondHoldings_data();
    void sellsBeyondHoldings();
    void editsAreJudgedByWhatTheyChange_data();
    void editsAreJudgedByWhatTheyChange();
    void transactionChecks_data();
    void transactionChecks();
    void checksANewOrEditedTransaction();
    void valuation();
};

// Each row gives the transactions of one coin and what must be left of it in amount, cost, average
// cost and realised profit. An empty OptionalNumber means that the figure must be absent, which is
// not the same as 0.
void TestHoldings::averageCost_data()
{
    QTest::addColumn<QList<Transaction>>("transactions");
    QTest::addColumn<double>("amount");
    QTest::addColumn<OptionalNumber>("cost");
    QTest::addColumn<OptionalNumber>("averageCost");
    QTest::addColumn<OptionalNumber>("realised");

    // 2 × 100 + 10 = 210, or 105 for each of the 2.
    QTest::newRow("a buy's fee is part of its cost") << QList { Buy(Btc, 2, 100, At(0), 10) } << 2.0
                                                     << OptionalNumber(210) << OptionalNumber(105) << OptionalNumber(0);
    // Cost 600 for 4, so 150 each: the sell of 1 at 300 less its fee of 5 realises 145.
    QTest::newRow("a partial sell takes out the average cost")
        << QList { Buy(Btc, 2, 100, At(0)), Buy(Btc, 2, 200, At(1)), Sell(Btc, 1, 300, At(2), 5) } << 3.0
        << OptionalNumber(450) << OptionalNumber(150) << OptionalNumber(145);
    // The cost is 400 for 4, so 100 each. The first sell realises 50 - 100 = -50, the second 2 ×
    // 200 - 1 - 200 = 199, together 149; the last coin keeps its cost of 100.
    QTest::newRow("two partial sells") << QList { Buy(Btc, 4, 100, At(0)), Sell(Btc, 1, 50, At(1)),
        Sell(Btc, 2, 200, At(2), 1) } << 1.0
                                       << OptionalNumber(100) << OptionalNumber(100) << OptionalNumber(-50 + 199);
    // With nothing held the cost is a known 0, but an average would divide by zero, so it is
    // absent.
    QTest::newRow("selling everything leaves no cost")
        << QList { Buy(Btc, 1, 100, At(0)), Sell(Btc, 1, 50, At(1)) } << 0.0 << OptionalNumber(0) << OptionalNumber()
        << OptionalNumber(-50);
    // The cost of 100 is now spread over 2, which halves the average to 50.
    QTest::newRow("a transfer in comes at no cost")
        << QList { Buy(Btc, 1, 100, At(0)), Transfer(TransactionKind::TransferIn, Btc, 1, At(1)) } << 2.0
        << OptionalNumber(100) << OptionalNumber(50) << OptionalNumber(0);
    // One of four coins takes 100 of the cost of 400 with it, so the average of the others doesn't
    // move.
    QTest::newRow("a transfer out takes its share of the cost and realises nothing")
        << QList { Buy(Btc, 4, 100, At(0)), Transfer(TransactionKind::TransferOut, Btc, 1, At(1)) } << 3.0
        << OptionalNumber(300) << OptionalNumber(100) << OptionalNumber(0);
    // The sell is first in the list but last in time. By then both buys count: 300 for 2, so 150
    // each, and the sell at 300 realises 150. Taken in list order it would find nothing to sell.
    QTest::newRow("in time order, not entry order")
        << QList { Sell(Btc, 1, 300, At(2)), Buy(Btc, 1, 100, At(0)), Buy(Btc, 1, 200, At(1)) } << 1.0
        << OptionalNumber(150) << OptionalNumber(150) << OptionalNumber(150);
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so a plain subtraction would leave a tiny
    // rest with an average cost. Such a rest must count as nothing held. The cost is 1 + 2 = 3 and
    // the sell brings 6, so 3 is realised.
    QTest::newRow("0.1 and 0.2 bought, 0.3 sold: nothing left")
        << QList { Buy(Btc, 0.1, 10, At(0)), Buy(Btc, 0.2, 10, At(1)), Sell(Btc, 0.3, 20, At(2)) } << 0.0
        << OptionalNumber(0) << OptionalNumber() << OptionalNumber(3);
    // The opposite error: 0.3 - 0.1 is slightly less than 0.2 in doubles, so a strict comparison
    // would refuse the second sell as beyond holdings.
    QTest::newRow("0.3 bought, 0.1 and 0.2 sold: nothing left")
        << QList { Buy(Btc, 0.3, 10, At(0)), Sell(Btc, 0.1, 20, At(1)), Sell(Btc, 0.2, 20, At(2)) } << 0.0
        << OptionalNumber(0) << OptionalNumber() << OptionalNumber(3);
    // The whole sell is skipped, not cut down to the 1 that is held, so amount, cost and profit
    // stay as they were after the buy.
    QTest::newRow("a sell beyond holdings is left out")
        << QList { Buy(Btc, 1, 100, At(0)), Sell(Btc, 2, 300, At(1)) } << 1.0 << OptionalNumber(100)
        << OptionalNumber(100) << OptionalNumber(0);
}

// Runs the rows with a second coin added, to show that the coins are kept apart in both
// directions.
void TestHoldings::averageCost()
{
    QFETCH(QList<Transaction>, transactions);
    QFETCH(double, amount);
    QFETCH(OptionalNumber, cost);
    QFETCH(OptionalNumber, averageCost);
    QFETCH(OptionalNumber, realised);
    transactions.append(Buy(Eth, 1, 5, At(0))); // another coin changes nothing
    const QList<Holding> holdings = ComputeHoldings(transactions, QStringLiteral("usd"));
    QCOMPARE(holdings.size(), 2);
    const Holding &h = holdings[0];
    QCOMPARE(h.coin, Btc);
    // QCOMPARE on doubles allows a relative error, which is no help next to 0; adding 1 to both
    // sides gives it a usable scale.
    QCOMPARE(h.amount + 1, amount + 1); // fuzzy, also near 0
    // Compared as text, so that an absent figure and a number can be compared in one step.
    QCOMPARE(Text(h.cost), Text(cost));
    QCOMPARE(Text(h.averageCost), Text(averageCost));
    QCOMPARE(Text(h.realisedProfit), Text(realised));
    QCOMPARE(holdings[1].coin, Eth);
    QCOMPARE(Text(holdings[1].cost), QStringLiteral("5"));
}

// Cost and profit exist only where every buy and sell of the coin was in the currency asked.
void TestHoldings::costInOneCurrencyOnly()
{
    // Bitcoin is traded in three currencies; ethereum is bought in usd only and also transferred
    // in, to show that a transfer doesn't spoil the cost.
    const QList<Transaction> transactions { Buy(Btc, 1, 100, At(0)), Buy(Btc, 1, 90, At(1), 1, QStringLiteral("eur")),
        Sell(Btc, 1, 95, At(2), std::nullopt, QStringLiteral("gbp")), Buy(Eth, 2, 10, At(0)),
        Transfer(TransactionKind::TransferIn, Eth, 1, At(1)) };
    const QList<Holding> usd = ComputeHoldings(transactions, QStringLiteral("usd"));
    // The amount needs no currency: 1 + 1 - 1 = 1 is known even though the cost isn't.
    QCOMPARE(usd[0].amount, 1.0);
    QVERIFY(!usd[0].cost && !usd[0].averageCost && !usd[0].realisedProfit);
    // The reason names the foreign currencies and not the one asked for.
    QCOMPARE(usd[0].costUnknownReason,
        QStringLiteral("Bought or sold in eur, gbp, not only in usd: costs in another currency are not converted."));
    QCOMPARE(Text(usd[1].cost), QStringLiteral("20")); // transfers carry no currency
    QVERIFY(usd[1].costUnknownReason.isEmpty());

    const QList<Holding> eur = ComputeHoldings(transactions, QStringLiteral("eur"));
    // One buy in the currency asked for isn't enough while others were made in usd and gbp.
    QVERIFY(!eur[0].cost);
    QVERIFY(!eur[1].cost);
    // The same ethereum transactions that gave a cost in usd give none in eur, so the answer
    // depends on the currency asked for and not on the coin alone.
    QCOMPARE(eur[1].costUnknownReason,
        QStringLiteral("Bought or sold in usd, not only in eur: costs in another currency are not converted."));
}

// Each row lists transactions, the positions of those that take out more than is held, and the
// sentence for each. A position counts in the list as it was passed in, not in time order.
void TestHoldings::sellsBeyondHoldings_data()
{
    QTest::addColumn<QList<Transaction>>("transactions");
    QTest::addColumn<QList<qsizetype>>("indexes");
    QTest::addColumn<QStringList>("reasons");

    QTest::newRow("within holdings") << QList { Buy(Btc, 2, 1, At(0)), Sell(Btc, 2, 1, At(1)) } << QList<qsizetype>()
                                     << QStringList();
    // The sell falls within the day, at 14:30, so its reason carries the time. The rows that give
    // only a day get only a date.
    QTest::newRow("a sell beyond") << QList { Buy(Btc, 1.5, 1, At(0)), Sell(Btc, 2, 1, At(0, 14) + 30 * 60000) }
                                   << QList<qsizetype> { 1 }
                                   << QStringList {
                                          "the sell of 2 bitcoin on 2024-03-01T14:30:00Z is more than the 1.5 held then"
                                      };
    // A transfer out needs holdings just as a sell does, and a coin that was never bought counts
    // as 0 held.
    QTest::newRow("a transfer out beyond")
        << QList { Transfer(TransactionKind::TransferOut, Eth, 1, At(3)) } << QList<qsizetype> { 0 }
        << QStringList { "the transfer out of 1 ethereum on 2024-03-04 is more than the 0 held then" };
    // In time order the sell comes first and finds nothing, yet its index is 1, its place in the
    // list.
    QTest::newRow("a sell before its buy")
        << QList { Buy(Btc, 1, 1, At(2)), Sell(Btc, 1, 1, At(1)) } << QList<qsizetype> { 1 }
        << QStringList { "the sell of 1 bitcoin on 2024-03-02 is more than the 0 held then" };
    // Needs a stable order for equal times: the buy was entered first, so the sell has something
    // to take from.
    QTest::newRow("equal times keep entry order: buy first")
        << QList { Buy(Btc, 1, 1, At(1)), Sell(Btc, 1, 1, At(1)) } << QList<qsizetype>() << QStringList();
    // The same two transactions entered the other way round: now the sell comes first and fails.
    QTest::newRow("equal times keep entry order: sell first")
        << QList { Sell(Btc, 1, 1, At(1)), Buy(Btc, 1, 1, At(1)) } << QList<qsizetype> { 0 }
        << QStringList { "the sell of 1 bitcoin on 2024-03-02 is more than the 0 held then" };
    // The first sell beyond holdings is left out, so the second one fits.
    QTest::newRow("each is judged without the ones refused before it")
        << QList { Buy(Btc, 1, 1, At(0)), Sell(Btc, 3, 1, At(1)), Sell(Btc, 1, 1, At(2)), Sell(Btc, 0.5, 1, At(3)) }
        << QList<qsizetype> { 1, 3 }
        << QStringList { "the sell of 3 bitcoin on 2024-03-02 is more than the 1 held then",
               "the sell of 0.5 bitcoin on 2024-03-04 is more than the 0 held then" };
    // The bitcoin held can't cover a sell of ethereum. The index counts through the list of both
    // coins, so it is 1 and not 0.
    QTest::newRow("coins are apart") << QList {
        Buy(Btc, 1, 1, At(0)), Sell(Eth, 1, 1, At(1))
    } << QList<qsizetype> { 1 } << QStringList { "the sell of 1 ethereum on 2024-03-02 is more than the 0 held then" };
}

void TestHoldings::sellsBeyondHoldings()
{
    QFETCH(QList<Transaction>, transactions);
    QFETCH(QList<qsizetype>, indexes);
    QFETCH(QStringList, reasons);
    QList<qsizetype> foundIndexes;
    QStringList foundReasons;
    for (const HoldingProblem &problem : HoldingProblems(transactions)) {
        foundIndexes.append(problem.index);
        foundReasons.append(problem.reason);
    }
    // The sentences come first, since they say more in a failure than bare positions do.
    QCOMPARE(foundReasons, reasons);
    QCOMPARE(foundIndexes, indexes);
}

// Each row gives the list before and after an edit and the problems that the edit is to blame for.
// The ids tell which transaction in one list is which in the other.
void TestHoldings::editsAreJudgedByWhatTheyChange_data()
{
    QTest::addColumn<QList<Transaction>>("before");
    QTest::addColumn<QList<Transaction>>("after");
    QTest::addColumn<QStringList>("reasons");

    // Holds 2 from day 0 and 1 after the sell on day 2. The cases below each start from a copy of
    // this list.
    const QList<Transaction> base = Numbered({ Buy(Btc, 2, 100, At(0)), Sell(Btc, 1, 150, At(2)) });
    QList<Transaction> added = base;
    added.append(Sell(Btc, 1.5, 1, At(3)));
    // An id not in the list before, so this counts as a new transaction. Only 1 is left on day 3,
    // so 1.5 is too much.
    added.last().id = 3;
    QTest::newRow("an added sell beyond holdings")
        << base << added << QStringList { "the sell of 1.5 bitcoin on 2024-03-04 is more than the 1 held then" };

    // The sell itself is untouched, but without its buy it finds 0 held. A check of the edited
    // transaction alone would miss this.
    QList<Transaction> withoutBuy = base;
    withoutBuy.removeFirst();
    QTest::newRow("removing the buy a sell needs")
        << base << withoutBuy << QStringList { "the sell of 1 bitcoin on 2024-03-03 is more than the 0 held then" };

    QList<Transaction> earlier = base;
    // One day before day 0, which is 29 February in the leap year 2024.
    earlier[1].timeMs = At(-1);
    QTest::newRow("moving a sell before its buy")
        << base << earlier << QStringList { "the sell of 1 bitcoin on 2024-02-29 is more than the 0 held then" };

    QList<Transaction> smallerBuy = base;
    // The buy is valid in itself; the problem shows up at the later sell of 1, with only 0.5 held.
    smallerBuy[0].amount = 0.5;
    QTest::newRow("making the buy smaller than a later sell")
        << base << smallerBuy << QStringList { "the sell of 1 bitcoin on 2024-03-03 is more than the 0.5 held then" };

    // A sell beyond holdings that is there already (another program wrote it) doesn't stop other edits,
    // but an edit of that sell must fit.
    QList<Transaction> faulty = base;
    // No solana was ever bought, so this sell is at fault in the list before the edit already.
    faulty.append(Sell(QStringLiteral("solana"), 1, 1, At(1)));
    faulty.last().id = 3;
    QList<Transaction> unrelated = faulty;
    unrelated.append(Buy(Eth, 1, 1, At(4)));
    unrelated.last().id = 4;
    // The solana sell is the same in both lists, so its fault isn't charged to the new ethereum
    // buy.
    QTest::newRow("an old fault stays, a new edit beside it is made") << faulty << unrelated << QStringList();
    QList<Transaction> editedFault = faulty;
    // Even a change of the note alone counts as an edit, so the sell is judged again and its old
    // fault is reported.
    editedFault[2].note = QStringLiteral("changed");
    QTest::newRow("an edit of the old fault must fit")
        << faulty << editedFault << QStringList { "the sell of 1 solana on 2024-03-02 is more than the 0 held then" };
}

void TestHoldings::editsAreJudgedByWhatTheyChange()
{
    QFETCH(QList<Transaction>, before);
    QFETCH(QList<Transaction>, after);
    QFETCH(QStringList, reasons);
    QCOMPARE(NewHoldingProblems(before, after), reasons);
}

// Each row is one transaction and the complete list of its own faults, in the order they are
// reported. Holdings play no part here.
void TestHoldings::transactionChecks_data()
{
    QTest::addColumn<Transaction>("transaction");
    QTest::addColumn<QStringList>("problems");

    // A buy without faults; most rows below start from a copy and spoil only the fields they test.
    const Transaction buy = Buy(Btc, 1, 100, At(0), 1);
    QTest::newRow("a buy") << buy << QStringList();
    QTest::newRow("a transfer") << Transfer(TransactionKind::TransferIn, Btc, 1, At(0)) << QStringList();
    // A price of 0 is allowed, unlike an amount of 0.
    QTest::newRow("a free buy") << Buy(Btc, 1, 0, At(0)) << QStringList();

    // One variable serves the rows that follow. It is assigned anew before each of them, so no
    // fault carries over.
    Transaction t = buy;
    t.price.reset();
    t.currency.clear();
    QTest::newRow("no price or currency") << t << QStringList { "a buy needs a price", "a buy needs a currency" };
    // One fault doesn't hide the next: 0 fails as an amount, -1 as a price and -2 as a fee, and
    // all three are listed.
    t = Sell(Btc, 0, -1, At(0), -2);
    QTest::newRow("amount, price and fee")
        << t
        << QStringList { "the amount is not a number above 0", "the price is not a number of 0 or more",
               "the fee is not a number of 0 or more" };
    t = buy;
    // Not a number is neither above nor below 0, so a test for amount <= 0 would let it through;
    // the check has to ask for a number above 0.
    t.amount = qQNaN();
    t.currency = QStringLiteral("US$");
    QTest::newRow("not a number; not a currency code")
        << t << QStringList { "the amount is not a number above 0", "the currency \"US$\" is not a code such as usd" };
    t = buy;
    // The right letters in the wrong case are refused, not converted to lower case.
    t.currency = QStringLiteral("USD");
    QTest::newRow("an upper-case currency") << t << QStringList { "the currency \"USD\" is not a code such as usd" };
    t = Transfer(TransactionKind::TransferOut, Btc, 1, At(0));
    // A single filled field is enough for the one message that covers price, currency and fee.
    t.fee = 1;
    QTest::newRow("a transfer with a fee") << t << QStringList { "a transfer has no price, currency or fee" };
    t = buy;
    // The message quotes the id with the control character written out as \x1b, so that it can be
    // seen and can't act on the output.
    t.coin = QStringLiteral(" bitcoin\x1b");
    QTest::newRow("a coin id with a blank and a control character")
        << t << QStringList { "the coin id \" bitcoin\\x1b\" has blanks at its ends or control characters" };
    t = buy;
    t.coin.clear();
    // One millisecond before 1970 is already out of range. The date is reported before the coin.
    t.timeMs = -1;
    QTest::newRow("no coin, a date before 1970")
        << t << QStringList { "the date is not between 1970-01-01 and 9999-12-31", "the coin id is missing" };
}

void TestHoldings::transactionChecks()
{
    QFETCH(Transaction, transaction);
    QFETCH(QStringList, problems);
    QCOMPARE(TransactionProblems(transaction), problems);
}

// What a dialog asks before it saves: the transaction's own faults, then what it does to the holdings.
void TestHoldings::checksANewOrEditedTransaction()
{
    // Leaves 1 bitcoin held after day 2; the calls below give a transaction to add, or the id of
    // the one it replaces.
    const QList<Transaction> transactions = Numbered({ Buy(Btc, 2, 100, At(0)), Sell(Btc, 1, 150, At(2)) });
    // Selling exactly the 1 that is left is allowed: the limit itself is within holdings.
    QCOMPARE(CheckTransaction(transactions, Sell(Btc, 1, 150, At(3))), QStringList());
    // The bad price doesn't stop the holdings check, so both faults come back in one call, the
    // transaction's own first.
    QCOMPARE(CheckTransaction(transactions, Sell(Btc, 1.5, -1, At(3))),
        QStringList({ "the price is not a number of 0 or more",
            "the sell of 1.5 bitcoin on 2024-03-04 is more than the 1 held then" }));
    // In place of the buy: a smaller one leaves the later sell beyond holdings.
    QCOMPARE(CheckTransaction(transactions, Buy(Btc, 0.5, 100, At(0)), 1),
        QStringList({ "the sell of 1 bitcoin on 2024-03-03 is more than the 0.5 held then" }));
    // The sell with id 2 is replaced, not added to, so its old amount is free again and all 2 can
    // be sold. Added beside it, the same sell would find only 1 held.
    QCOMPARE(CheckTransaction(transactions, Sell(Btc, 2, 150, At(2)), 2), QStringList());
}

void TestHoldings::valuation()
{
    const QString sol = QStringLiteral("solana");
    // Costs in usd: bitcoin 2 × 100 + 20 = 220, solana 50, xrp 0. Ethereum is bought and sold
    // completely.
    const QList<Holding> holdings = ComputeHoldings(
        { Buy(Btc, 2, 100, At(0), 20), Buy(Eth, 4, 10, At(0)), Sell(Eth, 4, 20, At(1)), Buy(sol, 1, 50, At(0)),
            Transfer(TransactionKind::TransferIn, QStringLiteral("xrp"), 10, At(0)) },
        QStringLiteral("usd"));
    // Every price there: ethereum is sold out and not a row; xrp came at no cost, so no per cent.
    PortfolioValuation v
        = ValuePortfolio(holdings, { { Btc, 165 }, { Eth, 30 }, { sol, 40 }, { QStringLiteral("xrp"), 0.6 } });
    QCOMPARE(v.rows.size(), 3); // bitcoin, solana, xrp
    QCOMPARE(v.rows[0].holding.coin, Btc);
    // 2 × 165 = 330; less the cost of 220 that is a profit of 110, or 50 per cent of the cost.
    QCOMPARE(Text(v.rows[0].value), QStringLiteral("330"));
    QCOMPARE(Text(v.rows[0].profit), QStringLiteral("110"));
    QCOMPARE(Text(v.rows[0].profitPercent), QStringLiteral("50"));
    // The share is of the total value: 330 of 376.
    QCOMPARE(Text(v.rows[0].share), QStringLiteral("87.7659574468085"));
    // Worth 40 against a cost of 50: a loss of 10, or 20 per cent.
    QCOMPARE(Text(v.rows[1].profit), QStringLiteral("-10"));
    QCOMPARE(Text(v.rows[1].profitPercent), QStringLiteral("-20"));
    // All of 10 × 0.6 = 6 is profit, but a percentage of a cost of 0 would divide by zero, so it
    // is absent.
    QCOMPARE(Text(v.rows[2].profit), QStringLiteral("6"));
    QCOMPARE(Text(v.rows[2].profitPercent), QStringLiteral("unknown"));
    // 330 + 40 + 6 = 376, and the cost is 220 + 50 + 0 = 270. The profit of 106 is 39.26 per cent
    // of that cost.
    QCOMPARE(Text(v.totalValue), QStringLiteral("376"));
    QCOMPARE(Text(v.totalCost), QStringLiteral("270"));
    QCOMPARE(Text(v.totalProfit), QStringLiteral("106"));
    QCOMPARE(Text(v.totalProfitPercent), QStringLiteral("39.2592592592593"));

    // A price missing (or not a price): that coin's value and every total and share are unknown.
    v = ValuePortfolio(holdings, { { Btc, 165 }, { sol, qQNaN() }, { QStringLiteral("xrp"), 0.6 } });
    // Ethereum has no price in this call either, but with nothing held it isn't listed as lacking
    // one.
    QCOMPARE(v.coinsWithoutPrice, QStringList { sol });
    QCOMPARE(Text(v.rows[1].value), QStringLiteral("unknown"));
    QCOMPARE(Text(v.rows[1].profit), QStringLiteral("unknown"));
    QCOMPARE(Text(v.rows[0].value), QStringLiteral("330"));
    // Bitcoin's own value is known, but its share needs the total, which isn't.
    QCOMPARE(Text(v.rows[0].share), QStringLiteral("unknown"));
    QVERIFY(!v.totalValue && !v.totalProfit);
    // Costs come from the transactions and not from prices, so their total stays known.
    QCOMPARE(Text(v.totalCost), QStringLiteral("270"));
}

QTEST_GUILESS_MAIN(TestHoldings)
#include "tst_holdings.moc"
