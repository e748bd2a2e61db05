// The watchlist's CSV and JSON: exact numbers, unknowns left empty or null, outside text quoted and escaped.

#include "core/csvtext.h"
#include "markets/marketrow.h"
#include "markets/marketsexport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstdlib>
#include <cstring>

// Lets a QVariant hold a MarketRow, which the "row" column that csvLine fetches needs.
Q_DECLARE_METATYPE(MarketRow)

namespace {

// Sets the eleven exported fields, with figures whose shortest spellings differ in form: plain
// digits for 842511234567, an exponent for 1e15. high24h is set as well, so that a column too many
// would show in the CSV and in the JSON.
MarketRow full()
{
    MarketRow r;
    r.id = QStringLiteral("bitcoin");
    r.symbol = QStringLiteral("btc");
    r.name = QStringLiteral("Bitcoin");
    r.price = 43012.52341234567;
    r.change1h = 0.1;
    r.change24h = -2.5;
    r.change7d = 1e-9;
    r.marketCap = 842511234567;
    r.volume24h = 1e15;
    r.rank = 1;
    r.lastUpdated = QStringLiteral("2024-01-15T12:34:56.789Z");
    r.high24h = 1; // not exported
    return r;
}

// Leaves the figures and the time unknown, so the CSV line ends in eight empty fields after the
// name.
MarketRow named(const QString &name, const QString &symbol = QStringLiteral("s"))
{
    MarketRow r;
    r.id = QStringLiteral("x");
    r.symbol = symbol;
    r.name = name;
    return r;
}

} // namespace

class TestMarketsExport : public QObject
{
    Q_OBJECT

private slots:
    void csvLine_data();
    void csvLine();
    void jsonReadsBackExactly();
    void shortestNumbersReadBack_data();
    void shortestNumbersReadBack();
};

void TestMarketsExport::csvLine_data()
{
    QTest::addColumn<MarketRow>("row");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("every value") << full()
                                 << QByteArray(
                                        "bitcoin,btc,Bitcoin,43012.52341234567,0.1,-2.5,1e-09,842511234567,1e+15,1,"
                                        "2024-01-15T12:34:56.789Z");
    QTest::newRow("unknowns are empty fields") << named("N") << QByteArray("x,s,N,,,,,,,,");
    QTest::newRow("a comma is quoted") << named("RealT - 10604 Somerset Ave, Detroit, MI 48224")
                                       << QByteArray("x,s,\"RealT - 10604 Somerset Ave, Detroit, MI 48224\",,,,,,,,");
    // The symbol q" goes out as "q""": the field is wrapped in quotes and its own quote is written
    // twice.
    QTest::newRow("quotes are doubled") << named("Say \"hi\"", "q\"")
                                        << QByteArray("x,\"q\"\"\",\"Say \"\"hi\"\"\",,,,,,,,");
    QTest::newRow("line breaks are quoted") << named("a\r\nb\nc") << QByteArray("x,s,\"a\r\nb\nc\",,,,,,,,");
    QTest::newRow("markup, semicolons and UTF-8 stay as they are")
        << named(QString::fromUtf8("<b>Café</b>; 🚀")) << QByteArray("x,s,<b>Café</b>; 🚀,,,,,,,,");
}

void TestMarketsExport::csvLine()
{
    QFETCH(MarketRow, row);
    QFETCH(QByteArray, line);
    // The expected header comes from the exporter's own function. What is fixed here is that it
    // stands first and that each line, the last one included, ends in a single \n.
    QCOMPARE(MarketsCsv({ row }), MarketsCsvHeader() + '\n' + line + '\n');
}

void TestMarketsExport::jsonReadsBackExactly()
{
    // U+009B is added as a QChar because a lone byte 0x9B is not valid UTF-8 and fromUtf8 would
    // not give that character.
    MarketRow odd = named(QString::fromUtf8("\"Q\" \\ \x01\x1b[2J\x7f") + QChar(0x9B) + QString::fromUtf8(" 🚀 é"));
    odd.price = 8.942189806384498e-05;
    const QByteArray json = MarketsJson({ full(), odd });
    // No control character goes out as it is: a terminal would obey it.
    for (const char c : json)
        QVERIFY2(quint8(c) >= 0x20 || c == '\n', qPrintable(QString::number(quint8(c))));
    // In UTF-8 U+009B is the two bytes C2 9B, both above 0x20, so the loop over single bytes lets
    // it through.
    QVERIFY(!json.contains("\xC2\x9B"));
    QVERIFY(json.contains(R"(\"Q\" \\ \u0001\u001b[2J\u007f\u009b)"));

    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(json, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(rows.size(), 2);
    const QJsonObject first = rows[0].toObject();
    QCOMPARE(first.keys().size(), 11);
    QCOMPARE(first["price"].toDouble(), 43012.52341234567);
    QCOMPARE(first["change_7d"].toDouble(), 1e-9);
    QCOMPARE(first["volume_24h"].toDouble(), 1e15);
    QCOMPARE(first["rank"].toInt(), 1);
    QCOMPARE(first["last_updated"].toString(), QStringLiteral("2024-01-15T12:34:56.789Z"));
    const QJsonObject second = rows[1].toObject();
    QCOMPARE(second["name"].toString(), odd.name);
    QCOMPARE(second["price"].toDouble(), 8.942189806384498e-05);
    // An absent key reads as undefined, for which isNull is false. The exporter therefore has to
    // write each of these names out with null instead of dropping it.
    for (const char *unknown :
        { "change_1h", "change_24h", "change_7d", "market_cap", "volume_24h", "rank", "last_updated" })
        QVERIFY2(second[QLatin1String(unknown)].isNull(), unknown);
    QCOMPARE(MarketsJson({}), QByteArray("[]\n"));
}

void TestMarketsExport::shortestNumbersReadBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    // Doubles near 0.123 lie about 1.4e-17 apart, so sixteen digits would not tell this one from
    // its neighbours.
    QTest::newRow("17 digits") << 0.12345678901234566 << QByteArray("0.12345678901234566");
    QTest::newRow("whole") << 842511234567.0 << QByteArray("842511234567");
    QTest::newRow("huge") << 1e300 << QByteArray("1e+300");
    QTest::newRow("tiny") << 5e-324 << QByteArray("5e-324");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0");
}

void TestMarketsExport::shortestNumbersReadBack()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(ShortestNumber(value), text);
    const double back = std::strtod(text.constData(), nullptr);
    // Compares the bits, because -0.0 == 0.0 holds and a lost sign would pass an ordinary
    // comparison.
    QVERIFY(std::memcmp(&back, &value, sizeof back) == 0);
}

QTEST_GUILESS_MAIN(TestMarketsExport)
#include "tst_marketsexport.moc"
