// pricelume-cli portfolio: import and export through the data folder's portfolio, a bad import that changes
// nothing, usage errors, and the holdings and value lines from prices handed in (only coin ids and the
// currency are asked for).

#include "cli/portfoliocommand.h"
#include "portfolio/portfoliostore.h"
#include "portfoliofixture.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// What one run of the command left behind: its exit status and the text it wrote to each of its
// two streams.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Runs the command inside the test process with both streams writing into strings. Without prices
// handed in, the source stays as default-constructed, which is enough for import, export and usage
// errors.
Run RunCommand(const QStringList &args, const QString &folder, const PortfolioPriceSource &prices = {})
{
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = RunPortfolioCommand(args, folder, out, err, prices);
    // QTextStream buffers what it is given, so both must be flushed before the strings are
    // returned.
    out.flush();
    err.flush();
    return run;
}

// Written exactly as the export writes it, so that import followed by export can be compared byte
// for byte: CR LF line ends, a bare date for midnight, empty fields for missing values, and quotes
// only around the note that contains a comma.
const QByteArray Canonical = "date,coin,kind,amount,price,currency,fee,note\r\n"
                             "2024-03-01,bitcoin,buy,1.5,43012.5,usd,0.1,\"first, of many\"\r\n"
                             "2024-03-02T14:30:00Z,ethereum,transfer_in,2,,,,\r\n"
                             "2024-03-04T09:00:00Z,bitcoin,sell,0.5,70000,usd,2.5,\r\n";

} // namespace

// Each test makes its own temporary folder, which is deleted when the test returns, so no
// portfolio carries over from one to the next. The folder stands in for the data folder.
class TestPortfolioCommand : public QObject
{
    Q_OBJECT

private slots:
    void importsAndExports();
    void badImportChangesNothing();
    void usageErrors_data();
    void usageErrors();
    void holdings();
    void valueOverTime();
};

void TestPortfolioCommand::importsAndExports()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.csv"));
    WriteFileBytes(input, Canonical);
    Run run = RunCommand({ "import", input }, dir.path());
    // Compared before the status, so that a failed import shows its message in the test log.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("Imported 3 transactions into %1/portfolio.sqlite\n").arg(dir.path()));

    const QString output = dir.filePath(QStringLiteral("out.csv"));
    run = RunCommand({ "export", output }, dir.path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("Exported 3 transactions to %1\n").arg(output));
    QCOMPARE(ReadFileBytes(output), Canonical);
    // The second export goes to a file that now exists: it must replace the content, not refuse or
    // append.
    QCOMPARE(RunCommand({ "export", output }, dir.path()).status, 0);
    QCOMPARE(ReadFileBytes(output), Canonical);

    run = RunCommand({ "export", dir.filePath(QStringLiteral("no such folder/out.csv")) }, dir.path());
    // 73 is the sysexits code for an output file that cannot be created.
    QCOMPARE(run.status, 73);
    QVERIFY2(run.err.startsWith(QStringLiteral("pricelume-cli portfolio export: cannot write ")), qPrintable(run.err));
}

void TestPortfolioCommand::badImportChangesNothing()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.csv"));
    WriteFileBytes(input,
        "date,coin,kind,amount,price,currency,fee,note\n2024-03-01,bitcoin,buy,1,100,usd,,\n"
        "2024-03-02,bitcoin,buy,-1,100,usd,,\n2024-03-03,bitcoin,sell,2,100,usd,,\n2024-03-04,bitcoin,swap,1,,,,\n");
    // With no portfolio yet, none is made.
    Run run = RunCommand({ "import", input }, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err,
        QStringLiteral("%1: line 3: the amount \"-1\" is not a number above 0\n"
                       "%1: line 4: the sell of 2 bitcoin on 2024-03-03 is more than the 1 held then\n"
                       "%1: line 5: the kind \"swap\" is not buy, sell, transfer_in or transfer_out\n"
                       "pricelume-cli portfolio import: nothing was imported\n")
            .arg(input));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("portfolio.sqlite"))));

    // With one, it is left as it was.
    QCOMPARE(PortfolioStore(dir.path()).add(Buy(QStringLiteral("bitcoin"), 5, 1, At(0))).outcome,
        PortfolioStore::Outcome::Saved);
    // The bytes of the whole database are kept, so a change anywhere in the file would show, not
    // only one in the transactions.
    const QByteArray before = ReadFileBytes(dir.filePath(QStringLiteral("portfolio.sqlite")));
    run = RunCommand({ "import", input }, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.count(u'\n'), 3); // the sell fits now
    QCOMPARE(ReadFileBytes(dir.filePath(QStringLiteral("portfolio.sqlite"))), before);

    run = RunCommand({ "import", dir.filePath(QStringLiteral("missing.csv")) }, dir.path());
    QCOMPARE(run.status, 1);
    QVERIFY(run.err.startsWith(QStringLiteral("pricelume-cli portfolio import: cannot read ")));
}

void TestPortfolioCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    QTest::newRow("unknown option") << QStringList { "--csv" } << "unknown argument '--csv'";
    QTest::newRow("unknown action") << QStringList { "sell" } << "unexpected argument 'sell'";
    QTest::newRow("import without a file") << QStringList { "import" } << "import needs a file name";
    QTest::newRow("two files") << QStringList { "export", "a", "b" } << "unexpected argument 'b'";
    // The arguments are checked before the file is opened: "a" does not exist, yet the complaint
    // is about the option and not about reading.
    QTest::newRow("import with a currency")
        << QStringList { "import", "a", "--vs", "eur" } << "import takes a file name only";
    QTest::newRow("value without days") << QStringList { "value" } << "value needs --days";
    QTest::newRow("days without value") << QStringList { "--days", "7" } << "--days is for value";
    QTest::newRow("days not a number") << QStringList { "value", "--days", "week" }
                                       << "--days takes a whole number from 1 to 999999";
    QTest::newRow("no currency code") << QStringList { "--vs", "us dollar" }
                                      << "--vs takes a currency code such as usd";
    QTest::newRow("another format") << QStringList { "--format", "xml" } << "--format takes csv or json";
    QTest::newRow("a format for value") << QStringList { "value", "--days", "1", "--format", "json" }
                                        << "value prints CSV only";
    QTest::newRow("an option without its value") << QStringList { "--vs" } << "--vs needs a value";
}

void TestPortfolioCommand::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const Run run = RunCommand(args, dir.path());
    // 64 is the sysexits code for wrong usage.
    QCOMPARE(run.status, 64);
    // Only the first line is compared, so more text may follow the problem.
    QCOMPARE(run.err.section(u'\n', 0, 0), QStringLiteral("pricelume-cli portfolio: ") + problem);
    // A usage error must be found before the portfolio is opened, or a new database could be left
    // in the folder.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestPortfolioCommand::holdings()
{
    QTemporaryDir dir;
    const QString btc = QStringLiteral("bitcoin");
    // Bitcoin costs 30000 + 20 fee + 49980 = 80000 for 2, an average of 40000. Ethereum is paid in
    // eur, solana is sold off completely, and dogecoin arrives by transfer and so without a cost.
    QCOMPARE(PortfolioStore(dir.path())
                 .addAll({ Buy(btc, 1, 30000, At(0), 20), Buy(btc, 1, 49980, At(1)),
                     Buy(QStringLiteral("ethereum"), 2, 3000, At(0), std::nullopt, QStringLiteral("eur")),
                     Buy(QStringLiteral("solana"), 10, 100, At(0)), Sell(QStringLiteral("solana"), 10, 150, At(2)),
                     Transfer(TransactionKind::TransferIn, QStringLiteral("dogecoin"), 1000, At(3)) })
                 .outcome,
        PortfolioStore::Outcome::Saved);

    QStringList asked;
    QString currencyAsked;
    bool offlineAsked = false;
    // The source below captures this table by reference, so a price removed later is missing from
    // the next run as well.
    QHash<QString, double> prices { { btc, 50000 }, { QStringLiteral("ethereum"), 3500 },
        { QStringLiteral("dogecoin"), 0.1 } };
    PortfolioPriceSource source;
    source.pricesNow = [&](const QStringList &coins, const QString &currency, bool offline) {
        asked = coins;
        currencyAsked = currency;
        offlineAsked = offline;
        return PortfolioPriceSource::Prices { prices, {} };
    };

    Run run = RunCommand({ "--offline" }, dir.path(), source);
    QCOMPARE(run.status, 0);
    // Only what is held now is asked for, and only by id with the currency.
    QCOMPARE(asked, QStringList({ "bitcoin", "dogecoin", "ethereum" }));
    QCOMPARE(currencyAsked, QStringLiteral("usd"));
    QVERIFY(offlineAsked);
    // Bitcoin is worth 2 * 50000 = 100000, printed as 1e+05, a profit of 20000 or 25 % on 80000.
    // Dogecoin cost nothing, so all of its value is profit and there is no per cent. The total is
    // 100000 + 100 + 7000 = 107100, but it has no profit because ethereum's is unknown.
    QCOMPARE(run.out,
        QStringLiteral("coin,amount,average_cost,value,profit,profit_pct\n"
                       "bitcoin,2,40000,1e+05,20000,25\n"
                       "dogecoin,1000,0,100,100,\n"
                       "ethereum,2,,7000,,\n"
                       "total,,,107100,,\n"));
    // The note goes to the error stream, so the CSV on the output stream stays readable for other
    // programs.
    QCOMPARE(run.err,
        QStringLiteral("pricelume-cli portfolio: ethereum: Bought or sold in eur, not only in usd: costs in another "
                       "currency are not converted.\n"));

    prices.remove(QStringLiteral("dogecoin"));
    // The currency is given in capitals and comes out as "usd". Leaving out --offline must also
    // reach the source as false.
    run = RunCommand({ "--format", "json", "--vs", "USD" }, dir.path(), source);
    QCOMPARE(run.status, 0);
    QVERIFY(!offlineAsked);
    // Unknown figures are null here where the CSV has empty fields. Dogecoin keeps its average
    // cost of 0 but has no value without a price, and one missing value leaves the total without
    // one too.
    QCOMPARE(run.out,
        QStringLiteral(
            R"({"currency":"usd","holdings":[)"
            R"({"coin":"bitcoin","amount":2,"average_cost":40000,"value":1e+05,"profit":20000,"profit_pct":25},)"
            R"({"coin":"dogecoin","amount":1000,"average_cost":0,"value":null,"profit":null,"profit_pct":null},)"
            R"({"coin":"ethereum","amount":2,"average_cost":null,"value":7000,"profit":null,"profit_pct":null}],)"
            R"("total":{"value":null,"profit":null,"profit_pct":null}})"
            "\n"));
    QVERIFY(run.err.startsWith(QStringLiteral("pricelume-cli portfolio: no price for dogecoin\n")));

    // A source that reports an error ends the command with status 2 and its message, and no
    // holdings are printed.
    source.pricesNow = [](const QStringList &, const QString &, bool) {
        return PortfolioPriceSource::Prices { {}, QStringLiteral("nothing is stored for usd") };
    };
    run = RunCommand({}, dir.path(), source);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QStringLiteral("pricelume-cli portfolio: nothing is stored for usd\n"));
    // A run without any price source ends with the same status.
    QCOMPARE(RunCommand({}, dir.path()).status, 2);
}

// Checks the rows that the value action prints for a price history: which times appear, which
// prices and holdings count at each, and when the cost is left empty.
void TestPortfolioCommand::valueOverTime()
{
    QTemporaryDir dir;
    const QString btc = QStringLiteral("bitcoin");
    const QString eth = QStringLiteral("ethereum");
    QCOMPARE(PortfolioStore(dir.path())
                 .addAll({ Buy(btc, 2, 100, At(0, 5)), Buy(eth, 1, 10, At(0, 15), std::nullopt, QStringLiteral("eur")),
                     Transfer(TransactionKind::TransferIn, QStringLiteral("dogecoin"), 50, At(0, 12)) })
                 .outcome,
        PortfolioStore::Outcome::Saved);
    QStringList asked;
    int daysAsked = 0;
    PortfolioPriceSource source;
    source.history = [&](const QStringList &coins, const QString &, int days, bool) {
        asked = coins;
        daysAsked = days;
        PortfolioPriceSource::History history;
        // Given out of order on purpose of the check below, which expects rising times. The first
        // ethereum price shares its time with a bitcoin price, and the two must give one row.
        history.series[btc] = { { At(0, 20), 120 }, { At(0), 90 }, { At(0, 10), 110 } };
        history.series[eth] = { { At(0), 5 } };
        return history;
    };
    const Run run = RunCommand({ "value", "--days", "30" }, dir.path(), source);
    QCOMPARE(run.status, 0);
    QCOMPARE(asked, QStringList({ "bitcoin", "dogecoin", "ethereum" }));
    QCOMPARE(daysAsked, 30);
    // The rows stand at the price times, 0, 10 and 20 hours into the day, not at the transactions.
    // At 0 nothing is held. At 10 there are 2 bitcoin at 110, worth 220 and bought for 200. At 20
    // it is 2 * 120 plus ethereum's last known price of 5, so 245, and the cost is empty because
    // ethereum was paid in eur.
    QCOMPARE(run.out,
        QStringLiteral("time,value,cost\n"
                       "1709251200000,0,0\n"
                       "1709287200000,220,200\n"
                       "1709323200000,245,\n"));
    // Dogecoin is held from 12 hours on, but the history has no series for it. It adds 0 to the
    // last row, and the message says so.
    QCOMPARE(run.err, QStringLiteral("pricelume-cli portfolio value: dogecoin counts as 0 before its first price\n"));
}

QTEST_GUILESS_MAIN(TestPortfolioCommand)
#include "tst_portfoliocommand.moc"
