/*
 * Tests how rows of the catalogue are written to disk as HTML or CSV. Small coin lists go through
 * a real catalogue to become rows, ExportCoinList writes them into a temporary folder, and the
 * file is compared byte by byte. The format follows the file name, and the separator passed in
 * decides how CSV fields are split and quoted. The quoting rule and the choice of format are also
 * tested on their own, so a failure there explains one in the file tests.
 */
#include "catalogue/coincatalogue.h"
#include "catalogue/coinexport.h"
#include "core/csvtext.h"
#include "support/samplereplies.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The rows as the picker shows them: read from a reply of these coins (id, symbol, name).
QList<CoinTexts> Rows(CoinCatalogue &catalogue, const QList<SampleReplies::Coin> &coins)
{
    // The coins pass through JSON and back, so quotes, line breaks and letters outside ASCII reach
    // the export as they would from a real reply. The empty search keeps the rows in the order
    // given.
    catalogue.setCoinListReply(SampleReplies::coinListJson(coins));
    catalogue.DataYenile({});
    catalogue.ListYenile(QString());
    return catalogue.texts(catalogue.ShownRecords());
}

// The heading row is written even for an empty list. Lines end in CR LF, and the name column comes
// before the symbol, the reverse of the order in which a Coin is written.
const QByteArray HtmlHead = "<html><body>\r\n<table>\r\n<tr>\r\n<td><strong>ID</strong></td>\r\n"
                            "<td><strong>Name</strong></td>\r\n<td><strong>Symbol</strong></td>\r\n</tr>\r\n";
const QByteArray HtmlTail = "</table>\r\n</body></html>\r\n";

} // namespace

class TestCoinExport : public QObject
{
    Q_OBJECT
private slots:
    void quotesCsvFields_data();
    void quotesCsvFields();
    void choosesFormatByExtension_data();
    void choosesFormatByExtension();
    void writesEmptyList();
    void writesHtml();
    void writesCsv_data();
    void writesCsv();
    void replacesFileAndReportsFailure();
};

// A field is quoted when it holds the separator in use, a double quote, or a CR or LF; quotes
// inside it are then doubled. The rows take each trigger alone and add cases that must stay bare.
void TestCoinExport::quotesCsvFields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Bitcoin"
                           << ","
                           << "Bitcoin";
    QTest::newRow("empty") << ""
                           << ","
                           << "";
    QTest::newRow("separator") << "Ave, Detroit"
                               << ","
                               << "\"Ave, Detroit\"";
    // The same text is quoted in the row above: what counts is the separator passed in, not commas
    // as such.
    QTest::newRow("comma under semicolon") << "Ave, Detroit"
                                           << ";"
                                           << "Ave, Detroit";
    QTest::newRow("semicolon under semicolon") << "a;b"
                                               << ";"
                                               << "\"a;b\"";
    QTest::newRow("double quote") << "The \"Coin\""
                                  << ";"
                                  << "\"The \"\"Coin\"\"\"";
    // One quote becomes four: the outer pair, with the doubled one between them.
    QTest::newRow("only a quote") << "\""
                                  << ","
                                  << "\"\"\"\"";
    // A line break is quoted, or the row would split; edge spaces and other separators don't trigger quoting.
    QTest::newRow("line break") << "two\r\nlines"
                                << ","
                                << "\"two\r\nlines\"";
    // LF alone is enough to trigger quoting, and so is CR alone in the next row; the break itself
    // is kept as it is.
    QTest::newRow("line feed") << "two\nlines"
                               << ";"
                               << "\"two\nlines\"";
    QTest::newRow("carriage return") << "two\rlines"
                                     << ";"
                                     << "\"two\rlines\"";
    QTest::newRow("edge spaces") << " x "
                                 << ","
                                 << " x ";
    QTest::newRow("tab") << "a\tb"
                         << ","
                         << "a\tb";
}

void TestCoinExport::quotesCsvFields()
{
    QFETCH(QString, value);
    QFETCH(QString, separator);
    QFETCH(QString, field);
    QCOMPARE(CsvQuote(value, separator), field);
}

// The match is exact, lower case and on the last extension: "coins.list.html" is HTML, while
// "coins.html.csv" is CSV.
void TestCoinExport::choosesFormatByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("html");
    QTest::newRow(".html") << "/tmp/coins.html" << true;
    QTest::newRow("two dots") << "/tmp/coins.list.html" << true;
    QTest::newRow(".HTML") << "/tmp/coins.HTML" << false;
    QTest::newRow(".Html") << "/tmp/coins.Html" << false;
    QTest::newRow(".htm") << "/tmp/coins.htm" << false;
    QTest::newRow(".csv") << "/tmp/coins.csv" << false;
    QTest::newRow("none") << "/tmp/coins" << false;
    // The dot belongs to the folder, so the file itself has no extension and gets CSV.
    QTest::newRow("dot in the folder only") << "/tmp/a.html/coins" << false;
    QTest::newRow(".html.csv") << "/tmp/coins.html.csv" << false;
}

void TestCoinExport::choosesFormatByExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, html);
    QCOMPARE(IsHtmlExportName(name), html);
}

void TestCoinExport::writesEmptyList()
{
    QTemporaryDir dir;
    QVERIFY(ExportCoinList(dir.filePath("empty.html"), {}, ","));
    // With no rows the HTML file is just the head and the tail, still a complete page.
    QCOMPARE(ReadFileBytes(dir.filePath("empty.html")), HtmlHead + HtmlTail);
    QVERIFY(ExportCoinList(dir.filePath("empty.csv"), {}, ","));
    // CSV has no heading line, so an empty list gives zero bytes. The existence check below makes
    // sure that a file was created all the same.
    QCOMPARE(ReadFileBytes(dir.filePath("empty.csv")), QByteArray());
    QVERIFY(QFile::exists(dir.filePath("empty.csv")));
}

void TestCoinExport::writesHtml()
{
    CoinCatalogue catalogue;
    const QList<CoinTexts> rows = Rows(catalogue,
        {
            { "bitcoin", "btc", "Bitcoin" },
            { "a&b", "x>y", "<b>Bold</b> & \"Co\"" },
            { "zloty", "", QString::fromUtf8("Złoty 🚀") },
        });
    QTemporaryDir dir;
    // The separator has no effect on HTML; no semicolon is expected between the cells.
    QVERIFY(ExportCoinList(dir.filePath("three.html"), rows, ";"));
    // The characters &, < and > are escaped, and & has to go first, or the "&lt;" made from "<"
    // would turn into "&amp;lt;". Double quotes stay, as the text stands between tags and not in
    // an attribute. Letters outside ASCII are written as UTF-8, and an empty symbol still gets its
    // cell.
    QCOMPARE(ReadFileBytes(dir.filePath("three.html")),
        HtmlHead
            + "<tr>\r\n<td>bitcoin</td>\r\n<td>Bitcoin</td>\r\n<td>btc</td>\r\n</tr>\r\n"
              "<tr>\r\n<td>a&amp;b</td>\r\n<td>&lt;b&gt;Bold&lt;/b&gt; &amp; \"Co\"</td>\r\n<td>x&gt;y</td>\r\n"
              "</tr>\r\n"
              "<tr>\r\n<td>zloty</td>\r\n<td>Z\xC5\x82oty \xF0\x9F\x9A\x80</td>\r\n<td></td>\r\n</tr>\r\n"
            + HtmlTail);
}

// The same five coins under both separators. Under the comma the name "Somerset Ave, Detroit" is
// quoted and the symbol "a;b" isn't; under the semicolon it is the other way round. Neither file
// starts with a byte-order mark, "<&>" isn't escaped, and the empty symbol leaves a separator at
// the end of its row.
void TestCoinExport::writesCsv_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("comma") << ","
                           << QByteArray("bitcoin,Bitcoin,btc\r\n"
                                         "realt,\"Somerset Ave, Detroit\",a;b\r\n"
                                         "q,\"The \"\"Coin\"\"\",<&>\r\n"
                                         "zloty,Z\xC5\x82oty,\r\n"
                                         "nl,\"Line\nBreak\",n\r\n");
    QTest::newRow("semicolon") << ";"
                               << QByteArray("bitcoin;Bitcoin;btc\r\n"
                                             "realt;Somerset Ave, Detroit;\"a;b\"\r\n"
                                             "q;\"The \"\"Coin\"\"\";<&>\r\n"
                                             "zloty;Z\xC5\x82oty;\r\n"
                                             "nl;\"Line\nBreak\";n\r\n");
}

void TestCoinExport::writesCsv()
{
    QFETCH(QString, separator);
    QFETCH(QByteArray, bytes);
    CoinCatalogue catalogue;
    const QList<CoinTexts> rows = Rows(catalogue,
        {
            { "bitcoin", "btc", "Bitcoin" },
            { "realt", "a;b", "Somerset Ave, Detroit" },
            { "q", "<&>", "The \"Coin\"" },
            { "zloty", "", QString::fromUtf8("Złoty") },
            { "nl", "n", "Line\nBreak" },
        });
    QTemporaryDir dir;
    // Any name but exactly ".html" gets CSV.
    for (const QString name : { "coins.csv", "coins.HTML", "coins" }) {
        // Each name gets its own file from the same rows, and all three must hold identical bytes.
        QVERIFY(ExportCoinList(dir.filePath(name), rows, separator));
        QCOMPARE(ReadFileBytes(dir.filePath(name)), bytes);
    }
}

void TestCoinExport::replacesFileAndReportsFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("coins.csv");
    {
        // The inner scope destroys the QFile, which flushes and closes it before the export opens
        // the same path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is far longer than the seven bytes that replace it, so anything left over
        // from it would show up in the comparison.
        old.write(QByteArray(1000, 'x'));
    }
    CoinCatalogue catalogue;
    QVERIFY(ExportCoinList(path, Rows(catalogue, { { "a", "a", "A" } }), ","));
    QCOMPARE(ReadFileBytes(path), "a,A,a\r\n");

    QString error;
    // A folder that doesn't exist makes the export return false and fill in the error text. That
    // last argument is optional, as the calls above show.
    QVERIFY(!ExportCoinList(dir.filePath("missing/coins.csv"), {}, ",", &error));
    QVERIFY2(error.contains(dir.filePath("missing/coins.csv")), qPrintable(error));
}

// No window is needed, so the tests also run on a machine without a display.
QTEST_GUILESS_MAIN(TestCoinExport)
#include "tst_coinexport.moc"
