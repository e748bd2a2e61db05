// The watchlist's rules: the row's sentence, the per-cent texts, the 7-day line and the move alert.

#include "core/localeformats.h"
#include "markets/marketrow.h"
#include "markets/movealerts.h"
#include "markets/sparkline.h"
#include "markets/watchlisttext.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Stands for "no value" in the tables below, where a column of plain doubles can't hold an empty
// optional.
constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();

// An ordinary comparison can't find NaN, hence isnan(); other values pass through unchanged, zero
// included.
std::optional<double> known(double v)
{
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

// Builds a row with just the fields these tests need. Left out, change7d is unknown, which the
// sentence then has to say.
MarketRow coin(const QString &id, const QString &name, const QString &symbol, double price, double change24h,
    double change7d = Unknown)
{
    MarketRow r;
    r.id = id;
    r.name = name;
    r.symbol = symbol;
    r.price = known(price);
    r.change24h = known(change24h);
    r.change7d = known(change7d);
    return r;
}

} // namespace

// A test table keeps its cells as QVariant, so addColumn<MarketRow>() needs the type declared. The
// macro has to stand outside the unnamed namespace and before that call.
Q_DECLARE_METATYPE(MarketRow)

class TestWatchlistRules : public QObject
{
    Q_OBJECT

private slots:
    void sentence_data();
    void sentence();
    void signedPercent_data();
    void signedPercent();
    void sparkline_data();
    void sparkline();
    void moveAlertTellsOncePerCoinAndDirection_data();
    void moveAlertTellsOncePerCoinAndDirection();
    void moveAlertStateSurvivesARestart();
};

void TestWatchlistRules::sentence_data()
{
    QTest::addColumn<MarketRow>("row");
    QTest::addColumn<QString>("vs");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("fullPrecision");
    QTest::addColumn<QString>("sentence");

    // The sign becomes a word: 2.3 is read "up 2.3" and -4.1 "down 4.1", without a minus.
    const MarketRow eth = coin("ethereum", "Ethereum", "eth", 3012.5, 2.3, -4.1);
    QTest::newRow("a row read aloud") << eth << "usd"
                                         << "en" << false
                                         << "Ethereum, ETH, 3,012.50 US dollars, up 2.3 per cent in 24 hours, down 4.1 "
                                            "per cent in 7 days";
    // The locale changes just the separators; the words stay English, and the currency's name
    // comes from "eur".
    QTest::newRow("German separators") << eth << "eur"
                                       << "de" << false
                                       << "Ethereum, ETH, 3.012,50 euros, up 2,3 per cent in 24 hours, down 4,1 per "
                                          "cent in 7 days";
    QTest::newRow("unknowns are said as unknown")
        << coin("x", "X Coin", "xc", Unknown, Unknown) << "usd"
        << "en" << false << "X Coin, XC, price unknown, change in 24 hours unknown, change in 7 days unknown";
    // -0.04 and 0.049 both show as 0.0 at one decimal, so the direction is judged after rounding;
    // otherwise the sentence would say "down 0.0 per cent".
    QTest::newRow("a change that rounds to zero")
        << coin("t", "Tether", "usdt", 1.0002, -0.04, 0.049) << "usd"
        << "en" << false
        << "Tether, USDT, 1.00 US dollars, unchanged in 24 hours, unchanged in "
           "7 days";
    // 2.25 is an exact tie in binary and must give 2.3, where rounding half to even would give
    // 2.2.
    QTest::newRow("halfway rounds away from zero")
        << coin("h", "H", "h", 2, 2.25, -0.05) << "gbp"
        << "en" << false
        << "H, H, 2.00 pounds sterling, up 2.3 per cent in 24 hours, down 0.1 "
           "per cent in 7 days";
    // Without full precision a tiny price is cut to two significant digits, and the exponent form
    // is expected with three exponent digits. The change is grouped like any large number.
    QTest::newRow("a price below 1 by the chart's rule")
        << coin("s", "Shiba", "shib", 0.0000123, 12345.67) << "usd"
        << "en" << false
        << "Shiba, SHIB, 1.2E-005 US dollars, up 12,345.7 per cent in 24 "
           "hours, change in 7 days unknown";
    // Full precision gives six significant digits here: 0.0523456789 becomes 0.0523457.
    QTest::newRow("full precision") << coin("s", "Shiba", "shib", 0.0523456789, 1) << "btc"
                                    << "en" << true
                                    << "Shiba, SHIB, 0.0523457 bitcoin, up 1.0 per cent in 24 hours, change in 7 days "
                                       "unknown";
    // An empty name falls back to the id, an empty symbol goes together with its comma, and a
    // currency without a known name is shown as its code in capitals.
    QTest::newRow("no name, no symbol, another currency")
        << coin("some-id", "", "", 1234567.891, 1) << "xyz"
        << "en" << false << "some-id, 1,234,567.89 XYZ, up 1.0 per cent in 24 hours, change in 7 days unknown";
}

void TestWatchlistRules::sentence()
{
    QFETCH(MarketRow, row);
    QFETCH(QString, vs);
    QFETCH(QString, locale);
    QFETCH(bool, fullPrecision);
    QFETCH(QString, sentence);
    // Any text but "de" gives the US formats, so a row for another locale needs a change here as
    // well.
    const LocaleFormats formats = locale == u"de" ? LocaleFormats::deDE() : LocaleFormats::enUS();
    QCOMPARE(WatchlistRowSentence(row, vs, formats, fullPrecision), sentence);
}

void TestWatchlistRules::signedPercent_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("de");
    QTest::newRow("up") << 2.34 << "+2.3%"
                        << "+2,3%";
    QTest::newRow("down") << -4.06 << "-4.1%"
                          << "-4,1%";
    // The sign is chosen from the rounded value; otherwise -0.04 would read "-0.0%".
    QTest::newRow("rounds to zero from below: no sign") << -0.04 << "0.0%"
                                                        << "0,0%";
    // -0.0 equals zero but carries a sign bit, which number formatting can print as a minus.
    QTest::newRow("negative zero") << -0.0 << "0.0%"
                                   << "0,0%";
    QTest::newRow("grouped") << 123456.78 << "+123,456.8%"
                             << "+123.456,8%";
    // -0.25 is an exact tie in binary; rounding half to even would give -0.2.
    QTest::newRow("halfway, away from zero") << -0.25 << "-0.3%"
                                             << "-0,3%";
}

void TestWatchlistRules::signedPercent()
{
    QFETCH(double, percent);
    QFETCH(QString, en);
    QFETCH(QString, de);
    QCOMPARE(SignedPercentText(percent, LocaleFormats::enUS()), en);
    QCOMPARE(SignedPercentText(percent, LocaleFormats::deDE()), de);
}

// The index columns are qsizetype because QFETCH needs the column's exact type and QCOMPARE wants
// equal types on both sides. The direction travels as int, which needs no metatype declaration.
void TestWatchlistRules::sparkline_data()
{
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qsizetype>("lowIndex");
    QTest::addColumn<qsizetype>("highIndex");
    QTest::addColumn<QString>("description");
    using D = SparklineSummary::Direction;
    // With no prices there is no lowest or highest point, so both indices are -1.
    QTest::newRow("none") << QList<double>() << int(D::Unknown) << qsizetype(-1) << qsizetype(-1) << "No 7-day line";
    // The direction compares the last price with the first, 3012.5 against 2950.1, whatever lies
    // between. Low and high are inner points here, so looking at the ends alone would miss them.
    QTest::newRow("up, low and high inside")
        << QList<double> { 2950.1, 2901, 3050.25, 3012.5 } << int(D::Up) << qsizetype(1) << qsizetype(2)
        << "Last 7 days: from 2,950.10 to 3,012.50 US dollars, low 2,901.00, high "
           "3,050.25";
    // 0.25 stands at 1 and 3, and 0.5 at 0 and 2; of equal prices the earliest index counts.
    QTest::newRow("down, the first low and high")
        << QList<double> { 0.5, 0.25, 0.5, 0.25 } << int(D::Down) << qsizetype(1) << qsizetype(0)
        << "Last 7 days: from 0.5 to 0.25 US dollars, low 0.25, high 0.5";
    // First, last, low and high are the same point, and equal ends count as flat.
    QTest::newRow("one point is flat") << QList<double> { 7 } << int(D::Flat) << qsizetype(0) << qsizetype(0)
                                       << "Last 7 days: from 7.00 to 7.00 US dollars, low 7.00, high 7.00";
}

void TestWatchlistRules::sparkline()
{
    QFETCH(QList<double>, prices);
    QFETCH(int, direction);
    QFETCH(qsizetype, lowIndex);
    QFETCH(qsizetype, highIndex);
    QFETCH(QString, description);
    const std::vector<double> line(prices.cbegin(), prices.cend());
    const SparklineSummary s = SummarizeSparkline(line);
    QCOMPARE(int(s.direction), direction);
    QCOMPARE(s.lowIndex, lowIndex);
    QCOMPARE(s.highIndex, highIndex);
    // The index -1 of an empty line must not be used on prices, and the summary's values aren't
    // checked in that case.
    if (lowIndex >= 0) {
        QCOMPARE(s.low, prices[lowIndex]);
        QCOMPARE(s.high, prices[highIndex]);
        QCOMPARE(s.first, prices.first());
        QCOMPARE(s.last, prices.last());
    }
    QCOMPARE(SparklineDescription(line, QStringLiteral("usd"), LocaleFormats::enUS(), false), description);
}

void TestWatchlistRules::moveAlertTellsOncePerCoinAndDirection_data()
{
    // One coin's 24-hour change in successive replies (NaN: unknown), and what each reply tells.
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QList<double>>("changes");
    QTest::addColumn<QStringList>("told");
    // 1 lies within the bound of 5 and 6 crosses it, which is told. 7 and 8 stay beyond it, so
    // nothing more is said.
    QTest::newRow("once while outside") << 5.0 << QList<double> { 1, 6, 7, 8 } << QStringList { "", "up", "", "" };
    // 5 isn't beyond the bound, so it ends the first move and the next 6 is told again. 5.01 is
    // still outside and adds nothing.
    QTest::newRow("again after falling back inside; the bound is inside")
        << 5.0 << QList<double> { 6, 5, 6, 5.01 } << QStringList { "up", "", "up", "" };
    // -4 is back inside, so -5.5 counts as a new fall.
    QTest::newRow("down") << 5.0 << QList<double> { -6, -7, -4, -5.5 } << QStringList { "down", "", "", "down" };
    // No reply lies inside the bounds, yet each is told, because the side changed.
    QTest::newRow("a swing across both bounds")
        << 5.0 << QList<double> { 6, -6, 6 } << QStringList { "up", "down", "up" };
    // A gap in the data mustn't count as a return to the inside, or the second 6 would be told
    // again.
    QTest::newRow("unknown keeps the state") << 5.0 << QList<double> { 6, Unknown, 6 } << QStringList { "up", "", "" };
    QTest::newRow("another bound") << 10.0 << QList<double> { 6, 11, -9 } << QStringList { "", "up", "" };
}

void TestWatchlistRules::moveAlertTellsOncePerCoinAndDirection()
{
    QFETCH(double, threshold);
    QFETCH(QList<double>, changes);
    QFETCH(QStringList, told);
    // One object lives through the whole row, since what a reply tells depends on the replies
    // before it.
    MoveAlerts alerts(threshold);
    QStringList seen;
    for (const double change : changes) {
        const std::vector<MoveCrossing> crossings = alerts.update({ coin("a", "A", "a", 1, change) });
        // One coin can cross at most once per reply. The next statement reads crossings[0] alone,
        // so a second one would go unnoticed without this check.
        QVERIFY(crossings.size() <= 1);
        // A silent reply adds an empty string, which keeps seen in step with changes. A null
        // QString equals the "" in the table.
        seen << (crossings.empty()                                      ? QString()
                : crossings[0].direction == MoveCrossing::Direction::Up ? QStringLiteral("up")
                                                                        : QStringLiteral("down"));
    }
    QCOMPARE(seen, told);
}

void TestWatchlistRules::moveAlertStateSurvivesARestart()
{
    // The id holds the comma and colon that the stored state uses as separators, plus a space and
    // the per cent sign of the encoding itself.
    const QString odd = QStringLiteral("x,y:z %");
    MoveAlerts alerts;
    // With the default bound the first three coins cross and "calm", at 1, doesn't. The crossings
    // are read below in the order of these rows.
    const std::vector<MoveCrossing> first = alerts.update({ coin("ethereum", "Ethereum", "eth", 1, 5.24),
        coin("b", "B", "", 1, -7), coin(odd, "", "", 1, 8), coin("calm", "Calm", "c", 1, 1) });
    QCOMPARE(first.size(), size_t(3));
    QCOMPARE(MoveAlertText(first[0], LocaleFormats::enUS()),
        QStringLiteral("Ethereum (ETH) is up 5.2 per cent in 24 hours"));
    // An empty symbol takes its brackets with it, and -7 is worded "down 7,0" with the German
    // comma.
    QCOMPARE(MoveAlertText(first[1], LocaleFormats::deDE()), QStringLiteral("B is down 7,0 per cent in 24 hours"));
    // Each entry is direction, colon and id, and the entries are sorted: "down:b" comes first
    // although ethereum's row did. In the odd id "," becomes %2C, ":" %3A, the space %20 and "%"
    // %25, so splitting at the separators stays unambiguous.
    QCOMPARE(alerts.state(), QStringLiteral("down:b,up:ethereum,up:x%2Cy%3Az%20%25"));

    // A restart with the stored state tells nothing again; a coin that fell back inside is told anew later.
    MoveAlerts restarted;
    // Three bad entries are added: an unknown direction, an empty id and one without a colon. They
    // must be dropped without harming the good ones, as the equal state shows.
    restarted.restoreState(alerts.state() + QStringLiteral(",sideways:c,up:,garbage"));
    QCOMPARE(restarted.state(), alerts.state());
    QVERIFY(restarted.update({ coin("ethereum", "", "", 1, 6), coin("b", "", "", 1, -9), coin(odd, "", "", 1, 9) })
                .empty());
    // 2 lies inside the bound and tells nothing itself, but it clears ethereum's entry, so the 6
    // that follows is a new crossing.
    QVERIFY(restarted.update({ coin("ethereum", "", "", 1, 2) }).empty());
    QCOMPARE(restarted.update({ coin("ethereum", "", "", 1, 6) }).size(), size_t(1));

    // A coin no longer among the favourites is forgotten.
    restarted.keepOnly({ "ethereum" });
    QCOMPARE(restarted.state(), QStringLiteral("up:ethereum"));
}

// Creates a QCoreApplication but no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestWatchlistRules)
#include "tst_watchlistrules.moc"
