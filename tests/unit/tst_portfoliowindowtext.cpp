// What the Portfolio window writes: money, signed profits and per cents, shares, amounts with every digit they
// have, numbers as typed, the allocation's parts, the chart's read-out, and what it says about its file. And the
// figures worked out off the window's thread: only the newest handed over.

#include "core/localeformats.h"
#include "portfolio/portfoliocalculator.h"
#include "portfolio/portfoliowindowtext.h"
#include "portfoliofixture.h"

#include <QtTest>

using OptionalNumber = std::optional<double>;
// A data table keeps its columns by metatype. These two declarations let the types serve as
// columns in typedNumbers_data and storeNotices_data.
Q_DECLARE_METATYPE(OptionalNumber)
Q_DECLARE_METATYPE(PortfolioStore::State)

namespace {

// Transactions, current prices and price histories all name the coin by this id. They must agree,
// as the id is what ties a holding to its price.
const QString Btc = QStringLiteral("bitcoin");

// Any name but "de" gives the US formats, so a mistyped locale in a row runs as English instead of
// failing.
LocaleFormats Locale(const QString &name)
{
    return name == QLatin1String("de") ? LocaleFormats::deDE() : LocaleFormats::enUS();
}

/// A year of hourly prices of one coin, rising by one an hour from 100.
std::vector<PricePoint> Hourly(int hours)
{
    // The day stays 0 and the hour alone runs on, far past 23. Hourly(48) ends at At(0, 47) with a
    // price of 147.
    std::vector<PricePoint> points;
    for (int h = 0; h < hours; ++h)
        points.push_back({ At(0, h), 100.0 + h });
    return points;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once for each row that partner adds, and the others run once.
class TestPortfolioWindowText : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void noiseIsNoProfit();
    void amounts_data();
    void amounts();
    void typedNumbers_data();
    void typedNumbers();
    void allocationParts();
    void readOut();
    void storeNotices_data();
    void storeNotices();
    void newestFiguresOnly();
    void smallInputsAtOnce();
};

// Each row sends one number through all four writers, so a row shows where they differ: in sign,
// grouping, decimals and what becomes of small values.
void TestPortfolioWindowText::figures_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("signedMoney");
    QTest::addColumn<QString>("profitPercent");
    QTest::addColumn<QString>("share");

    // Only the signed forms put a plus before a gain. A share has one decimal, no plus and no
    // grouping, so 1234.5 stays "1234.5%".
    QTest::newRow("a profit") << "en" << 1234.5 << "1,234.50"
                              << "+1,234.50"
                              << "+1,234.50%"
                              << "1234.5%";
    // The same value rounds to -52.35 with two decimals and to -52.3 with one.
    QTest::newRow("a loss") << "en" << -52.346 << "-52.35"
                            << "-52.35"
                            << "-52.35%"
                            << "-52.3%";
    // Two decimals would turn this amount into 0.00, so money keeps its small digits. Per cents
    // stay at fixed decimals, and one that rounds to zero gets no plus.
    QTest::newRow("small, in bitcoin") << "en" << 0.00052345 << "0.00052345"
                                       << "+0.00052345"
                                       << "0.00%"
                                       << "0.0%";
    // The minus goes as well once a per cent rounds to zero: the text is "0.00%", not "-0.00%".
    QTest::newRow("a small loss keeps its digits, its per cent rounds to zero") << "en" << -0.004 << "-0.004"
                                                                                << "-0.004"
                                                                                << "0.00%"
                                                                                << "0.0%";
    // The share follows the locale's decimal comma but still has no grouping: "43012,5%" beside
    // "+43.012,53%".
    QTest::newRow("German separators") << "de" << 43012.526 << "43.012,53"
                                       << "+43.012,53"
                                       << "+43.012,53%"
                                       << "43012,5%";
}

void TestPortfolioWindowText::figures()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, money);
    QFETCH(QString, signedMoney);
    QFETCH(QString, profitPercent);
    QFETCH(QString, share);
    const LocaleFormats formats = Locale(locale);
    QCOMPARE(MoneyText(value, formats), money);
    QCOMPARE(SignedMoneyText(value, formats), signedMoney);
    QCOMPARE(ProfitPercentText(value, formats), profitPercent);
    QCOMPARE(ShareText(value, formats), share);
}

// What is left of sums whose difference is 0 is no profit; a real one of that size, against a small cost, is.
void TestPortfolioWindowText::noiseIsNoProfit()
{
    // The third argument is the size of the sums behind the difference. Whether a remainder counts
    // as nothing is judged against it, not by the remainder alone.
    const LocaleFormats en = LocaleFormats::enUS();
    // In binary this difference isn't 0 but about 2e-14. Beside 300 that is rounding left over, so
    // it is written as zero without a plus.
    QCOMPARE(SignedMoneyText(300.1 - 300.0 - 0.1, en, 300), "0.00");
    // Two millionths of a millionth beside 20000 is one part in 10^16, about the limit of a
    // double's precision. The minus has to go with it.
    QCOMPARE(SignedMoneyText(-2e-12, en, 20000), "0.00");
    // With no size given, a remainder as tiny as this still counts as zero.
    QCOMPARE(SignedMoneyText(-1e-15, en), "0.00");
    // This is far smaller than a cent, but it is 2 per cent of a cost of 0.000001. It is therefore
    // a real profit, and keeps both its sign and its digits.
    QCOMPARE(SignedMoneyText(2e-8, en, 1e-6), "+0.00000002");
}

// With digits at 0 an amount is written with as many digits as it needs to read back as the same
// double. With 12 it is rounded to 12 significant digits, which hides the rounding left in a sum.
void TestPortfolioWindowText::amounts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole, grouped") << "en" << 12000.0 << 0 << "12,000";
    QTest::newRow("a fraction") << "en" << 0.5 << 0 << "0.5";
    QTest::newRow("one satoshi, never in exponent form") << "en" << 1e-8 << 0 << "0.00000001";
    QTest::newRow("every digit it has") << "en" << 1234.56789012 << 0 << "1,234.56789012";
    // The sum of these two doubles isn't the double nearest to 0.3. With digits at 0 that shows,
    // and the row with 12 digits below gives "0.3" for the same value.
    QTest::newRow("0.1 + 0.2 as it is") << "en" << 0.1 + 0.2 << 0 << "0.30000000000000004";
    QTest::newRow("large, written out") << "en" << 1.5e21 << 0 << "1,500,000,000,000,000,000,000";
    QTest::newRow("negative") << "en" << -2.25 << 0 << "-2.25";
    QTest::newRow("zero") << "en" << 0.0 << 0 << "0";
    QTest::newRow("German") << "de" << 1234.5 << 0 << "1.234,5";
    // An amount that isn't known is written as a long dash, not as "nan".
    QTest::newRow("not a number") << "en" << qQNaN() << 0 << "\u2014";
    QTest::newRow("a sum, to 12 digits") << "en" << 0.1 + 0.2 << 12 << "0.3";
    // The 12 digits are significant ones, not decimals. This number has eight of them after its
    // leading zeros, so all eight stay although they reach the eleventh decimal.
    QTest::newRow("a sum's small digits stay") << "en" << 0.00012345678 + 1e-20 << 12 << "0.00012345678";
    // Rounding carries through every nine and adds a digit in front. The grouping must fit the
    // rounded number, and no decimal point is left behind.
    QTest::newRow("rounded up") << "en" << 999999.9999999999 << 12 << "1,000,000";
}

void TestPortfolioWindowText::amounts()
{
    QFETCH(QString, locale);
    QFETCH(double, amount);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(AmountText(amount, Locale(locale), digits), text);
}

// Reading has three outcomes: no value for a blank text, NaN for a text that isn't a number, and
// otherwise the number. The caller can so tell a field left empty from one filled in wrongly.
void TestPortfolioWindowText::typedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<OptionalNumber>("number"); // NaN: not a number

    QTest::newRow("empty: none") << "  " << QChar(u'.') << OptionalNumber();
    QTest::newRow("blanks around") << " 0.5 " << QChar(u'.') << OptionalNumber(0.5);
    QTest::newRow("exponent") << "1e-05" << QChar(u'.') << OptionalNumber(1e-5);
    QTest::newRow("the locale's comma") << "0,5" << QChar(u',') << OptionalNumber(0.5);
    // The point is accepted beside the locale's own separator, so a number pasted in plain form
    // reads the same in a comma locale.
    QTest::newRow("a point in a comma locale") << "0.5" << QChar(u',') << OptionalNumber(0.5);
    // Point and comma together are refused and not guessed at, since the same characters mean
    // different numbers in different locales.
    QTest::newRow("grouping is no number") << "1.234,5" << QChar(u',') << OptionalNumber(qQNaN());
    QTest::newRow("a comma where the point is the separator") << "0,5" << QChar(u'.') << OptionalNumber(qQNaN());
    QTest::newRow("words") << "abc" << QChar(u'.') << OptionalNumber(qQNaN());
    // The sign for one half spoils the whole text. The 1 before it isn't read on its own.
    QTest::newRow("not Latin-1") << "1\u00bd" << QChar(u'.') << OptionalNumber(qQNaN());
}

void TestPortfolioWindowText::typedNumbers()
{
    QFETCH(QString, text);
    QFETCH(QChar, decimal);
    QFETCH(OptionalNumber, number);
    const OptionalNumber read = TypedNumber(text, decimal);
    // This comparison comes first because the lines below look inside both optionals. QCOMPARE
    // leaves the test when they differ, so neither is opened while empty.
    QCOMPARE(read.has_value(), number.has_value());
    // NaN is the table's mark for a text that is no number. It isn't equal even to itself by ==,
    // so it is checked with isnan, and a failure shows what was read instead.
    if (number && std::isnan(*number))
        QVERIFY2(std::isnan(*read), qPrintable(QString::number(*read)));
    else if (number)
        QCOMPARE(*read, *number);
}

void TestPortfolioWindowText::allocationParts()
{
    // The shares are given out of order, with b and d equal, so the result shows both the sorting
    // and the tie rule. The six known shares above zero add up to 100.
    const QList<AllocationShare> shares { { QStringLiteral("c"), 5 }, { QStringLiteral("a"), 50 },
        { QStringLiteral("b"), 20 }, { QStringLiteral("d"), 20 }, { QStringLiteral("e"), 3 },
        { QStringLiteral("f"), 2 }, { QStringLiteral("g"), 0 }, { QStringLiteral("h"), qQNaN() } };
    // Turning the parts into a sentence lets one comparison check their order, ids, shares and
    // number.
    const auto described
        = [](const QList<AllocationShare> &parts) { return AllocationDescription(parts, LocaleFormats::enUS()); };
    // By share, equal shares by id; none, or unknown, are left out.
    QCOMPARE(described(AllocationParts(shares, 8)), "Allocation: a 50.0%, b 20.0%, d 20.0%, c 5.0%, e 3.0%, f 2.0%.");
    // Beyond the parts that fit, the smallest are summed as one.
    QCOMPARE(described(AllocationParts(shares, 4)), "Allocation: a 50.0%, b 20.0%, d 20.0%, other 10.0%.");
    // Exactly six shares are left once the zero and the unknown one are gone, so a limit of 6
    // needs no "other". With a limit of 4 above, "other" takes one of the places: three coins
    // stay, and 5 + 3 + 2 make its 10.
    QCOMPARE(described(AllocationParts(shares, 6)), "Allocation: a 50.0%, b 20.0%, d 20.0%, c 5.0%, e 3.0%, f 2.0%.");
    QCOMPARE(described(AllocationParts({}, 8)), "Allocation unknown.");
}

void TestPortfolioWindowText::readOut()
{
    // The time is 14:00 on 1 March 2024, which the two locales write differently. The value has a
    // third decimal to show that it is rounded to cents, 12,345.68.
    ValuePoint point { At(0, 14), 12345.676, 10000, 0, 0 };
    QCOMPARE(ValueReadOutText(point, {}, QStringLiteral("USD"), LocaleFormats::enUS()),
        "03/01/2024 02:00:00 PM\rValue: 12,345.68 USD\rCost: 10,000.00 USD");
    // A point without a cost still has its value. The cost's line stays and gives a reason in
    // place of a number, and the coins without a price follow in the order given.
    point.cost.reset();
    QCOMPARE(ValueReadOutText(point, { QStringLiteral("solana"), QStringLiteral("cardano") }, QStringLiteral("EUR"),
                 LocaleFormats::deDE()),
        "01.03.2024 14:00:00\rValue: 12.345,68 EUR\rCost: \u2014 (bought or sold in another currency)\r"
        "No price yet, counts as 0: solana, cardano");
    QCOMPARE(HistoryProgressText(3, 7), "3 of 7 coins");
}

void TestPortfolioWindowText::storeNotices_data()
{
    using State = PortfolioStore::State;
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<bool>("everRead");
    QTest::addColumn<QString>("text");

    // The reason comes without a final full stop, because the notice goes on after it with its own
    // punctuation.
    const QString busy = QStringLiteral("/d/portfolio.sqlite is in use by another program");
    // Nothing waits and the file is ready, so the text is empty: no notice at all.
    QTest::newRow("all saved") << State::Ready << QString() << 0 << false << true << QString();
    QTest::newRow("unreadable")
        << State::Unreadable << "/d/portfolio.sqlite is not a portfolio: it is not an SQLite database" << 0 << false
        << false
        << "/d/portfolio.sqlite is not a portfolio: it is not an SQLite database. The portfolio can't be shown until "
           "the file is mended; Pricelume leaves the file exactly as it is. Try Again reads it anew.";
    // With an edit waiting, the notice is about saving, not reading. One edit is worded in the
    // singular, without a count.
    QTest::newRow("an edit waits") << State::Busy << busy << 1 << false << true
                                   << "Not saved yet: /d/portfolio.sqlite is in use by another program. The change is "
                                      "kept and will be saved as soon as the file can be written.";
    // After a failed try the wording turns to "Still not saved", and more than one edit is
    // counted.
    QTest::newRow("still waiting after a try")
        << State::Busy << busy << 3 << true << true
        << "Still not saved: /d/portfolio.sqlite is in use by another program. The 3 changes are kept and tried again "
           "every few seconds while Pricelume runs.";
    // Nothing waits to be saved, so the notice is about reading. As the file was never read, it
    // can't promise a portfolio last read.
    QTest::newRow("never read") << State::Busy << busy << 0 << false << false
                                << "/d/portfolio.sqlite is in use by another program: the portfolio can't be read "
                                   "now. It is read as soon as the file is free.";
    // This reason does end with a full stop. It is taken off before the colon, so the text has
    // "error:" and not "error.:".
    QTest::newRow("read before") << State::Unavailable << "/d/portfolio.sqlite can't be read: disk I/O error." << 0
                                 << false << true
                                 << "/d/portfolio.sqlite can't be read: disk I/O error: the portfolio is shown as "
                                    "last read, and read again as soon as the file is free.";
}

void TestPortfolioWindowText::storeNotices()
{
    QFETCH(PortfolioStore::State, state);
    QFETCH(QString, reason);
    QFETCH(int, waiting);
    QFETCH(bool, retried);
    QFETCH(bool, everRead);
    QFETCH(QString, text);
    QCOMPARE(StoreNoticeText(state, reason, waiting, retried, everRead), text);
}

// Two requests in a row, both for worker threads: the first is cancelled, and only the second's figures come, even
// though the first is far quicker to work out.
void TestPortfolioWindowText::newestFiguresOnly()
{
    // The callback writes into this list by reference, so the list is declared before the
    // calculator and outlives it.
    QList<PortfolioFigures> delivered;
    // A limit of 0 sends even the smallest inputs to a worker thread. The pointer lets the test
    // end the calculator while a worker is still busy.
    auto calculator
        = std::make_unique<PortfolioCalculator>(0, [&](PortfolioFigures figures) { delivered.append(figures); });
    // The two requests differ in currency and price, so the figures delivered show which request
    // they belong to.
    PortfolioInputs quick { { Buy(Btc, 1, 100, At(0)) }, QStringLiteral("eur"), { { Btc, 150 } }, {} };
    PortfolioInputs slow;
    slow.currency = QStringLiteral("usd");
    for (int i = 0; i < 5000; ++i)
        slow.transactions.append(Buy(Btc, 1, 100, At(0, i % 8000)));
    // The history has 8760 hourly prices and the buys cover its first 5000 hours, so this request
    // takes far longer than the one with a single buy.
    slow.histories[Btc] = Hourly(8760);
    slow.pricesNow = { { Btc, 200 } };
    calculator->calculate(quick);
    calculator->calculate(slow);
    QVERIFY(calculator->isWorking());
    QVERIFY(delivered.isEmpty()); // never within calculate()
    // QTRY_COMPARE keeps the event loop running while it waits, which lets a worker's figures
    // reach this thread.
    QTRY_COMPARE(delivered.size(), 1);
    QVERIFY(!calculator->isWorking());
    QCOMPARE(delivered.first().currency, QStringLiteral("usd"));
    // 5000 buys of one coin at 200 make 1,000,000. The cancelled request would have given 150.
    QCOMPARE(*delivered.first().valuation.totalValue, 5000 * 200.0);
    QCOMPARE(delivered.first().series.points.size(), size_t(8760));
    // Whatever the first worker still hands over is dropped.
    QCoreApplication::processEvents();
    QCOMPARE(delivered.size(), 1);

    // Ending with a worker still busy joins it: nothing is handed over to what is gone.
    calculator->calculate(slow);
    calculator.reset();
    QCoreApplication::processEvents();
    QCOMPARE(delivered.size(), 1);
}

void TestPortfolioWindowText::smallInputsAtOnce()
{
    QList<PortfolioFigures> delivered;
    // These inputs lie below the limit of 1000, so calculate() works them out itself and the
    // callback has run by the time it returns. No event loop is needed here.
    PortfolioCalculator calculator(1000, [&](PortfolioFigures figures) { delivered.append(figures); });
    // The ids matter here, as a transaction left out is reported by its id. The sell is the second
    // one and gets id 2.
    PortfolioInputs inputs { Numbered({ Buy(Btc, 2, 100, At(0)), Sell(Btc, 3, 100, At(1)) }), QStringLiteral("usd"),
        { { Btc, 150 } }, { { Btc, Hourly(48) } } };
    calculator.calculate(inputs);
    QCOMPARE(delivered.size(), 1);
    QVERIFY(!calculator.isWorking());
    const PortfolioFigures &figures = delivered.first();
    // The two coins at 150 make 300. The sell of 3 is left out as a whole; cut down to the 2 held,
    // it would have left nothing.
    QCOMPARE(*figures.valuation.totalValue, 300.0);
    QCOMPARE(figures.holdings.size(), 1);
    QCOMPARE(figures.series.points.size(), size_t(48));
    // The sell beyond holdings, by its id: the window marks that row.
    QCOMPARE(figures.leftOut.keys(), QList<qint64> { 2 });
    // The sentence names the amount asked for, the day and what was held then. At(1) is the day
    // after 1 March 2024.
    QCOMPARE(figures.leftOut.value(2), "the sell of 3 bitcoin on 2024-03-02 is more than the 2 held then");
}

// Nothing here needs a display, so a plain core application is enough. It still supplies the event
// loop that the worker threads' figures depend on.
QTEST_GUILESS_MAIN(TestPortfolioWindowText)
#include "tst_portfoliowindowtext.moc"
