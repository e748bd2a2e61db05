// The coins/markets reader, the request it answers and the lining up of its rows with the favourites.

#include "markets/marketrow.h"
#include "markets/marketsquery.h"
#include "markets/marketsreader.h"

#include <QtTest>

#include <charconv>

namespace {

// Without a format to_chars picks the shorter of plain and exponent form with just enough digits
// to read back, so equal text means the same double. 362000000000 becomes 3.62e+11, and 0 and -0
// stay apart.
QString number(const std::optional<double> &v)
{
    if (!v)
        return QStringLiteral("?");
    char buf[32];
    // to_chars writes no terminating zero, so the length has to come from res.ptr. The longest
    // shortest form of a double takes 24 characters, which fits the 32.
    const auto res = std::to_chars(buf, buf + sizeof buf, *v);
    return QString::fromLatin1(buf, res.ptr - buf);
}

/// A row in one line: "id|symbol|name|price cap rank volume high low|1h 24h 7d|updated|line", "?" for unknown.
QString describe(const MarketRow &r)
{
    QStringList line;
    for (const double p : r.sparkline)
        line << number(p);
    // An unknown symbol or name shows as empty text, an unknown time or figure as "?". So "x|||? ?
    // ? ? ? ?|? ? ?|?|" is a row with nothing but its id: no symbol, no name, six unknown figures,
    // three unknown changes, no time and an empty 7-day line.
    return QStringList { r.id, r.symbol, r.name,
        QStringList { number(r.price), number(r.marketCap), r.rank ? QString::number(*r.rank) : QStringLiteral("?"),
            number(r.volume24h), number(r.high24h), number(r.low24h) }
            .join(u' '),
        QStringList { number(r.change1h), number(r.change24h), number(r.change7d) }.join(u' '),
        r.lastUpdated.isEmpty() ? QStringLiteral("?") : r.lastUpdated, line.join(u' ') }
        .join(u'|');
}

MarketRow row(const QString &id)
{
    MarketRow r;
    r.id = id;
    return r;
}

QStringList idsOf(const std::vector<MarketRow> &rows)
{
    QStringList ids;
    for (const MarketRow &r : rows)
        ids << r.id;
    return ids;
}

} // namespace

// The three outcomes of ReadMarketsReply have their own tables: Read in readsRows and
// numbersAsSent, Failed in errorObjects for a reply that reports an error, and Unusable for a body
// that can't be taken as a list of coins. The last three tests cover the steps around the reader:
// repeated rows, the order of the favourites and the request URLs.
class TestMarketsReader : public QObject
{
    Q_OBJECT

private slots:
    void readsRows_data();
    void readsRows();
    void numbersAsSent_data();
    void numbersAsSent();
    void errorObjects_data();
    void errorObjects();
    void unusable_data();
    void unusable();
    void itemsThatAreNoCoin();
    void linesUpWithTheFavorites();
    void requestUrls_data();
    void requestUrls();
};

void TestMarketsReader::readsRows_data()
{
    QTest::addColumn<QByteArray>("coin");
    QTest::addColumn<QString>("read");

    // Both 24 h changes are sent, 2.2 plain and 2.3 in the currency, and 2.3 is the one read. The
    // fields without a place in the row include null and a nested object, which the reader has to
    // step over to reach the known names behind them.
    QTest::newRow("every field, unknown ones around them") << QByteArray(
        R"({"id":"ethereum","symbol":"eth","name":"Ethereum","image":"https://x/eth.png","current_price":3012.5,)"
        R"("market_cap":362000000000,"market_cap_rank":2,"fully_diluted_valuation":null,"total_volume":15000000000,)"
        R"("high_24h":3050.25,"low_24h":2901,"price_change_percentage_24h":2.2,"roi":{"times":62.1,"currency":"btc"},)"
        R"("ath_date":"2021-11-10T14:24:19.604Z","last_updated":"2024-01-15T12:34:56.789Z",)"
        R"("sparkline_in_7d":{"price":[2950.1,2901,3050.25,3012.5]},)"
        R"("price_change_percentage_1h_in_currency":-0.3,"price_change_percentage_24h_in_currency":2.3,)"
        R"("price_change_percentage_7d_in_currency":-4.1})")
                                                           << "ethereum|eth|Ethereum|3012.5 3.62e+11 2 1.5e+10 "
                                                              "3050.25 2901|-0.3 2.3 -4.1|"
                                                              "2024-01-15T12:34:56.789Z|2950.1 2901 3050.25 3012.5";
    QTest::newRow("null is unknown, never 0") << QByteArray(
        R"({"id":"x","symbol":null,"name":null,"current_price":null,"market_cap":null,"market_cap_rank":null,)"
        R"("total_volume":null,"high_24h":null,"low_24h":null,"price_change_percentage_1h_in_currency":null,)"
        R"("price_change_percentage_24h_in_currency":null,"price_change_percentage_24h":null,)"
        R"("price_change_percentage_7d_in_currency":null,"last_updated":null,"sparkline_in_7d":null})")
                                              << "x|||? ? ? ? ? ?|? ? ?|?|";
    QTest::newRow("missing is unknown") << QByteArray(R"({"id":"x"})") << "x|||? ? ? ? ? ?|? ? ?|?|";
    QTest::newRow("a real 0 stays 0") << QByteArray(
        R"({"id":"x","current_price":0,"market_cap":0.0,"price_change_percentage_7d_in_currency":-0.0})")
                                      << "x|||0 0 ? ? ? ?|? ? -0|?|";
    // The null comes after the plain change and must not wipe out the -2.5 already read.
    QTest::newRow("24 h falls back on the plain change")
        << QByteArray(R"({"id":"x","price_change_percentage_24h":-2.5,"price_change_percentage_24h_in_currency":null})")
        << "x|||? ? ? ? ? ?|? -2.5 ?|?|";
    // Here the plain 9 comes last, so keeping whichever value was read last would give the wrong
    // one. The first row of this table has the two in the opposite order.
    QTest::newRow("24 h in the currency wins, whatever the order")
        << QByteArray(R"({"id":"x","price_change_percentage_24h_in_currency":1.5,"price_change_percentage_24h":9})")
        << "x|||? ? ? ? ? ?|? 1.5 ?|?|";
    // A wrong kind costs only its own field: the row is still read and the reply still counts as
    // Read. Nothing is converted, so the text "12.5" gives no price and the rank 2.5 is not
    // rounded.
    QTest::newRow("values of the wrong kind are unknown") << QByteArray(
        R"({"id":"x","symbol":5,"name":["n"],"current_price":"12.5","market_cap":true,"market_cap_rank":2.5,)"
        R"("total_volume":{"usd":1},"last_updated":17,"sparkline_in_7d":{"price":"1,2"}})")
                                                          << "x|||? ? ? ? ? ?|? ? ?|?|";
    QTest::newRow("ranks are whole numbers from 1")
        << QByteArray(R"({"id":"x","market_cap_rank":0})") << "x|||? ? ? ? ? ?|? ? ?|?|";
    // The later id "y" and the price 2 are ignored, so a repeated name cannot change a value that
    // was already read.
    QTest::newRow("the first of a name counts")
        << QByteArray(R"({"id":"x","current_price":1,"current_price":2,"id":"y","name":"A","name":"B"})")
        << "x||A|1 ? ? ? ? ?|? ? ?|?|";
    // The text "3" is dropped like the null, and the remaining points close up to 1 2.5 4 with no
    // gap marked. The array under "other" is not mistaken for the prices.
    QTest::newRow("nulls in the 7-day line are left out")
        << QByteArray(R"({"id":"x","sparkline_in_7d":{"other":[9],"price":[1,null,2.5,"3",4]}})")
        << "x|||? ? ? ? ? ?|? ? ?|?|1 2.5 4";
    QTest::newRow("names as sent: commas, quotes, markup, controls, a leading U+FEFF")
        << QByteArray(R"({"id":"x","symbol":"\ufeffs","name":"A, \"B\" <b>&amp;</b>\u0026\u0007\n\u001b[2J"})")
        << QString::fromUtf8("x|\xEF\xBB\xBFs|A, \"B\" <b>&amp;</b>&\a\n\x1b[2J|? ? ? ? ? ?|? ? ?|?|");
    QTest::newRow("non-ASCII and escaped surrogates") << QByteArray(R"({"id":"caf\u00e9","name":"Café \ud83d\ude80"})")
                                                      << QString::fromUtf8("café||Café 🚀|? ? ? ? ? ?|? ? ?|?|");
}

void TestMarketsReader::readsRows()
{
    QFETCH(QByteArray, coin);
    QFETCH(QString, read);
    const MarketsReply reply = ReadMarketsReply("[" + coin + "]");
    QCOMPARE(reply.status, MarketsReply::Status::Read);
    // A failed QCOMPARE leaves the test function, so rows[0] below is reached only when there is
    // exactly one row.
    QCOMPARE(reply.rows.size(), size_t(1));
    QCOMPARE(describe(reply.rows[0]), read);
}

void TestMarketsReader::numbersAsSent_data()
{
    QTest::addColumn<QByteArray>("spelling");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("known");
    QTest::newRow("17 digits") << QByteArray("43012.52341234567") << 43012.52341234567 << true;
    QTest::newRow("huge, exponent form") << QByteArray("1.0e+15") << 1.0e15 << true;
    QTest::newRow("tiny") << QByteArray("8.942189806384498e-05") << 8.942189806384498e-05 << true;
    QTest::newRow("e-09") << QByteArray("3e-09") << 3e-09 << true;
    QTest::newRow("capital E") << QByteArray("1E+2") << 100.0 << true;
    // 9007199254740993 is 2^53 + 1, exactly between the doubles 2^53 and 2^53 + 2. The tie goes to
    // the one with the even significand, 2^53.
    QTest::newRow("halfway between two doubles rounds to even")
        << QByteArray("9007199254740993") << 9007199254740992.0 << true;
    QTest::newRow("more digits than a double holds")
        << QByteArray("123456789012345678901234567890") << 1.2345678901234568e29 << true;
    // The spelling is valid JSON, so the reply is still read and just the price is unknown,
    // neither infinity nor the largest double. The 0.0 only fills the column and is not compared.
    QTest::newRow("beyond the double range is unknown") << QByteArray("1e999") << 0.0 << false;
}

void TestMarketsReader::numbersAsSent()
{
    QFETCH(QByteArray, spelling);
    QFETCH(double, value);
    QFETCH(bool, known);
    const MarketsReply reply = ReadMarketsReply(R"([{"id":"x","current_price":)" + spelling + "}]");
    QCOMPARE(reply.status, MarketsReply::Status::Read);
    QCOMPARE(reply.rows.at(0).price.has_value(), known);
    if (known) {
        // QCOMPARE allows doubles a small relative difference, which would hide a misrounded last
        // digit.
        QVERIFY(*reply.rows[0].price == value); // the very double, not a close one
    }
}

void TestMarketsReader::errorObjects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");

    QTest::newRow("rate limit")
        << QByteArray(
               R"({"status":{"error_code":429,"error_message":"You've exceeded the Rate Limit. Please visit )"
               R"(https://www.coingecko.com/en/api/pricing to subscribe to our API plans for higher rate limits."}})")
        << 429
        << "HTTP/1.1 429 Too Many Requests: You've exceeded the Rate Limit. Please visit "
           "https://www.coingecko.com/en/api/pricing to subscribe to our API plans for higher rate limits.";
    // The status object may sit inside "error" as well as at the top. 10012 is no HTTP status, so
    // the reason names it as an error number instead of starting with an HTTP status line as 429
    // and 401 do.
    QTest::newRow("beyond the public range, nested")
        << QByteArray(R"({"error":{"status":{"timestamp":"2024-01-15T12:00:00.000+00:00","error_code":10012,)"
                      R"("error_message":"Your request exceeds the allowed time range."}}})")
        << 10012 << "CoinGecko error 10012: Your request exceeds the allowed time range.";
    // Without a numeric code errorCode is 0, and the reason carries the text alone.
    QTest::newRow("plain error text") << QByteArray(R"({"error":"coin not found"})") << 0
                                      << "CoinGecko: coin not found";
    // With a null message the reason ends after the status name, with no colon left hanging.
    QTest::newRow("a code without a message")
        << QByteArray(R"({"status":{"error_code":401,"error_message":null}})") << 401 << "HTTP/1.1 401 Unauthorized";
    // An "error" key is enough for Failed, even with nothing in it. A "status" object needs an
    // error code; without one the reply is Unusable, as the next table shows.
    QTest::newRow("an empty error") << QByteArray(R"({"error":{}})") << 0 << "CoinGecko answered with an error";
    QTest::newRow("control characters and line breaks become blanks")
        << QByteArray(R"({"error":"bad\r\n\u001b[31mred\u0007  end"})") << 0 << "CoinGecko: bad [31mred end";
    // The cut leaves 300 characters of the message and adds an ellipsis; the prefix "CoinGecko: "
    // is not counted in the 300.
    QTest::newRow("a long message is cut") << QByteArray(R"({"error":")" + QByteArray(5000, 'x') + R"("})") << 0
                                           << "CoinGecko: " + QString(300, u'x') + QChar(0x2026);
}

void TestMarketsReader::errorObjects()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, reason);
    const MarketsReply reply = ReadMarketsReply(body);
    QCOMPARE(reply.status, MarketsReply::Status::Failed);
    QCOMPARE(reply.errorCode, code);
    QCOMPARE(reply.reason, reason);
    QVERIFY(reply.rows.empty());
}

void TestMarketsReader::unusable_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    const QString notJson = QStringLiteral("The reply is not JSON");
    const QString notAList = QStringLiteral("The reply is not a list of coins");
    // The list and the coin object add two levels to the brackets, so nested(1023) is 1025 deep.
    const auto nested
        = [](int levels) { return R"([{"id":"x","deep":)" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}]"; };
    QTest::newRow("empty") << QByteArray(" \r\n") << "The reply is empty";
    // A body that starts as neither list nor object gets the list reason, although HTML is not
    // JSON either.
    QTest::newRow("an HTML page") << QByteArray("<html><body>Bad gateway</body></html>") << notAList;
    QTest::newRow("a number") << QByteArray("42") << notAList;
    QTest::newRow("an object without an error") << QByteArray(R"({"coins":[{"id":"x"}]})") << notAList;
    QTest::newRow("a status without an error code") << QByteArray(R"({"status":{"timestamp":"now"}})") << notAList;
    // The coin before the surplus comma is complete, yet the test expects no rows: a reply is
    // taken whole or not at all.
    QTest::newRow("a comma too many") << QByteArray(R"([{"id":"a"},])") << notJson;
    // A field the row has no place for is still checked while it is passed over. This row and the
    // next two break one such field each, by an escape, a literal and a number.
    QTest::newRow("a bad escape in an unknown field") << QByteArray(R"([{"id":"a","image":"x\q"}])") << notJson;
    QTest::newRow("a misspelt literal in an unknown field") << QByteArray(R"([{"id":"a","roi":tru}])") << notJson;
    QTest::newRow("a leading zero in an unknown field") << QByteArray(R"([{"id":"a","ath":01}])") << notJson;
    QTest::newRow("a leading zero in a known field") << QByteArray(R"([{"id":"a","current_price":01}])") << notJson;
    QTest::newRow("a lone surrogate") << QByteArray(R"([{"id":"a","name":"\ud800"}])") << notJson;
    // 0xE9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence, and the quote that
    // follows can't continue one.
    QTest::newRow("not UTF-8") << QByteArray("[{\"id\":\"caf\xE9\"}]") << notJson;
    QTest::newRow("something after the list") << QByteArray(R"([{"id":"a"}] [])") << notJson;
    // The error text itself is complete, but the object is never closed, so the reply is Unusable
    // and not Failed.
    QTest::newRow("an error object cut off") << QByteArray(R"({"error":"coin not found")") << notJson;
    QTest::newRow("nested 1025 deep") << nested(1023) << "The reply is nested more than 1024 arrays and objects deep";
    // The body is nothing but blanks, which would count as empty. The size therefore has to be
    // checked before the content.
    QTest::newRow("too large") << QByteArray(MarketsReader::MaxReplyBytes + 1, ' ')
                               << "The reply is too large (more than 32 MB)";
}

void TestMarketsReader::unusable()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    const MarketsReply reply = ReadMarketsReply(body);
    QCOMPARE(reply.status, MarketsReply::Status::Unusable);
    QCOMPARE(reply.reason, reason);
    QVERIFY(reply.rows.empty());
}

void TestMarketsReader::itemsThatAreNoCoin()
{
    // 1024 deep in all is still read; items that are no coin are counted; a repeat stays until it is merged.
    const QByteArray deepest = R"({"id":"deep","x":)" + QByteArray(1022, '[') + QByteArray(1022, ']') + "}";
    // One reader serves both replies of this test, so rows or counts carried over from the first
    // would show in the second.
    MarketsReader reader;
    // The byte order mark in front is skipped. Five items are no coin: the number 5, the object
    // without an id, the empty id, the null id and the bare null. The deepest item has 1022
    // brackets inside the list and its own object, 1024 in all.
    const MarketsReply reply = reader.read("\xEF\xBB\xBF"
                                           R"([{"id":"b"},5,{"symbol":"x"},{"id":""},{"id":null},)"
                                           R"({"id":"a"},null,{"id":"b","name":"second"},)"
        + deepest + "]");
    QCOMPARE(reply.status, MarketsReply::Status::Read);
    QCOMPARE(idsOf(reply.rows), QStringList({ "b", "a", "b", "deep" }));
    QCOMPARE(reply.skippedItems, 5);
    const std::vector<MarketRow> unique = UniqueMarketRows(reply.rows);
    QCOMPARE(idsOf(unique), QStringList({ "b", "a", "deep" }));
    // The first "b" had no name and stays that way: a repeat is dropped, and nothing of it is
    // merged into the row that is kept.
    QCOMPARE(unique[0].name, QString());

    // The same reader reads the next reply afresh.
    const MarketsReply next = reader.read(R"([{"id":"c"}])");
    QCOMPARE(idsOf(next.rows), QStringList { "c" });
    QCOMPARE(next.skippedItems, 0);
}

void TestMarketsReader::linesUpWithTheFavorites()
{
    // Two pages in market-cap order, "a" on both; the favourites in their own order, one twice, one unknown.
    MarketRow firstA = row("a");
    firstA.price = 1;
    MarketRow secondA = row("a");
    secondA.price = 2;
    const std::vector<MarketRow> rows { row("c"), firstA, row("b"), secondA };
    const QStringList favorites { "b", "gone", "a", "c", "", "a" };

    // Gives one line per favourite, repeats and the blank one included, so six favourites make six
    // lines. Both "a" lines show price 1, because the first of two rows with the same id wins.
    const std::vector<WatchlistLine> lines = LineUpWithFavorites(rows, favorites);
    QCOMPARE(lines.size(), size_t(6));
    QStringList shown;
    for (const WatchlistLine &line : lines)
        shown << line.id + u'='
                + (line.row ? line.row->id + u'/' + number(line.row->price) : NotFoundOnCoinGeckoText());
    QCOMPARE(shown,
        QStringList({ "b=b/?", "gone=not found on CoinGecko", "a=a/1", "c=c/?", "=not found on CoinGecko", "a=a/1" }));
    // "gone" stands in the favourites twice but is reported once, and the blank id is left out,
    // although LineUpWithFavorites gives it a line of its own.
    QCOMPARE(IdsNotFound(rows, favorites + QStringList { "gone", "new" }), QStringList({ "gone", "new" }));
    QCOMPARE(idsOf(UniqueMarketRows(rows)), QStringList({ "c", "a", "b" }));
}

void TestMarketsReader::requestUrls_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("vs");
    QTest::addColumn<QStringList>("urls");

    const QString base = QStringLiteral("https://api.example");
    // page=1 is right for every request, because the ids are split into groups no larger than
    // per_page.
    const QString tail
        = QStringLiteral("&sparkline=true&price_change_percentage=1h,24h,7d&precision=full&per_page=250&page=1");
    QTest::newRow("two favourites") << QStringList {
        "bitcoin", "ethereum"
    } << "usd" << QStringList { base + "/api/v3/coins/markets?vs_currency=usd&ids=bitcoin,ethereum" + tail };
    // Only the commas between ids stay plain. The one inside "x,y" becomes %2C, so it can't pass
    // for two ids, and & and = are encoded in the currency too. Bytes outside ASCII are encoded
    // one by one: é gives %C3%A9.
    QTest::newRow("ids and currency can't split or add query items")
        << QStringList { "a b", "x,y", "q&page=2", QString::fromUtf8("café"), "../x" } << "usd&ids=z"
        << QStringList { base
               + "/api/v3/coins/markets?vs_currency=usd%26ids%3Dz&ids=a%20b,x%2Cy,q%26page%3D2,caf%C3%A9,..%2Fx"
               + tail };
    QTest::newRow("blanks and repeats asked once or not at all") << QStringList { "", "a", "b", "a",
        "" } << "eur" << QStringList { base + "/api/v3/coins/markets?vs_currency=eur&ids=a,b" + tail };
    // With only a blank id left there is no URL at all, instead of a request with an empty ids
    // list.
    QTest::newRow("nothing to ask") << QStringList { "" } << "usd" << QStringList();

    QStringList many, pages[3];
    // i / 250 picks the page: 0 to 249 go to the first, 250 to 499 to the second and 500 to 599 to
    // the third.
    for (int i = 0; i < 600; ++i) {
        many << QStringLiteral("c%1").arg(i);
        pages[i / 250] << many.last();
    }
    QStringList urls;
    for (const QStringList &page : pages)
        urls << base + "/api/v3/coins/markets?vs_currency=usd&ids=" + page.join(u',') + tail;
    QTest::newRow("600 favourites: three requests of 250, 250 and 100 in their order") << many << "usd" << urls;
}

void TestMarketsReader::requestUrls()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, vs);
    QFETCH(QStringList, urls);
    QCOMPARE(MarketsRequestUrls(QStringLiteral("https://api.example"), ids, vs), urls);
}

QTEST_GUILESS_MAIN(TestMarketsReader)
#include "tst_marketsreader.moc"
