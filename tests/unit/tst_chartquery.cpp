/*
 * Checks the functions that prepare a chart request, with no network involved: splitting the
 * comma-separated favourites, pairing ids with names and symbols, the currency list, the text for
 * the days and the request URL. Each test except currencies() takes its rows from the function of
 * the same name ending in _data, which Qt Test calls first. Results are compared as whole texts
 * and lists, so a changed separator, order or encoding fails a row.
 */
#include "chart/chartquery.h"

#include <QtTest>

class TestChartQuery : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void itemTexts_data();
    void itemTexts();
    void currencies();
    void daysText_data();
    void daysText();
    void url_data();
    void url();
};

void TestChartQuery::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    // Differs from a plain QString::split, which would give one empty part for an empty text.
    QTest::newRow("empty text, no entries") << "" << QStringList {};
    QTest::newRow("one") << "bitcoin" << QStringList { "bitcoin" };
    QTest::newRow("several") << "avalanche-2,binancecoin,bitcoin"
                             << QStringList { "avalanche-2", "binancecoin", "bitcoin" };
    // Empty parts must stay, because ids, names and symbols are matched by position. Two commas
    // always make three parts.
    QTest::newRow("empty between two commas") << "a,,b" << QStringList { "a", "", "b" };
    QTest::newRow("only two commas") << ",," << QStringList { "", "", "" };
    QTest::newRow("trailing comma") << "a,b," << QStringList { "a", "b", "" };
    // Nothing is trimmed; a blank stays part of the entry.
    QTest::newRow("blanks kept") << " a , b" << QStringList { " a ", " b" };
}

void TestChartQuery::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitFavorites(text), parts);
}

void TestChartQuery::itemTexts_data()
{
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("symbols");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("favourites") << "avalanche-2,binancecoin,bitcoin"
                                << "Avalanche,BNB,Bitcoin"
                                << "avax,bnb,btc" << QStringList { "Avalanche (avax)", "BNB (bnb)", "Bitcoin (btc)" };
    // The empty middle entry still gets an item, " ()", so B and y stay with b.
    QTest::newRow("empty entry everywhere") << "a,,b"
                                            << "A,,B"
                                            << "x,,y" << QStringList { "A (x)", " ()", "B (y)" };
    QTest::newRow("no favourites") << ""
                                   << ""
                                   << "" << QStringList {};
    // The ids decide how many items there are. A missing name or symbol counts as empty: b has
    // only its symbol, c has neither.
    QTest::newRow("names and symbols shorter than ids") << "a,b,c"
                                                        << "A"
                                                        << "x,y" << QStringList { "A (x)", " (y)", " ()" };
    QTest::newRow("longer names are not counted") << "a"
                                                  << "A,B"
                                                  << "x,y" << QStringList { "A (x)" };
    // The names split into "Foo", " Inc" and "B". The second id gets " Inc" with its leading
    // blank, and "B" is dropped because there are only two ids.
    QTest::newRow("comma in a name moves the rest") << "a,b"
                                                    << "Foo, Inc,B"
                                                    << "x,y" << QStringList { "Foo (x)", " Inc (y)" };
}

void TestChartQuery::itemTexts()
{
    QFETCH(QString, ids);
    QFETCH(QString, names);
    QFETCH(QString, symbols);
    QFETCH(QStringList, items);
    const FavoriteLists lists = FavoriteLists::build(ids, names, symbols);
    QCOMPARE(lists.ids, SplitFavorites(ids));
    QCOMPARE(lists.itemTexts(), items);
}

void TestChartQuery::currencies()
{
    QStringList texts;
    QStringList codes;
    // Text and code are collected side by side, so the two lists below also check that they stay
    // in the same order.
    for (const Currency &c : Currencies()) {
        texts << c.text;
        codes << c.code;
    }
    // The extra parentheses keep the commas in the braces from being read as separate macro
    // arguments.
    QCOMPARE(texts, (QStringList { "USD", "EUR", "GBP", "CAD", "TRY", "Bitcoin (Btc)", "BNB (Bnb)" }));
    QCOMPARE(codes, (QStringList { "usd", "eur", "gbp", "cad", "try", "btc", "bnb" }));
}

void TestChartQuery::daysText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Only zero is replaced; the row with -5 shows that negative values aren't raised to 1.
    QTest::newRow("zero asks for one day") << 0 << "1";
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("year") << 365 << "365";
    QTest::newRow("maximum") << 999999 << "999999";
    QTest::newRow("negative kept") << -5 << "-5";
}

void TestChartQuery::daysText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(DaysTextFor(value), text);
}

void TestChartQuery::url_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("vs");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("url");
    // The host must be the one url() passes in, since whole URLs are compared.
    const QString base = QStringLiteral("https://api.example.test/api/v3/coins/");
    QTest::newRow("bitcoin a year") << "bitcoin"
                                    << "usd"
                                    << "365" << base + "bitcoin/market_chart?vs_currency=usd&days=365";
    // Letters, digits and the marks - _ . ~ need no encoding in a URL, so such ids stay readable.
    QTest::newRow("valid id unchanged") << "wrapped-steth_v2.~x"
                                        << "try"
                                        << "1" << base + "wrapped-steth_v2.~x/market_chart?vs_currency=try&days=1";
    QTest::newRow("negative days") << "bitcoin"
                                   << "usd"
                                   << "-5" << base + "bitcoin/market_chart?vs_currency=usd&days=-5";
    // The blank becomes %20, not the plus sign that form encoding uses.
    QTest::newRow("blank") << "a b"
                           << "usd"
                           << "7" << base + "a%20b/market_chart?vs_currency=usd&days=7";
    // The slash is encoded, so the id remains one segment of the path. The dots can stay, as
    // "..%2Fx" is not the parent segment.
    QTest::newRow("path climbing") << "../x"
                                   << "usd"
                                   << "7" << base + "..%2Fx/market_chart?vs_currency=usd&days=7";
    // As the whole id, two dots would mean the parent folder, so here the dots themselves are
    // encoded.
    QTest::newRow("the parent segment") << ".."
                                        << "usd"
                                        << "7" << base + "%2E%2E/market_chart?vs_currency=usd&days=7";
    QTest::newRow("the current segment") << "."
                                         << "usd"
                                         << "7" << base + "%2E/market_chart?vs_currency=usd&days=7";
    // Three dots have no special meaning in a path, so they aren't touched.
    QTest::newRow("three dots stay") << "..."
                                     << "usd"
                                     << "7" << base + ".../market_chart?vs_currency=usd&days=7";
    // Left as they are, & and = would start another parameter, and # would cut off the rest as a
    // fragment. Currency and days are encoded as well as the id.
    QTest::newRow("query characters") << "a?b&c#d"
                                      << "usd&x=1"
                                      << "7#" << base + "a%3Fb%26c%23d/market_chart?vs_currency=usd%26x%3D1&days=7%23";
    // The u with two dots is the two bytes C3 BC in UTF-8, and each is encoded on its own.
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("m\xC3\xBCnze") << "usd"
                                        << "7" << base + "m%C3%BCnze/market_chart?vs_currency=usd&days=7";
    // An empty id isn't refused here; it leaves two slashes in a row, "coins//market_chart".
    QTest::newRow("empty id") << ""
                              << "usd"
                              << "7" << base + "/market_chart?vs_currency=usd&days=7";
}

void TestChartQuery::url()
{
    QFETCH(QString, id);
    QFETCH(QString, vs);
    QFETCH(QString, days);
    QFETCH(QString, url);
    QCOMPARE(ChartRequestUrl(QStringLiteral("https://api.example.test"), id, vs, days), url);
}

QTEST_GUILESS_MAIN(TestChartQuery)
#include "tst_chartquery.moc"
