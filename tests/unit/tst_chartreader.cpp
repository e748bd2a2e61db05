/*
 * Feeds hand-written replies to ReadChartReply and compares the returned ChartReply with the
 * expected status, point lists, flags and drop counts. Most slots are table driven: a _data slot
 * fills rows of input and expected values, and the slot of the same name runs once for each row.
 * The price list governs the result: an element of a wrong shape ends it, and the market caps and
 * volumes are then left out as well. The syntax of the whole text is judged too, so a fault far
 * from the prices still decides the status. The last slot takes the last price's text on to
 * ChartTitle.
 */
#include "chart/chartreader.h"
#include "core/localeformats.h"
#include "net/httpclient.h"

#include <QtTest>

#include <cstring>
#include <vector>

using Points = std::vector<double>;
// QTest keeps the cells of a data table as QVariant values, so a type used in addColumn and QFETCH
// has to be known to Qt's meta type system. The macro has to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(ChartReply::Status)
Q_DECLARE_METATYPE(Points)

class TestChartReader : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void marketCaps_data();
    void marketCaps();
    void volumes_data();
    void volumes();
    void timesOutOfRange_data();
    void timesOutOfRange();
    void wholeReplyMustBeJson_data();
    void wholeReplyMustBeJson();
    void members();
    void numberSpellings();
    void digitRunsOfAnyLength();
    void bomAndPadding();
    void byteOrderMarks_data();
    void byteOrderMarks();
    void nesting_data();
    void nesting();
    void resultNeverDependsOnAnEarlierReply();
    void title_data();
    void title();
};

namespace {

// Pastes its arguments in unchecked, which lets rows pass broken JSON on purpose. The extra part
// has to bring its own leading comma: "[]" and ",\"x\":1" give {"prices":[],"x":1}.
QByteArray reply(const QByteArray &prices, const QByteArray &extra = QByteArray())
{
    return "{\"prices\":" + prices + extra + "}";
}

} // namespace

// Three outcomes are told apart here. A reply that is not Read has no points, a skipped element
// adds no point but leaves the list complete, and a stopping element keeps the points before it
// and makes complete false.
void TestChartReader::reads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ChartReply::Status>("status");
    QTest::addColumn<Points>("xs");
    QTest::addColumn<Points>("ys");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("lastPriceText");

    using S = ChartReply::Status;
    const Points none;
    QTest::newRow("not JSON") << QByteArray("Too Many Requests") << S::Unusable << none << none << false << "";
    QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html><body>Error 1015</body></html>") << S::Unusable
                               << none << none << false << "";
    // Two points stand whole before the cut, yet none may come back, because an unfinished text is
    // refused altogether.
    QTest::newRow("truncated") << QByteArray("{\"prices\":[[1,2],[3,4]") << S::Unusable << none << none << false << "";
    // Valid JSON with the wrong outermost type has a status of its own, apart from text that is
    // not JSON.
    QTest::newRow("top-level array") << QByteArray("[[1,2]]") << S::NotAnObject << none << none << false << "";
    QTest::newRow("top-level number") << QByteArray("42") << S::NotAnObject << none << none << false << "";
    QTest::newRow("no prices") << QByteArray("{\"error\":\"coin not found\"}") << S::Unusable << none << none << false
                               << "";
    QTest::newRow("prices not an array") << reply("{\"a\":1}") << S::Unusable << none << none << false << "";
    // An array with no elements is Unusable, while one whose only element stops the reading, such
    // as [null], is Read with no points.
    QTest::newRow("empty prices") << reply("[]") << S::Unusable << none << none << false << "";
    QTest::newRow("name is exact") << QByteArray("{\"Prices\":[[1,2]]}") << S::Unusable << none << none << false << "";
    // Prices are expected rounded, 37261.5512 to two decimals and 0.012345 to two significant
    // digits, giving 37261.55 and 0.012. The last price text keeps the digits as they came, so it
    // reads 0.012345.
    QTest::newRow("normal") << reply("[[1699999200000,37261.5512],[1700000000000,0.012345]]") << S::Read
                            << Points { 1699999200000, 1700000000000 } << Points { 37261.55, 0.012 } << true
                            << "0.012345";
    QTest::newRow("empty element skipped")
        << reply("[[1,2.5],[],[3,4]]") << S::Read << Points { 1, 3 } << Points { 2.5, 4 } << true << "4";
    QTest::newRow("empty object and string skipped")
        << reply("[{},\"\",[5,6]]") << S::Read << Points { 5 } << Points { 6 } << true << "6";
    // Bare numbers of one or two characters are passed over. The limit lies between 99 here and
    // 100 in the row "long bare number stops".
    QTest::newRow("short bare numbers skipped")
        << reply("[7,-9,99,[1,2]]") << S::Read << Points { 1 } << Points { 2 } << true << "2";
    // The text belongs to the last point that was read, not to the last element, so the skipped []
    // leaves 11.25 in place.
    QTest::newRow("last element skipped")
        << reply("[[1,10.5],[2,11.25],[]]") << S::Read << Points { 1, 2 } << Points { 10.5, 11.25 } << true << "11.25";
    // A string is split at its comma into time and price, so "1,2" counts like [1,2].
    QTest::newRow("string with a comma reads")
        << reply("[\"1,2\",[3,4]]") << S::Read << Points { 1, 3 } << Points { 2, 4 } << true << "4";
    // The price half of a string need not be a JSON number: .50 has no leading digit and still
    // reads as 0.5, and its text comes back unchanged.
    QTest::newRow("string read last gives its spelling")
        << reply("[[3,4],\"5,.50\"]") << S::Read << Points { 3, 5 } << Points { 4, 0.5 } << true << ".50";
    // [5,6] is a good point but stands after the null, so it must not appear. Reading does not
    // resume after a stop.
    QTest::newRow("null stops, points before kept")
        << reply("[[1,2],[3,null],[5,6]]") << S::Read << Points { 1 } << Points { 2 } << false << "2";
    QTest::newRow("null element stops") << reply("[[1,2],null]") << S::Read << Points { 1 } << Points { 2 } << false
                                        << "2";
    QTest::newRow("three numbers stop") << reply("[[1,2],[1,2,3]]") << S::Read << Points { 1 } << Points { 2 } << false
                                        << "2";
    // A stop at the very first element still gives the status Read. Callers have to look at the
    // points or the complete flag to see that nothing came.
    QTest::newRow("one number stops") << reply("[[5],[1,2]]") << S::Read << none << none << false << "";
    QTest::newRow("strings in an array stop") << reply("[[\"1\",\"2\"]]") << S::Read << none << none << false << "";
    QTest::newRow("nested array stops") << reply("[[[1,2],3]]") << S::Read << none << none << false << "";
    QTest::newRow("object stops") << reply("[{\"t\":1,\"v\":2}]") << S::Read << none << none << false << "";
    QTest::newRow("long bare number stops")
        << reply("[[1,2],100]") << S::Read << Points { 1 } << Points { 2 } << false << "2";
    // Of the strings without a comma, the empty one is skipped and this one stops. The
    // two-character allowance for bare numbers does not extend to strings.
    QTest::newRow("string without a comma stops") << reply("[\"12\"]") << S::Read << none << none << false << "";
    QTest::newRow("string with blanks stops") << reply("[\"1, 2\"]") << S::Read << none << none << false << "";
    QTest::newRow("true stops") << reply("[true]") << S::Read << none << none << false << "";
}

void TestChartReader::reads()
{
    QFETCH(QByteArray, json);
    QFETCH(ChartReply::Status, status);
    QFETCH(Points, xs);
    QFETCH(Points, ys);
    QFETCH(bool, complete);
    QFETCH(QString, lastPriceText);

    // Both overloads get the same row: first the bytes, with every column checked, then the same
    // content as text.
    const ChartReply r = ReadChartReply(json);
    QCOMPARE(r.status, status);
    QCOMPARE(r.priceX, xs);
    QCOMPARE(r.priceY, ys);
    QCOMPARE(r.pricesComplete, complete);
    QCOMPARE(r.lastPriceText, lastPriceText);
    if (!complete) {
        // A stopped price list leaves the market caps as they were.
        QVERIFY(!r.hasMarketCaps);
        QVERIFY(!r.marketCapsComplete);
    }
    // The text overload reads the same.
    const ChartReply fromText = ReadChartReply(QString::fromUtf8(json));
    QCOMPARE(fromText.status, status);
    QCOMPARE(fromText.priceY, ys);
}

// The extra part follows a price list that is good and complete, so the expected values depend on
// the market caps alone.
void TestChartReader::marketCaps_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("has");
    QTest::addColumn<Points>("capX");
    QTest::addColumn<Points>("capY");
    QTest::addColumn<bool>("complete");

    // Unlike prices, market caps keep all their digits: 8.942189806384498e-05 comes back whole,
    // where the price 1.2345e-05 in another test becomes 1.2e-05.
    QTest::newRow("values as read, not rounded")
        << QByteArray(",\"market_caps\":[[1,843567712345.123],[2,0.0],[3,8.942189806384498e-05]]") << true
        << Points { 1, 2, 3 } << Points { 843567712345.123, 0, 8.942189806384498e-05 } << true;
    // With the member missing, empty or not an array there are no market caps, yet complete stays
    // true because no element stopped the reading.
    QTest::newRow("missing") << QByteArray(",\"total_volumes\":[[1,2]]") << false << Points {} << Points {} << true;
    QTest::newRow("empty") << QByteArray(",\"market_caps\":[]") << false << Points {} << Points {} << true;
    QTest::newRow("not an array") << QByteArray(",\"market_caps\":7") << false << Points {} << Points {} << true;
    // The point before the null is kept, so the reply still has market caps although the list is
    // incomplete. The prices stay complete, as a stop in one series does not reach back into them.
    QTest::newRow("element stops") << QByteArray(",\"market_caps\":[[1,5],[2,null],[3,7]]") << true << Points { 1 }
                                   << Points { 5 } << false;
    QTest::newRow("skipped element") << QByteArray(",\"market_caps\":[[],[2,9]]") << true << Points { 2 }
                                     << Points { 9 } << true;
}

void TestChartReader::marketCaps()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, has);
    QFETCH(Points, capX);
    QFETCH(Points, capY);
    QFETCH(bool, complete);

    const ChartReply r = ReadChartReply(reply("[[1,2],[2,3]]", extra));
    QCOMPARE(r.status, ChartReply::Status::Read);
    QVERIFY(r.pricesComplete);
    QCOMPARE(r.hasMarketCaps, has);
    QCOMPARE(r.capX, capX);
    QCOMPARE(r.capY, capY);
    QCOMPARE(r.marketCapsComplete, complete);
}

void TestChartReader::volumes_data()
{
    QTest::addColumn<QByteArray>("prices");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<Points>("volumeX");
    QTest::addColumn<Points>("volumeY");
    QTest::newRow("values as read") << QByteArray("[[1,2],[2,3]]")
                                    << QByteArray(",\"total_volumes\":[[1,1.5e10],[2,8.942189806384498e-05]]")
                                    << Points { 1, 2 } << Points { 1.5e10, 8.942189806384498e-05 };
    QTest::newRow("missing") << QByteArray("[[1,2]]") << QByteArray(",\"market_caps\":[[1,2]]") << Points {}
                             << Points {};
    QTest::newRow("an element stops them")
        << QByteArray("[[1,2],[2,3]]") << QByteArray(",\"total_volumes\":[[1,5],[2,null],[3,7]]") << Points { 1 }
        << Points { 5 };
    // The volumes are well formed themselves. They are left out because the null ended the price
    // list.
    QTest::newRow("prices stopped: none")
        << QByteArray("[[1,2],null]") << QByteArray(",\"total_volumes\":[[1,5]]") << Points {} << Points {};
}

void TestChartReader::volumes()
{
    QFETCH(QByteArray, prices);
    QFETCH(QByteArray, extra);
    QFETCH(Points, volumeX);
    QFETCH(Points, volumeY);
    const ChartReply r = ReadChartReply(reply(prices, extra));
    QCOMPARE(r.status, ChartReply::Status::Read);
    // The flag is expected to be true exactly when a volume point is expected, so the table needs
    // no column for it.
    QCOMPARE(r.hasVolumes, !volumeX.empty());
    QCOMPARE(r.volumeX, volumeX);
    QCOMPARE(r.volumeY, volumeY);
}

void TestChartReader::timesOutOfRange_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Points>("priceX");
    QTest::addColumn<QString>("lastPriceText");
    QTest::addColumn<int>("droppedPrices");
    QTest::addColumn<Points>("capX");
    QTest::addColumn<int>("droppedCaps");
    QTest::addColumn<Points>("volumeX");
    QTest::addColumn<int>("droppedVolumes");

    // Times no date can be written for, before 1970 or after 9999, are left out of each series and counted.
    QTest::newRow("in each series") << reply("[[1e30,1],[1700000000000,2],[9.2e18,3]]",
        ",\"market_caps\":[[-1,5],[1700000000000,6]],\"total_volumes\":[[1700000000000,7],[-9.2e18,8],[1e300,9]]")
                                    << Points { 1700000000000 } << "2" << 2 << Points { 1700000000000 } << 1
                                    << Points { 1700000000000 } << 2;
    // The range includes both ends, 0 and 253402300799999, the last millisecond of the year 9999
    // in UTC. One millisecond outside either end is dropped, which makes the count 2.
    QTest::newRow("the edges") << reply("[[-1,1],[0,2],[253402300799999,3],[253402300800000,4]]")
                               << Points { 0, 253402300799999 } << "3" << 2 << Points {} << 0 << Points {} << 0;
    // A time taken from a string passes the same range check. The point at -5 is dropped, and its
    // price 7 must not become the last price text, which stays "1".
    QTest::newRow("from a string element")
        << reply("[[5,1],\"-5,7\"]") << Points { 5 } << "1" << 1 << Points {} << 0 << Points {} << 0;
    // Dropping differs from stopping: with all points gone the status is still Read, the last
    // price text is empty, and the market caps are still read and counted.
    QTest::newRow("every price") << reply("[[1e30,1],[-1,2]]", ",\"market_caps\":[[1e30,5]]") << Points {} << "" << 2
                                 << Points {} << 1 << Points {} << 0;
    // A stopped price list keeps the market caps and volumes shown: none of theirs are counted.
    QTest::newRow("then a stop") << reply("[[1,2],[1e30,3],null]", ",\"market_caps\":[[1e30,5]]") << Points { 1 } << "2"
                                 << 1 << Points {} << 0 << Points {} << 0;
}

void TestChartReader::timesOutOfRange()
{
    QFETCH(QByteArray, json);
    QFETCH(Points, priceX);
    QFETCH(QString, lastPriceText);
    QFETCH(int, droppedPrices);
    QFETCH(Points, capX);
    QFETCH(int, droppedCaps);
    QFETCH(Points, volumeX);
    QFETCH(int, droppedVolumes);
    const ChartReply r = ReadChartReply(json);
    QCOMPARE(r.status, ChartReply::Status::Read);
    QCOMPARE(r.priceX, priceX);
    // A dropped time has to take its price with it. Otherwise the two lists would differ in length
    // and later prices would stand at the wrong times.
    QCOMPARE(r.priceY.size(), priceX.size());
    QCOMPARE(r.lastPriceText, lastPriceText);
    QCOMPARE(r.droppedPrices, droppedPrices);
    QCOMPARE(r.capX, capX);
    QCOMPARE(r.droppedCaps, droppedCaps);
    QCOMPARE(r.volumeX, volumeX);
    QCOMPARE(r.droppedVolumes, droppedVolumes);
}

void TestChartReader::wholeReplyMustBeJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ChartReply::Status>("status");
    using S = ChartReply::Status;
    // A fault in a member that is not read still makes the reply unusable, as does anything after it.
    QTest::newRow("bad literal in total_volumes") << reply("[[1,2]]", ",\"total_volumes\":[[1,tru]]") << S::Unusable;
    QTest::newRow("bad number in total_volumes") << reply("[[1,2]]", ",\"total_volumes\":[[1,01]]") << S::Unusable;
    QTest::newRow("bad escape in another member") << reply("[[1,2]]", ",\"x\":\"\\q\"") << S::Unusable;
    // The null stops the points, but the text behind it is still checked, so 1.5.5 turns a reply
    // that would have been Read into an Unusable one.
    QTest::newRow("bad number after a stop") << reply("[[1,null],[2,1.5.5]]") << S::Unusable;
    QTest::newRow("bad number in a read element") << reply("[[1,-]]") << S::Unusable;
    // Three values in an element would only stop the reading. The cut literal nul is a syntax
    // fault, and that outweighs the stop.
    QTest::newRow("bad literal inside a stopping element") << reply("[[1,2,nul]]") << S::Unusable;
    QTest::newRow("text after the object") << reply("[[1,2]]") + " x" << S::Unusable;
    QTest::newRow("second object") << reply("[[1,2]]") + "{}" << S::Unusable;
    QTest::newRow("blanks after the object") << reply("[[1,2]]") + " \r\n" << S::Read;
    // Syntax is judged before shape: [1,2] would be NotAnObject, but a broken array is Unusable.
    QTest::newRow("bad top-level array") << QByteArray("[1,tru]") << S::Unusable;
    QTest::newRow("top-level null") << QByteArray("null") << S::NotAnObject;
    QTest::newRow("top-level string") << QByteArray("\"prices\"") << S::NotAnObject;
    QTest::newRow("two top-level numbers") << QByteArray("1 2") << S::Unusable;
    // Lone scalars followed by the CR LF that every decoded text ends in, or by many blanks.
    QTest::newRow("false and a line break") << QByteArray("false\r\n") << S::NotAnObject;
    QTest::newRow("true and a line break") << QByteArray("true\r\n") << S::NotAnObject;
    QTest::newRow("null and a blank") << QByteArray("null ") << S::NotAnObject;
    QTest::newRow("number and 1100 blanks") << "42" + QByteArray(1100, ' ') << S::NotAnObject;
    // The escaped quote in the middle must not end the string, and blanks are allowed on both
    // sides of it.
    QTest::newRow("blanks around a string") << QByteArray(" \t\"a\\\"b\" \r\n") << S::NotAnObject;
    // A literal has to end where its letters end. A check of the first four or five bytes alone
    // would accept this row and the two after it.
    QTest::newRow("nullA") << QByteArray("nullA") << S::Unusable;
    QTest::newRow("null1") << QByteArray("null1") << S::Unusable;
    QTest::newRow("falsey") << QByteArray("falsey\r\n") << S::Unusable;
    QTest::newRow("cut literal") << QByteArray("tru") << S::Unusable;
    QTest::newRow("number with a letter") << QByteArray("12a") << S::Unusable;
    QTest::newRow("leading zero") << QByteArray("012") << S::Unusable;
    QTest::newRow("lone minus") << QByteArray("-\r\n") << S::Unusable;
    // The text ends in a backslash and a quote. That quote is escaped, so the string is never
    // closed.
    QTest::newRow("unterminated string") << QByteArray("\"abc\\\"") << S::Unusable;
    QTest::newRow("scalar then a bracket") << QByteArray("1]") << S::Unusable;
    QTest::newRow("two scalars with a comma") << QByteArray("1,2") << S::Unusable;
    // This text begins and ends with a quote but is not one string, so looking at its two ends is
    // not enough.
    QTest::newRow("string then an array") << QByteArray("\"a\"][\"b\"") << S::Unusable;
    QTest::newRow("empty") << QByteArray("") << S::Unusable;
    QTest::newRow("blanks only") << QByteArray("  \n") << S::Unusable;
}

void TestChartReader::wholeReplyMustBeJson()
{
    QFETCH(QByteArray, json);
    QFETCH(ChartReply::Status, status);
    const ChartReply r = ReadChartReply(json);
    QCOMPARE(r.status, status);
    // Some of these replies hold a whole point before the fault, as in [[1,2]] followed by a bad
    // member. None of it may be left in the result.
    if (status != ChartReply::Status::Read) {
        QVERIFY(r.priceX.empty());
        QVERIFY(r.capX.empty());
    }
}

void TestChartReader::members()
{
    // The first member of a name counts; names are compared unescaped; order does not matter.
    ChartReply r = ReadChartReply(QByteArray("{\"market_caps\":[[1,7]],\"pri\\u0063es\":[[1,2]],\"prices\":[[3,4]]}"));
    QCOMPARE(r.status, ChartReply::Status::Read);
    QCOMPARE(r.priceX, Points { 1 });
    QCOMPARE(r.capY, Points { 7 });
    QVERIFY(r.hasMarketCaps);

    // Market caps given first are dropped when the price list stops.
    r = ReadChartReply(QByteArray("{\"market_caps\":[[1,7]],\"prices\":[[1,2],[2]]}"));
    // [2] has one number and stops the price list after the first point. By then the market caps
    // have already gone by in the text, so they must not survive in the result.
    QCOMPARE(r.priceX, Points { 1 });
    QVERIFY(!r.pricesComplete);
    QVERIFY(!r.hasMarketCaps);
    QVERIFY(r.capX.empty());

    // A first "prices" that is no array makes the reply unusable even when a later one is.
    r = ReadChartReply(QByteArray("{\"prices\":null,\"prices\":[[1,2]]}"));
    QCOMPARE(r.status, ChartReply::Status::Unusable);

    // Elements that only stop still leave the reply usable, with nothing read.
    r = ReadChartReply(reply("[null]"));
    QCOMPARE(r.status, ChartReply::Status::Read);
    QVERIFY(r.priceX.empty());
    QCOMPARE(r.lastPriceText, QString());
}

void TestChartReader::numberSpellings()
{
    // X is the time exactly; prices are read in their own spelling, with "." whatever the locale.
    const ChartReply r = ReadChartReply(
        reply("[[86400000,1E2],[1700000000123,4.5e-1],[1700000000124,18446744073709551615],[9,1.2345e-05]]"));
    QCOMPARE(r.status, ChartReply::Status::Read);
    // The times keep their last millisecond, as 1700000000123 and 1700000000124 show, and stand in
    // the order given although 9 comes last.
    QCOMPARE(r.priceX, (Points { 86400000, 1700000000123, 1700000000124, 9 }));
    QCOMPARE(r.priceY, (Points { 100, 0.45, 18446744073709551615.0, 1.2e-05 }));
    QVERIFY(r.pricesComplete);
    // Compared as a number, so the exact spelling of the text is left open while its value must
    // still be the unrounded one.
    QCOMPARE(r.lastPriceText.toDouble(), 1.2345e-05);

    // Points come in reply order: sorting is the chart's business.
    const ChartReply unsorted = ReadChartReply(reply("[[3,1],[1,2],[2,3]]"));
    QCOMPARE(unsorted.priceX, (Points { 3, 1, 2 }));

    // A number beyond the double range is valid JSON but no number text: the reading stops there.
    for (const QByteArray &prices :
        { QByteArray("[[1,2],\"1,1e999\"]"), QByteArray("[[1,2],[3,1e999]]"), QByteArray("[[1,2],[-1e400,3]]") }) {
        // 1e999 and 1e400 are past the largest double, about 1.8e308, whether they stand in a
        // string, as a price or as a time. A time that is merely too large, such as 1e300, is
        // dropped and counted instead of stopping the list.
        const ChartReply stopped = ReadChartReply(reply(prices));
        QCOMPARE(stopped.status, ChartReply::Status::Read);
        QCOMPARE(stopped.priceX, Points { 1 });
        QVERIFY(!stopped.pricesComplete);
    }
    // An integer too long for 64 bits still reads, as its nearest double.
    QCOMPARE(ReadChartReply(reply("[[1,123456789012345678901234]]")).priceY, Points { 123456789012345678901234.0 });
}

void TestChartReader::digitRunsOfAnyLength()
{
    // Digit runs are looked at eight bytes at a time: runs of any length read, and a wrong character is found
    // wherever it stands, in a number that is only checked as in one that is read from a string.
    for (int length = 1; length <= 20; ++length) {
        // Lengths 1 to 20 cover runs shorter than one block of eight, exactly one or two blocks,
        // and blocks with a remainder.
        const QByteArray digits(length, '7');
        for (const QByteArray &number :
            { digits, "-" + digits, "1." + digits, digits + ".5e" + QByteArray::number(length % 3) }) {
            const ChartReply r = ReadChartReply(
                reply("[[1," + number + "],\"2," + number + "\"]", ",\"total_volumes\":[[1," + number + "]]"));
            // Each number appears three times: as a price in an array, as a price in a string, and
            // as a volume. Two price points are expected, one from each form. For length 3 the
            // spellings are 777, -777, 1.777 and 777.5e0.
            QVERIFY2(r.status == ChartReply::Status::Read && r.pricesComplete && r.priceX.size() == 2, number);
        }
        for (int at = 0; at < length; ++at) {
            // In ASCII '/' comes just before '0' and ':' just after '9', so a digit test that is
            // off by one at either end fails here. The letter x stands for characters further
            // away.
            for (const char wrong : { '/', ':', 'x' }) {
                QByteArray bad = digits;
                bad[at] = wrong;
                for (const QByteArray &number : { bad, "1." + bad }) {
                    const ChartReply checked
                        = ReadChartReply(reply("[[1,2]]", ",\"total_volumes\":[[1," + number + "]]"));
                    // Outside a string the wrong character breaks the JSON itself, so the whole
                    // reply is refused.
                    QVERIFY2(checked.status == ChartReply::Status::Unusable, number);
                    const ChartReply read = ReadChartReply(reply("[[1,2],\"3," + number + "\"]"));
                    // Inside a string the same character is valid JSON. The reply stays Read, and
                    // only the price list stops, since the text after the comma is no number.
                    QVERIFY2(read.status == ChartReply::Status::Read && !read.pricesComplete, number);
                }
            }
        }
    }
}

void TestChartReader::bomAndPadding()
{
    const QByteArray body = reply("[[1,2]]");
    QCOMPARE(ReadChartReply("\xEF\xBB\xBF" + body).status, ChartReply::Status::Read);

    // A buffer with room to spare is read in place; a raw view with none must be copied first.
    QByteArray roomy = body;
    roomy.reserve(body.size() + 256);
    QCOMPARE(ReadChartReply(roomy).priceY, Points { 2 });
    // fromRawData points at the bytes of body without copying them, so body has to outlive the
    // view.
    const QByteArray view = QByteArray::fromRawData(body.constData(), body.size());
    QCOMPARE(ReadChartReply(view).priceY, Points { 2 });
    QCOMPARE(ReadChartReply(QByteArray()).status, ChartReply::Status::Unusable);
}

void TestChartReader::byteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ChartReply::Status>("status");
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = reply("[[1,2]]");
    QTest::newRow("none") << body << ChartReply::Status::Read;
    QTest::newRow("one") << bom + body << ChartReply::Status::Read;
    // Only one mark is taken off. The second is then a stray character before the JSON.
    QTest::newRow("two") << bom + bom + body << ChartReply::Status::Unusable;
    QTest::newRow("one before a scalar") << bom + "null" << ChartReply::Status::NotAnObject;
    QTest::newRow("two before a scalar") << bom + bom + "null" << ChartReply::Status::Unusable;
    // A mark counts only as the very first bytes. After a blank it is text that JSON does not
    // allow.
    QTest::newRow("inside the blanks") << " " + bom + body << ChartReply::Status::Unusable;
}

void TestChartReader::byteOrderMarks()
{
    // One rule for the bytes and for the text that a download decodes from them.
    QFETCH(QByteArray, bytes);
    QFETCH(ChartReply::Status, status);
    QCOMPARE(ReadChartReply(bytes).status, status);
    QCOMPARE(ReadChartReply(HttpClient::decodeTextLines(bytes)).status, status);
}

// The text of before and after is wrapped around a generated part, and outerLevels must equal the
// brackets and braces that before leaves open. For "a price element" these are the object, the
// prices array and the element, which makes 3.
void TestChartReader::nesting_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("outerLevels"); // arrays and objects around the nested part
    QTest::addColumn<ChartReply::Status>("readStatus"); // when the nesting is allowed

    using S = ChartReply::Status;
    QTest::newRow("top-level arrays") << QByteArray() << QByteArray() << 0 << S::NotAnObject;
    QTest::newRow("another member") << QByteArray("{\"prices\":[[1,2]],\"x\":") << QByteArray("}") << 1 << S::Read;
    QTest::newRow("a price element") << QByteArray("{\"prices\":[[1,2],[3,") << QByteArray("]]}") << 3 << S::Read;
    QTest::newRow("after a stop") << QByteArray("{\"prices\":[[1,2],null,") << QByteArray("]}") << 2 << S::Read;
    QTest::newRow("a market cap element")
        << QByteArray("{\"prices\":[[1,2]],\"market_caps\":[[1,") << QByteArray("]]}") << 3 << S::Read;
    QTest::newRow("prices itself") << QByteArray("{\"prices\":") << QByteArray("}") << 1 << S::Read;
}

void TestChartReader::nesting()
{
    // Up to 1024 arrays and objects open at once is JSON like any other; one more makes the reply
    // unusable, and so does a reply nested far deeper, without exhausting the stack.
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, outerLevels);
    QFETCH(ChartReply::Status, readStatus);
    const auto nested = [&](int levels) {
        // The limit applies to the whole reply, so the levels opened by the row are taken off.
        // With 3 outer levels and 1024 in all, 1021 are left to generate.
        const int inner = levels - outerLevels;
        // Alternate arrays and objects; the innermost array holds two numbers, a point.
        QByteArray open, close;
        // One level fewer is looped over because "[5,6]" is itself the innermost one. Three inner
        // levels give [{"k":[5,6]}].
        for (int i = 0; i < inner - 1; ++i) {
            open += i % 2 ? "{\"k\":" : "[";
            // Closing characters go in at the front so that the last one opened is the first one
            // closed.
            close.prepend(i % 2 ? '}' : ']');
        }
        return before + open + "[5,6]" + close + after;
    };
    QCOMPARE(ReadChartReply(nested(1024)).status, readStatus);
    QCOMPARE(ReadChartReply(nested(1025)).status, ChartReply::Status::Unusable);
    QCOMPARE(ReadChartReply(nested(180000)).status, ChartReply::Status::Unusable);
    // The limit holds for the text overload as well as for the bytes.
    QCOMPARE(ReadChartReply(QString::fromLatin1(nested(1025))).status, ChartReply::Status::Unusable);
}

void TestChartReader::resultNeverDependsOnAnEarlierReply()
{
    // The copy kept for padding holds a long earlier reply; a short one after it reads on its own.
    QCOMPARE(ReadChartReply(QByteArray(4096, 'A')).status, ChartReply::Status::Unusable);
    // An A left from the long reply right behind "true" would make a wrong literal of it. The
    // expected status shows that only the bytes of the short reply count.
    for (const QByteArray &shortReply : { QByteArray("null "), QByteArray("7 "), QByteArray("true") }) {
        const QByteArray view = QByteArray::fromRawData(shortReply.constData(), shortReply.size());
        QCOMPARE(ReadChartReply(view).status, ChartReply::Status::NotAnObject);
    }
    // Read in place, the spare room after the bytes holds what an earlier, longer content left there.
    QByteArray roomy(4096, 'A');
    roomy.resize(5);
    std::memcpy(roomy.data(), "null ", 5);
    QCOMPARE(ReadChartReply(roomy).status, ChartReply::Status::NotAnObject);
    roomy.resize(4);
    // The content is now nulA, one letter away from the null accepted just before, so a result or
    // bytes kept from that call would show up as a wrong status.
    roomy[3] = 'A';
    QCOMPARE(ReadChartReply(roomy).status, ChartReply::Status::Unusable);
}

void TestChartReader::title_data()
{
    QTest::addColumn<QString>("lastPriceText");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::newRow("two decimals") << "43012.52341" << false << "Bitcoin (btc): 43012.52 USD";
    QTest::newRow("decimal comma") << "43012.52341" << true << "Bitcoin (btc): 43012,52 USD";
    // Small prices turn to scientific form with two significant digits, a capital E and a
    // three-digit exponent. Zero, in the next row, stays in plain form with two decimals.
    QTest::newRow("scientific") << "1.2345e-05" << false << "Bitcoin (btc): 1.2E-005 USD";
    QTest::newRow("zero") << "0" << false << "Bitcoin (btc): 0.00 USD";
    // Without a number to show, the whole title is empty, not just the price in it.
    QTest::newRow("nothing read") << "" << false << "";
    QTest::newRow("not a number") << "abc" << false << "";
}

void TestChartReader::title()
{
    QFETCH(QString, lastPriceText);
    QFETCH(bool, german);
    QFETCH(QString, title);
    // The table holds a bool and the locale is built here, which spares LocaleFormats from having
    // to be a meta type.
    const LocaleFormats locale = german ? LocaleFormats::deDE() : LocaleFormats::enUS();
    QCOMPARE(ChartTitle(QStringLiteral("Bitcoin (btc)"), lastPriceText, QStringLiteral("USD"), locale), title);
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestChartReader)
#include "tst_chartreader.moc"
