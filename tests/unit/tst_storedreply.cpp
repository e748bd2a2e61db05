// The store's form of a market-chart reply: what a fresh reply gives, it gives again to the last bit,
// and bytes that are not such a reply read as nothing.

#include "store/storedreply.h"
#include "support/samplereplies.h"

#include <QtTest>

#include <cstring>
#include <limits>

namespace {

// Gives the raw bytes of the numbers, so a comparison is exact to the last bit. QCOMPARE on
// doubles allows a small difference, and even == takes 0 and -0 as equal.
QByteArray bits(const std::vector<double> &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(double)));
}

// Compares the replies field by field. A failed QCOMPARE returns from this helper only: the test
// is marked as failed, but the caller runs on.
void compareReplies(const ChartReply &actual, const ChartReply &expected)
{
    QCOMPARE(int(actual.status), int(expected.status));
    QCOMPARE(actual.pricesComplete, expected.pricesComplete);
    QCOMPARE(actual.hasMarketCaps, expected.hasMarketCaps);
    QCOMPARE(actual.marketCapsComplete, expected.marketCapsComplete);
    QCOMPARE(actual.lastPriceText, expected.lastPriceText);
    QCOMPARE(bits(actual.priceX), bits(expected.priceX));
    QCOMPARE(bits(actual.priceY), bits(expected.priceY));
    QCOMPARE(bits(actual.capX), bits(expected.capX));
    QCOMPARE(bits(actual.capY), bits(expected.capY));
    QCOMPARE(actual.hasVolumes, expected.hasVolumes);
    QCOMPARE(bits(actual.volumeX), bits(expected.volumeX));
    QCOMPARE(bits(actual.volumeY), bits(expected.volumeY));
    QCOMPARE(actual.droppedPrices, expected.droppedPrices);
    QCOMPARE(actual.droppedCaps, expected.droppedCaps);
    QCOMPARE(actual.droppedVolumes, expected.droppedVolumes);
}

const QByteArray SmallReply = R"({"prices":[[1700000000000,43012.52],[1700000300000,43020.1]],)"
                              R"("market_caps":[[1700000000000,8.4e11],[1700000300000,8.41e11]]})";

} // namespace

// Follows replies through reading, encoding and decoding. Storable ones must come back unchanged,
// unfit ones must encode to nothing, and damaged bytes must decode to nothing or to another
// storable reply.
class TestStoredReply : public QObject
{
    Q_OBJECT

private slots:
    void givesBackWhatWasRead_data();
    void givesBackWhatWasRead();
    void refusesWhatCantStandInForAFreshReply_data();
    void refusesWhatCantStandInForAFreshReply();
    void damagedBytesReadAsNothing_data();
    void damagedBytesReadAsNothing();
    void everyChangedByteIsRefusedOrReadAlike();
    void isCompact();
};

void TestStoredReply::givesBackWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("json");
    // 365 × 24 hours and one more point for the closing end: 8761.
    QTest::newRow("a year, hourly") << SampleReplies::marketChart(8761, 365, 43012.52, 1, 1700000000000);
    QTest::newRow("small prices") << SampleReplies::marketChart(200, 30, 0.00001234, 2, 1700000000000);
    QTest::newRow("no market caps") << QByteArray(R"({"prices":[[1,2.5],[3,4]]})");
    QTest::newRow("volumes on the price times")
        << QByteArray(R"({"prices":[[1,2],[3,4]],"market_caps":[[1,6],[3,7]],"total_volumes":[[1,8],[3,9.5]]})");
    // The series is present but has no points, which must stay distinct from having no volumes at
    // all.
    QTest::newRow("volumes of skipped elements only") << QByteArray(R"({"prices":[[1,2]],"total_volumes":[[]]})");
    QTest::newRow("volumes on other times") << QByteArray(R"({"prices":[[1,2],[3,4]],"total_volumes":[[2,8]]})");
    QTest::newRow("market caps on other times") << QByteArray(R"({"prices":[[1,2],[3,4]],"market_caps":[[5,6]]})");
    QTest::newRow("empty market caps element") << QByteArray(R"({"prices":[[1,2]],"market_caps":[[]]})");
    // 0.5 has no whole form, and -0 would lose its sign if it were stored as a whole number, which
    // the comparison by bits would notice.
    QTest::newRow("times that are no whole milliseconds") << QByteArray(
        R"({"prices":[[0.5,1],[-0,2],[1e300,3],[-4e15,4]],"market_caps":[[0.5,9],[-0,9],[1e300,9],[-4e15,9]]})");
    // This is 2 to the power of 53. Above it a double can no longer hold every whole number.
    QTest::newRow("times at the edge of exact whole numbers")
        << QByteArray(R"({"prices":[[9007199254740992,1],[-9007199254740992,2],[0,3]]})");
    // The steps between these times are -2, 0 and 6, so a form that stores differences must allow
    // negative and zero ones.
    QTest::newRow("falling and repeated times") << QByteArray(R"({"prices":[[5,1],[3,2],[3,3],[9,4]]})");
    QTest::newRow("points as text") << QByteArray(R"({"prices":[[1,2],"3,4.50"]})");
    QTest::newRow("a skipped last price") << QByteArray(R"({"prices":[[1,2.125],[]]})");
    // The counts of dropped points are compared too, so they have to be stored along with the
    // points that remain.
    QTest::newRow("points left out for their times") << QByteArray(
        R"({"prices":[[1e30,1],[1,2],[-1,3]],"market_caps":[[1,6],[9.2e18,7]],"total_volumes":[[1,8],[1e30,9]]})");
}

void TestStoredReply::givesBackWhatWasRead()
{
    QFETCH(QByteArray, json);
    const ChartReply fresh = ReadChartReply(json);
    // The check and the encoder must agree: a storable reply gives bytes, and those bytes read
    // back.
    QVERIFY(IsStorableReply(fresh));
    const QByteArray stored = EncodeStoredReply(fresh);
    QVERIFY(!stored.isEmpty());
    const std::optional<ChartReply> back = DecodeStoredReply(stored);
    QVERIFY(back);
    compareReplies(*back, fresh);
}

void TestStoredReply::refusesWhatCantStandInForAFreshReply_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>");
    QTest::newRow("an error object") << QByteArray(R"({"status":{"error_code":429}})");
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("empty prices") << QByteArray(R"({"prices":[]})");
    QTest::newRow("no price read") << QByteArray(R"({"prices":[[]]})");
    // The null ends the reading of prices before the last point. Such a partial series may be
    // shown but must not be kept in place of a complete one.
    QTest::newRow("prices stopped") << QByteArray(R"({"prices":[[1,2],null,[3,4]]})");
    QTest::newRow("market caps stopped") << QByteArray(R"({"prices":[[1,2]],"market_caps":[[1,2],[true]]})");
}

void TestStoredReply::refusesWhatCantStandInForAFreshReply()
{
    QFETCH(QByteArray, json);
    const ChartReply reply = ReadChartReply(json);
    QVERIFY(!IsStorableReply(reply));
    // Encoding refuses by itself with an empty result, so a caller who skips the check still
    // stores nothing.
    QVERIFY(EncodeStoredReply(reply).isEmpty());
}

void TestStoredReply::damagedBytesReadAsNothing_data()
{
    const QByteArray good = EncodeStoredReply(ReadChartReply(SmallReply));
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // Byte 3 follows the three letters and holds the format version; byte 4 holds the flags.
    QTest::newRow("other format version") << QByteArray(good).replace(3, 1, "\x02");
    QTest::newRow("unknown flag") << QByteArray(good).replace(4, 1, "\x03");
    // Everything up to the added byte is valid, so the decoder has to check that it used up its
    // input.
    QTest::newRow("a byte left over") << good + '\0';
    QTest::newRow("text instead") << QByteArray(SmallReply);

    // Written by hand: "PLR", version 1, no flags, the last price text "1", one point at time 0 (a whole
    // number, delta 0), its price, then no market caps.
    const auto onePoint = [](double price) {
        // The literal is split because the digit 1 would otherwise be read as part of the hex
        // escape before it. The length of 10 is given since the bytes include zeros, at which a
        // plain C string would end.
        QByteArray bytes("PLR\x01\x00\x01"
                         "1\x01\x01\x00",
            10);
        bytes.append(reinterpret_cast<const char *>(&price), sizeof price);
        return bytes.append('\x00').append('\x01');
    };
    QTest::newRow("written by hand") << onePoint(2.5); // the control: this one reads
    QTest::newRow("a price that is no number") << onePoint(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("an endless price") << onePoint(std::numeric_limits<double>::infinity());
    // Nine bytes of seven bits each, all set, give a count of 2 to the power of 63 less 1. It must
    // be held against the bytes left before any memory is reserved or the count is multiplied by
    // 8.
    QTest::newRow("a count beyond the bytes") << QByteArray("PLR\x01\x00\x01"
                                                            "1\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x01\x00",
        18);
    // One point at a time given as a double: a time no date can be written for is no chart of ours.
    const auto onePointAt = [](double time) {
        // The last byte is 0 here where the row above has 1: the times follow as eight-byte
        // doubles instead of whole-number steps.
        QByteArray bytes("PLR\x01\x00\x01"
                         "1\x01\x00",
            9);
        const double price = 2.5;
        bytes.append(reinterpret_cast<const char *>(&time), sizeof time);
        bytes.append(reinterpret_cast<const char *>(&price), sizeof price);
        return bytes.append('\x00').append('\x01');
    };
    QTest::newRow("a time after 9999") << onePointAt(1e30);
    QTest::newRow("a time before 1970") << onePointAt(-1);
    QTest::newRow("points left out, none counted") << QByteArray(good).replace(4, 1, "\x05") + "\x00\x00\x00";
    // It stands where the length of the price text belongs. Ten bytes of seven bits already cover
    // 64, so the reader must stop there instead of shifting further.
    QTest::newRow("a varint of eleven bytes")
        << QByteArray("PLR\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 16);
}

void TestStoredReply::damagedBytesReadAsNothing()
{
    QFETCH(QByteArray, bytes);
    // One row must decode. It proves that the bytes built by hand are otherwise well formed, so
    // its NaN and infinity variants fail for their price alone.
    const bool control = QByteArray(QTest::currentDataTag()) == "written by hand";
    QCOMPARE(DecodeStoredReply(bytes).has_value(), control);
}

// Each byte of a stored reply in turn set to a few other values, and every cut-off: nothing crashes,
// and what still reads is a storable reply that reads the same once stored again.
void TestStoredReply::everyChangedByteIsRefusedOrReadAlike()
{
    const QByteArray good = EncodeStoredReply(
        ReadChartReply(QByteArray(R"({"prices":[[1.5,2],[1700000000000,43012.52]],"market_caps":[[1,2],[3,4]]})")));
    QVERIFY(!good.isEmpty());
    int changedButRead = 0;
    for (qsizetype i = 0; i < good.size(); ++i) {
        // Takes the first i bytes, from none to all but the last: no cut-off may pass as complete.
        QVERIFY(!DecodeStoredReply(good.first(i)));
        // These include the smallest values, the largest one-byte varint (7F) and bytes with the
        // top bit set, which make a varint run on into the bytes after it.
        for (const char value : { '\x00', '\x01', '\x02', '\x7F', '\x80', '\xFF' }) {
            QByteArray changed = good;
            // Writing the same value would leave the good reply as it was and count it as a change
            // that reads.
            if (changed[i] == value)
                continue;
            changed[i] = value;
            const std::optional<ChartReply> reply = DecodeStoredReply(changed);
            if (!reply)
                continue;
            ++changedButRead;
            QVERIFY(IsStorableReply(*reply));
            // The comparison is with the changed reply, not the first one: a changed price is
            // still a valid price, but it must survive being stored again.
            const std::optional<ChartReply> again = DecodeStoredReply(EncodeStoredReply(*reply));
            QVERIFY(again);
            compareReplies(*again, *reply);
        }
    }
    // Changed values are still values: some changes must read.
    QVERIFY(changedButRead > 0);
}

void TestStoredReply::isCompact()
{
    const QByteArray json = SampleReplies::marketChart(8761, 365, 43012.52, 1, 1700000000000);
    const QByteArray stored = EncodeStoredReply(ReadChartReply(json));
    // Three series of 8761 points: 24 bytes of values a point each, and the times, shared by the three
    // series, 4 bytes each (an hour's step in milliseconds).
    QVERIFY2(stored.size() < 8761 * 29, QByteArray::number(stored.size()));
    // The bound above is 8761 × 29 = 254069 bytes. Three values of 8 bytes and a time of 4 make 28
    // a point, which leaves one byte a point for the header and counts.
    QVERIFY(stored.size() < json.size() / 3);
}

QTEST_GUILESS_MAIN(TestStoredReply)
#include "tst_storedreply.moc"
