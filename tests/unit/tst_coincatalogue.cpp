/*
 * Tests how a coin list reply becomes a searchable catalogue with ticks, and what is made from it.
 * A test hands the reply bytes to setCoinListReply, lets DataYenile parse them and set the ticks
 * from favourite ids, then lets ListYenile choose the shown rows for a search text; each step
 * works on what the one before left. Records are read back through the catalogue that made them,
 * as their columns need its text() to become strings. The last tests run the coins command
 * in-process, with string streams for its output and a file or a local fake server as its source.
 */
#include "catalogue/coincatalogue.h"
#include "catalogue/coinexport.h"
#include "cli/coinscommand.h"
#include "core/localeformats.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

using Coin = SampleReplies::Coin;

FakeServer::Reply Reply(int status, const QByteArray &body)
{
    FakeServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

QByteArray CoinJson(const QList<Coin> &coins)
{
    return SampleReplies::coinListJson(coins);
}

// A, B, C in catalogue order, with texts chosen for the search cases.
const QList<Coin> Abc = {
    { "alpha-btc", "abtc", "Alpha Wrapped" },
    { "bitcoin", "btc", "Bitcoin" },
    { "cardano", "ada", "Cardano" },
};

// Runs the three steps in the order they depend on: store the bytes, parse them and tick the
// favourites, then show the rows for an empty search, which keeps each record. An unreadable body
// makes DataYenile throw and so skips ListYenile, which is why tests of bad replies call the steps
// themselves.
void Read(CoinCatalogue &catalogue, const QByteArray &body, const QStringList &favorites = {})
{
    catalogue.setCoinListReply(body);
    catalogue.DataYenile(favorites);
    catalogue.ListYenile(QString());
}

// FColumn1 is the id, FColumn2 the name and FColumn3 the symbol, while a Coin is written as id,
// symbol, name. Mixing up the two orders is the easiest mistake to make when adding a case.
QStringList ShownIds(const CoinCatalogue &catalogue)
{
    QStringList ids;
    for (const TMyRecord &record : catalogue.ShownRecords())
        ids.append(catalogue.text(record.FColumn1));
    return ids;
}

// Takes the list as an argument so that the same check can run on MyRecords and on ShownRecords:
// both carry FChecked, and a toggle has to reach both.
QStringList TickedIds(const CoinCatalogue &catalogue, const QList<TMyRecord> &records)
{
    QStringList ids;
    for (const TMyRecord &record : records) {
        if (record.FChecked)
            ids.append(catalogue.text(record.FColumn1));
    }
    return ids;
}

// The search as a plain rule, to check the fast one against.
bool NaiveMatch(const CoinCatalogue &catalogue, const TMyRecord &record, const QString &search)
{
    // Lowers ASCII letters only: 'B' is 66 and becomes 98, 'b', while 'Ü' stays as it is.
    // QString::toLower would also fold 'Ü' to 'ü' and so disagree with the catalogue's rule.
    const auto lower = [](QString text) {
        for (QChar &c : text) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return text;
    };
    const QString needle = lower(search);
    // The three texts are tested one by one, so a needle can't match the end of one joined to the
    // start of the next.
    return lower(catalogue.text(record.FColumn1)).contains(needle)
        || lower(catalogue.text(record.FColumn2)).contains(needle)
        || lower(catalogue.text(record.FColumn3)).contains(needle);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and fetches its columns with QFETCH. The slots share
// no members, and each builds its own catalogue or command run, so a new test can go anywhere in
// the list.
class TestCoinCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void readsRecordsInReplyOrder();
    void recordsOfAnEarlierReadAreRefused();
    void ticksExactFavoriteIds();
    void unreadableReplyLeavesEmptyCatalogue_data();
    void unreadableReplyLeavesEmptyCatalogue();
    void emptyArray();
    void decodesBomAndWindows1252();
    void leadingZeroWidthNoBreakSpaceIsKept();
    void searches_data();
    void searches();
    void searchAgreesWithPlainRule();
    void searchesTextsHoldingNul();
    void searchFollowsEachRead();
    void ticksSurviveSearching();
    void toggleOutsideRowsDoesNothing();
    void favoritesInCatalogueOrder();
    void favoritesKeepCommaValuesWhole();
    void nothingTickedGivesEmptyFavorites();
    void formatsCount_data();
    void formatsCount();
    void coinsCommand_data();
    void coinsCommand();
    void coinsCommandDownloads();
    void coinsCommandWritesCsv();
};

void TestCoinCatalogue::readsRecordsInReplyOrder()
{
    // Extra members (as the service sends with platform data) and any member order read the same.
    const QByteArray body = R"([{"id":"b-coin","symbol":"B","name":"Bee, Inc.","platforms":{"eth":"0x1"}},)"
                            R"({"name":"Ay \u0026 Co","symbol":"","id":"a coin"}])";
    CoinCatalogue catalogue;
    Read(catalogue, body);
    const QList<TMyRecord> &records = catalogue.MyRecords();
    QCOMPARE(records.size(), 2);
    // FIndex is the zero-based position in the reply; shown rows keep it, and so can be traced
    // back to MyRecords.
    QCOMPARE(records[0].FIndex, 0);
    QCOMPARE(catalogue.text(records[0].FColumn1), "b-coin");
    QCOMPARE(catalogue.text(records[0].FColumn2), "Bee, Inc.");
    QCOMPARE(catalogue.text(records[0].FColumn3), "B");
    QCOMPARE(records[1].FIndex, 1);
    QCOMPARE(catalogue.text(records[1].FColumn1), "a coin");
    QCOMPARE(catalogue.text(records[1].FColumn2), "Ay & Co");
    QCOMPARE(catalogue.text(records[1].FColumn3), "");
    QCOMPARE(ShownIds(catalogue), QStringList({ "b-coin", "a coin" }));
    QCOMPARE(catalogue.CoinListText(), QString::fromUtf8(body));
}

void TestCoinCatalogue::recordsOfAnEarlierReadAreRefused()
{
    // A record kept across a read holds no pointer into freed memory; its texts are refused, not misread.
    CoinCatalogue catalogue;
    Read(catalogue, CoinJson(Abc));
    // Copied by value, because the next read replaces the list this record sits in.
    const TMyRecord kept = catalogue.MyRecords()[1];
    QCOMPARE(catalogue.text(kept.FColumn2), "Bitcoin");
    // The second reply has a record 1 as well, so the refusal below can't come from an index that
    // is out of range; the catalogue has to notice that the record belongs to another read.
    Read(catalogue, CoinJson({ { "x", "x", "An Exceedingly Long Name" }, { "y", "y", "Why" } }));
    QCOMPARE(catalogue.text(catalogue.MyRecords()[1].FColumn2), "Why");
#ifdef QT_NO_DEBUG
    // QT_NO_DEBUG turns Q_ASSERT into nothing, so text() gets as far as returning its empty
    // string. In a build with assertions the same call would abort the whole test program, hence
    // the skip.
    QCOMPARE(catalogue.text(kept.FColumn2), QString());
#else
    QSKIP("a checked build stops at the assertion instead");
#endif
}

void TestCoinCatalogue::ticksExactFavoriteIds()
{
    CoinCatalogue catalogue;
    // Letter case counts; an unknown id and a duplicate change nothing; no trimming.
    Read(catalogue, CoinJson(Abc), { "Bitcoin", "cardano", "nosuchcoin", "cardano", " alpha-btc" });
    // "Bitcoin" fails on its capital and " alpha-btc" on its leading space, which leaves cardano,
    // ticked once although it is listed twice.
    QCOMPARE(TickedIds(catalogue, catalogue.MyRecords()), QStringList({ "cardano" }));
    QCOMPARE(TickedIds(catalogue, catalogue.ShownRecords()), QStringList({ "cardano" }));

    // Every read starts the ticks again from the favourites.
    QVERIFY(catalogue.toggleShown(0));
    // Row 0, alpha-btc, was just ticked by hand and cardano came from the first favourites.
    // Parsing the stored reply again drops both, which also shows that the reply can be read more
    // than once without being set again.
    catalogue.DataYenile({ "bitcoin" });
    QCOMPARE(TickedIds(catalogue, catalogue.MyRecords()), QStringList({ "bitcoin" }));
}

// Each row pairs a broken body with a piece of the message it must give. Several bodies start with
// a valid coin, so a reader that kept the records parsed before the fault would be caught.
void TestCoinCatalogue::unreadableReplyLeavesEmptyCatalogue_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << "Invalid JSON";
    QTest::newRow("truncated") << QByteArray(R"([{"id":"a","symbol":"a","name":"A"},{"id":)") << "Invalid JSON";
    QTest::newRow("object") << QByteArray(R"({"error":"Not Found"})") << "not a JSON array";
    // Positions in the message count from zero, so [1] is the second coin.
    QTest::newRow("name missing") << QByteArray(R"([{"id":"a","symbol":"a","name":"A"},{"id":"b","symbol":"b"}])")
                                  << "Path not found: [1].name";
    // The number 7 has no members, so it is reported as a missing id, the first member looked up.
    QTest::newRow("element not an object")
        << QByteArray(R"([{"id":"a","symbol":"a","name":"A"},7])") << "Path not found: [1].id";
    // A null symbol is present but isn't a string, and gets a different message from a missing
    // one. An empty string, by contrast, is a valid symbol.
    QTest::newRow("symbol not text") << QByteArray(R"([{"id":"a","symbol":null,"name":"A"}])")
                                     << "Value at [0].symbol is not a text";
}

void TestCoinCatalogue::unreadableReplyLeavesEmptyCatalogue()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    CoinCatalogue catalogue;
    // Fill the catalogue first; otherwise the checks for emptiness below would pass even if a
    // failed read left the old records in place.
    Read(catalogue, CoinJson(Abc));
    // Storing a bad reply raises nothing; the fault surfaces when DataYenile parses it.
    catalogue.setCoinListReply(body);
    try {
        catalogue.DataYenile({});
        // QFAIL ends the test here, so the checks further down are reached only after a
        // CoinListError.
        QFAIL("the reply was read");
    } catch (const CoinListError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    // Neither half a catalogue nor shown rows that point into the old one.
    QCOMPARE(catalogue.MyRecords().size(), 0);
    // No ListYenile has run since the failure, so DataYenile itself must have dropped the shown
    // rows.
    QCOMPARE(catalogue.ShownRecords().size(), 0);
    QVERIFY(!catalogue.toggleShown(0));
    // "a" matches each coin of Abc, so a search that still used the old texts would bring rows
    // back.
    catalogue.ListYenile(QStringLiteral("a"));
    QCOMPARE(catalogue.ShownRecords().size(), 0);
}

void TestCoinCatalogue::emptyArray()
{
    CoinCatalogue catalogue;
    // An array without elements is a valid reply, also with spaces around it, and throws nothing.
    // Zero takes the plural in the count text.
    Read(catalogue, " [ ] ");
    QCOMPARE(catalogue.MyRecords().size(), 0);
    QCOMPARE(catalogue.ShownRecords().size(), 0);
    QCOMPARE(CoinCountText(catalogue.ShownRecords().size(), LocaleFormats::enUS()), "0 coins");
}

void TestCoinCatalogue::decodesBomAndWindows1252()
{
    CoinCatalogue catalogue;
    // The mark stands before the opening bracket, where JSON allows no such character, so it has
    // to be removed before parsing.
    Read(catalogue, "\xEF\xBB\xBF" + CoinJson(Abc));
    QCOMPARE(ShownIds(catalogue), QStringList({ "alpha-btc", "bitcoin", "cardano" }));

    // Not UTF-8: read as Windows-1252, and the search sees the decoded letters.
    Read(catalogue, "[{\"id\":\"caf\xE9\",\"symbol\":\"\x80\",\"name\":\"Caf\xE9 \x93Q\x94\"}]");
    // The byte E9 followed by a quote mark isn't valid UTF-8, which sends the whole reply to the
    // other decoder. The euro sign tells Windows-1252 from Latin-1, where the byte 80 is a control
    // character.
    QCOMPARE(catalogue.MyRecords().size(), 1);
    QCOMPARE(catalogue.text(catalogue.MyRecords()[0].FColumn2), QString::fromUtf8("Café “Q”"));
    QCOMPARE(catalogue.text(catalogue.MyRecords()[0].FColumn3), QString::fromUtf8("€"));
    // The capital É isn't folded to é, so this finds nothing, while the F alone would have been
    // lowered.
    catalogue.ListYenile(QString::fromUtf8("FÉ"));
    QCOMPARE(catalogue.ShownRecords().size(), 0);
    catalogue.ListYenile(QString::fromUtf8("Fé"));
    QCOMPARE(ShownIds(catalogue), QStringList({ QString::fromUtf8("café") }));
}

void TestCoinCatalogue::leadingZeroWidthNoBreakSpaceIsKept()
{
    // U+FEFF at the start of a member is a character of the coin's texts, not a byte-order mark: the
    // picker, the stored favourites and the exports keep it, so ticks and ids stay what the reply said.
    CoinCatalogue catalogue;
    // The mark comes once as a JSON escape and twice as raw UTF-8 bytes. The name's B sits in a
    // string literal of its own because, written straight after \xBF, it would be taken as another
    // hex digit of that escape.
    Read(catalogue,
        "[{\"id\":\"\\ufeffbitcoin\",\"symbol\":\"\xEF\xBB\xBF\",\"name\":\"\xEF\xBB\xBF"
        "B\"},"
        "{\"id\":\"bitcoin\",\"symbol\":\"btc\",\"name\":\"Bitcoin\"}]",
        { "bitcoin" });
    const QList<TMyRecord> &records = catalogue.MyRecords();
    const QString mark(QChar(0xFEFF));
    QCOMPARE(catalogue.text(records[0].FColumn1), mark + "bitcoin");
    // The favourite "bitcoin" is compared as a whole string, so it ticks the second coin and not
    // the one whose id starts with the mark.
    QVERIFY(!records[0].FChecked);
    QVERIFY(records[1].FChecked);
    // Ticks the marked coin and unticks the plain one, so the favourites below hold the marked
    // coin alone.
    QVERIFY(catalogue.toggleShown(0));
    QVERIFY(catalogue.toggleShown(1));
    const FavoriteTexts favorites = catalogue.favoriteTexts();
    QCOMPARE(favorites.ids, mark + "bitcoin");
    QCOMPARE(favorites.names, mark + "B");
    QCOMPARE(favorites.symbols, mark);
    QCOMPARE(CoinListCsvLines(catalogue.texts(catalogue.ShownRecords()), ",").first(),
        mark + "bitcoin," + mark + "B," + mark);
}

// Each row gives a search and the ids expected in catalogue order, over the coin list in
// searches(). A change to that list can change the answer of any row here.
void TestCoinCatalogue::searches_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");
    // The matches come from different fields: bitcoin by its symbol btc, wrapped-bitcoin by wbtc,
    // btcst by its id.
    QTest::newRow("BTC in capitals") << "BTC" << QStringList({ "bitcoin", "wrapped-bitcoin", "btcst" });
    QTest::newRow("btc in mixed case") << "bTc" << QStringList({ "bitcoin", "wrapped-bitcoin", "btcst" });
    QTest::newRow("a space is a letter") << "bit coin" << QStringList({ "bit coin" });
    QTest::newRow("nothing") << "dogecoin" << QStringList();
    QTest::newRow("exactly one") << "ETHER" << QStringList({ "ethereum" });
    // Ü is compared as it stands and NION is lowered, so "Ünion" matches; in the next row ü
    // differs from Ü and nothing does.
    QTest::newRow("non-ASCII capital matches itself") << QString::fromUtf8("ÜNION") << QStringList({ "zloty" });
    QTest::newRow("non-ASCII capital is not lowered") << QString::fromUtf8("üNION") << QStringList();
    // Becomes "zŁ", since the Z is lowered and the Ł isn't; the coin has only ł.
    QTest::newRow("non-ASCII lower-case letter") << QString::fromUtf8("ZŁ") << QStringList();
    QTest::newRow("non-ASCII as given") << QString::fromUtf8("Zł") << QStringList({ "zloty" });
    // The coin "ab" has the name "cd", so texts joined without a break would give "abcd" and a
    // false hit. The one true hit is the symbol "bc".
    QTest::newRow("never across two fields") << "bc" << QStringList({ "bit coin" });
    // The leading space matches inside the name "Wrapped Bitcoin"; a trimmed search would also
    // return bitcoin.
    QTest::newRow("spaces are not trimmed") << " bitcoin" << QStringList({ "wrapped-bitcoin" });
    QTest::newRow("no wildcards") << "b*c" << QStringList();
    // No coin in the list holds a NUL, so a hit could only come from the way the catalogue stores
    // its texts.
    QTest::newRow("a NUL character") << QString(QChar(0)) << QStringList();
    // The neighbours of A and Z are not letters.
    QTest::newRow("@") << "@" << QStringList({ "at@sign[" });
    // '@' is 64 and '[' is 91, just outside 'A' to 'Z' (65 to 90). Adding 32 to them gives '`'
    // (96) and '{' (123), so a range check off by one would make these pairs match each other's
    // coins.
    QTest::newRow("`") << "`" << QStringList({ "back`tick{" });
    QTest::newRow("[") << "[" << QStringList({ "at@sign[" });
    QTest::newRow("{") << "{" << QStringList({ "back`tick{" });
}

void TestCoinCatalogue::searches()
{
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    CoinCatalogue catalogue;
    Read(catalogue,
        CoinJson({
            { "bitcoin", "btc", "Bitcoin" },
            { "wrapped-bitcoin", "wbtc", "Wrapped Bitcoin" },
            { "btcst", "btcst", "BTC Standard Hashrate Token" },
            { "ethereum", "eth", "Ethereum" },
            { "zloty", QString::fromUtf8("zł"), QString::fromUtf8("Złoty Ünion") },
            { "ab", "", "cd" },
            { "bit coin", "bc", "Bit Coin" },
            { "at@sign[", "", "x" },
            { "back`tick{", "", "y" },
        }));
    catalogue.ListYenile(search);
    QCOMPARE(ShownIds(catalogue), ids);
    // Filtering must not renumber: a shown row's FIndex still leads to the same coin in MyRecords.
    for (const TMyRecord &shown : catalogue.ShownRecords())
        QCOMPARE(catalogue.text(catalogue.MyRecords().at(shown.FIndex).FColumn1), catalogue.text(shown.FColumn1));
}

// Compares the catalogue's search with NaiveMatch on 3000 generated coins. One catalogue serves
// the whole loop, so each search must start from the full list again and not narrow the result of
// the search before.
void TestCoinCatalogue::searchAgreesWithPlainRule()
{
    CoinCatalogue catalogue;
    Read(catalogue, SampleReplies::coinList(3000, 7));
    QCOMPARE(catalogue.MyRecords().size(), 3000);
    // The needles mix single letters, capitals to be folded, punctuation, letters outside ASCII
    // that must not be folded, and an emoji that takes two UTF-16 units.
    for (const QString &search : QStringList({ "a", "Bi", "in", "TOKEN", ",", "&", "'", " ", "-", "x", "zz", "coin c",
             "Ł", "ł", "óD", "Ö", "ö", "λλ", "日本", "🚀", "É" })) {
        QList<qint32> expected;
        for (const TMyRecord &record : catalogue.MyRecords()) {
            if (NaiveMatch(catalogue, record, search))
                expected.append(record.FIndex);
        }
        catalogue.ListYenile(search);
        QList<qint32> found;
        for (const TMyRecord &record : catalogue.ShownRecords())
            found.append(record.FIndex);
        // Comparing the index lists checks the order too, since the expected one was gathered in
        // catalogue order.
        QCOMPARE(found, expected);
    }
}

void TestCoinCatalogue::searchesTextsHoldingNul()
{
    CoinCatalogue catalogue;
    Read(catalogue, R"([{"id":"n","symbol":"","name":"x\u0000y"},{"id":"m","symbol":"y","name":"x"}])");
    QCOMPARE(catalogue.text(catalogue.MyRecords()[0].FColumn2), QStringLiteral("x%1y").arg(QChar(0)));
    // The NUL goes in through arg(), as it would end a plain C string. X and Y must still be
    // lowered on both sides of it.
    catalogue.ListYenile(QStringLiteral("X%1Y").arg(QChar(0)));
    QCOMPARE(ShownIds(catalogue), QStringList({ "n" }));
    catalogue.ListYenile(QString(QChar(0)));
    QCOMPARE(ShownIds(catalogue), QStringList({ "n" }));
}

void TestCoinCatalogue::searchFollowsEachRead()
{
    // The search's lowered texts belong to one read: a later read, failed or not, is searched afresh.
    CoinCatalogue catalogue;
    Read(catalogue, CoinJson(Abc));
    // Searching before the next read matters here: it gives the catalogue lowered texts of this
    // reply that could wrongly live on.
    catalogue.ListYenile(QStringLiteral("BTC"));
    QCOMPARE(ShownIds(catalogue), QStringList({ "alpha-btc", "bitcoin" }));
    Read(catalogue, CoinJson({ { "dogecoin", "doge", "Dogecoin" }, { "wrapped-btc", "wbtc", "Wrapped BTC" } }));
    catalogue.ListYenile(QStringLiteral("BTC"));
    QCOMPARE(ShownIds(catalogue), QStringList({ "wrapped-btc" }));
    // The id is a number, so this read fails. "BTC" matched a coin a moment ago and must now find
    // nothing.
    catalogue.setCoinListReply("[{\"id\":7}]");
    QVERIFY_THROWS_EXCEPTION(CoinListError, catalogue.DataYenile({}));
    catalogue.ListYenile(QStringLiteral("BTC"));
    QCOMPARE(ShownIds(catalogue), QStringList());
    // A failed read leaves the catalogue usable: the next good reply reads and searches as usual.
    Read(catalogue, CoinJson(Abc));
    catalogue.ListYenile(QStringLiteral("ada"));
    QCOMPARE(ShownIds(catalogue), QStringList({ "cardano" }));
}

void TestCoinCatalogue::ticksSurviveSearching()
{
    CoinCatalogue catalogue;
    Read(catalogue, CoinJson(Abc), { "alpha-btc" });
    catalogue.ListYenile(QStringLiteral("ADA"));
    QCOMPARE(ShownIds(catalogue), QStringList({ "cardano" }));
    // The argument is a row of the shown list, not of the catalogue: row 0 is cardano here, which
    // is record 2 of Abc.
    QVERIFY(catalogue.toggleShown(0));
    QVERIFY(catalogue.ShownRecords()[0].FChecked);

    // alpha-btc was hidden by the search while cardano was ticked, and its tick has to come back
    // with its row.
    catalogue.ListYenile(QString());
    QCOMPARE(TickedIds(catalogue, catalogue.ShownRecords()), QStringList({ "alpha-btc", "cardano" }));

    catalogue.ListYenile(QStringLiteral("btc"));
    QCOMPARE(ShownIds(catalogue), QStringList({ "alpha-btc", "bitcoin" }));
    // Row 0 is now alpha-btc, which is ticked, so the toggle clears it and leaves cardano ticked
    // out of sight.
    QVERIFY(catalogue.toggleShown(0));
    QCOMPARE(TickedIds(catalogue, catalogue.MyRecords()), QStringList({ "cardano" }));
}

void TestCoinCatalogue::toggleOutsideRowsDoesNothing()
{
    CoinCatalogue catalogue;
    Read(catalogue, CoinJson(Abc));
    // One row is shown out of three records, so row 1 must be refused although the catalogue has a
    // record 1.
    catalogue.ListYenile(QStringLiteral("cardano"));
    QVERIFY(!catalogue.toggleShown(-1));
    QVERIFY(!catalogue.toggleShown(1));
    QCOMPARE(TickedIds(catalogue, catalogue.MyRecords()), QStringList());
}

void TestCoinCatalogue::favoritesInCatalogueOrder()
{
    CoinCatalogue catalogue;
    Read(catalogue, CoinJson(Abc));
    // Ticked in the order cardano, alpha-btc, bitcoin; the texts below still follow the catalogue,
    // so the three lists line up entry by entry.
    for (int row : { 2, 0, 1 })
        QVERIFY(catalogue.toggleShown(row));
    const FavoriteTexts favorites = catalogue.favoriteTexts();
    QCOMPARE(favorites.ids, "alpha-btc,bitcoin,cardano");
    QCOMPARE(favorites.names, "Alpha Wrapped,Bitcoin,Cardano");
    QCOMPARE(favorites.symbols, "abtc,btc,ada");
}

void TestCoinCatalogue::favoritesKeepCommaValuesWhole()
{
    CoinCatalogue catalogue;
    Read(catalogue,
        CoinJson({
            { "realt-s-10604", "realtoken-s-10604", "RealT - 10604 Somerset Ave, Detroit, MI 48224" },
            { "plain", "", "Plain" },
            { "a,b", "x,y", "Q" },
            { "last", "l ast", "Last" },
        }),
        { "realt-s-10604", "plain", "a,b", "last" });
    const FavoriteTexts favorites = catalogue.favoriteTexts();
    // A comma inside a value is replaced by this look-alike, because a plain comma separates the
    // entries. The first name holds two commas; left in place, they would make the four names
    // split into six entries.
    const QChar lowComma(0x201A);
    // Each list splits back into four entries, one per coin; values without a comma are unchanged.
    QCOMPARE(favorites.names.split(u','),
        QStringList(
            { QStringLiteral("RealT - 10604 Somerset Ave%1 Detroit%1 MI 48224").arg(lowComma), "Plain", "Q", "Last" }));
    // The coin "plain" has no symbol but keeps an empty entry; leaving it out would shift the
    // later symbols onto the wrong coins.
    QCOMPARE(favorites.symbols.split(u','),
        QStringList({ "realtoken-s-10604", "", QStringLiteral("x%1y").arg(lowComma), "l ast" }));
    QCOMPARE(favorites.ids.split(u','),
        QStringList({ "realt-s-10604", "plain", QStringLiteral("a%1b").arg(lowComma), "last" }));
}

void TestCoinCatalogue::nothingTickedGivesEmptyFavorites()
{
    CoinCatalogue catalogue;
    // favoriteTexts must also work on a catalogue that has read nothing yet.
    const FavoriteTexts none = catalogue.favoriteTexts();
    QVERIFY(none.ids.isEmpty() && none.names.isEmpty() && none.symbols.isEmpty());
    Read(catalogue, CoinJson(Abc), { "bitcoin" });
    // Row 1 is bitcoin, ticked by the read, so this clears the last tick.
    QVERIFY(catalogue.toggleShown(1));
    const FavoriteTexts unticked = catalogue.favoriteTexts();
    QVERIFY(unticked.ids.isEmpty() && unticked.names.isEmpty() && unticked.symbols.isEmpty());
}

// The rows sit around the edges of the rule: 1 is the one singular, 999 and 1000 lie on either
// side of the first separator, and 1234567 needs two.
void TestCoinCatalogue::formatsCount_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0"
                       << "0"
                       << "0 coins";
    QTest::newRow("1") << qint64(1) << "1"
                       << "1"
                       << "1 coin";
    QTest::newRow("2") << qint64(2) << "2"
                       << "2"
                       << "2 coins";
    QTest::newRow("999") << qint64(999) << "999"
                         << "999"
                         << "999 coins";
    QTest::newRow("1000") << qint64(1000) << "1,000"
                          << "1.000"
                          << "1,000 coins";
    QTest::newRow("17012") << qint64(17012) << "17,012"
                           << "17.012"
                           << "17,012 coins";
    QTest::newRow("1234567") << qint64(1234567) << "1,234,567"
                             << "1.234.567"
                             << "1,234,567 coins";
}

void TestCoinCatalogue::formatsCount()
{
    QFETCH(qint64, n);
    QFETCH(QString, english);
    QFETCH(QString, german);
    QFETCH(QString, text);
    QCOMPARE(FormatCount(n, LocaleFormats::enUS()), english);
    QCOMPARE(FormatCount(n, LocaleFormats::deDE()), german);
    QCOMPARE(CoinCountText(n, LocaleFormats::enUS()), text);
    // A changed copy of the English formats. A null separator means no grouping, so 1234567 gives
    // plain "1234567" with no NUL character between the digits.
    LocaleFormats ungrouped = LocaleFormats::enUS();
    ungrouped.thousandsSeparator = QChar();
    QCOMPARE(FormatCount(n, ungrouped), QString::number(n));
}

// Each row gives the reply file, extra arguments, exit status, exact standard output and a piece
// of the error text. A coin prints as id, name and symbol with tabs between them, so a tab inside
// a symbol must come out as \t, or the line would seem to have a fourth column. Backslashes are
// doubled so that a name holding the letters \r can't be mistaken for a real carriage return.
void TestCoinCatalogue::coinsCommand_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QByteArray abc = CoinJson(Abc);
    QTest::newRow("all") << abc << QStringList() << 0
                         << "alpha-btc\tAlpha Wrapped\tabtc\nbitcoin\tBitcoin\tbtc\ncardano\tCardano\tada\n3 coins\n"
                         << "";
    QTest::newRow("search") << abc << QStringList({ "--search", "BITCOIN" }) << 0 << "bitcoin\tBitcoin\tbtc\n1 coin\n"
                            << "";
    // A search without matches is still a success with status 0.
    QTest::newRow("no match") << abc << QStringList({ "--search", "bit coin" }) << 0 << "0 coins\n"
                              << "";
    // An empty file counts as a list without coins, unlike text that isn't valid JSON.
    QTest::newRow("empty reply") << QByteArray() << QStringList() << 0 << "0 coins\n"
                                 << "";
    // Names may hold anything: their control characters are shown, and each coin stays one line.
    QTest::newRow("control characters shown")
        << CoinJson({ { "evil\x1b[2J", "e\tv", "\x1b[31mRed\r\nLine\\ \u009b\u0007" } }) << QStringList() << 0
        << "evil\\x1b[2J\t\\x1b[31mRed\\r\\nLine\\\\ \\u009b\\x07\te\\tv\n1 coin\n"
        << "";
    // Both name and symbol are missing, and the name is the one reported. Nothing goes to standard
    // output on failure, not even a count.
    QTest::newRow("unusable reply") << QByteArray(R"([{"id":"a"}])") << QStringList() << 1 << ""
                                    << "Path not found: [0].name\n";
    QTest::newRow("unknown argument") << abc << QStringList({ "--fast" }) << 64 << ""
                                      << "unknown argument '--fast'";
    QTest::newRow("missing value") << abc << QStringList({ "--search" }) << 64 << ""
                                   << "--search needs a value";
    QTest::newRow("two outputs") << abc << QStringList({ "--csv", "a.csv", "--html", "a.html" }) << 64 << ""
                                 << "only one of --html and --csv";
}

void TestCoinCatalogue::coinsCommand()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QFile file(dir.filePath("coins.json"));
    // The file must be closed before the command opens it, so that no bytes are left in the write
    // buffer.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reply);
    file.close();

    QString outText, errText;
    QTextStream outStream(&outText), errStream(&errText);
    // The base URL points at no server this test starts, so the coins have to come from the file.
    QCOMPARE(RunCoinsCommand(
                 QStringList({ "--from-file", file.fileName() }) + args, "http://127.0.0.1:9", outStream, errStream),
        status);
    // QTextStream holds text in a buffer; without the flush the strings could still be empty when
    // they are compared.
    outStream.flush();
    errStream.flush();
    QCOMPARE(outText, out);
    // An empty expectation demands silence on the error stream; a non-empty one needs only to
    // occur somewhere in the message.
    if (err.isEmpty())
        QCOMPARE(errText, QString());
    else
        QVERIFY2(errText.contains(err), qPrintable(errText));
}

void TestCoinCatalogue::coinsCommandDownloads()
{
    FakeServer server;
    // The first request gets the list and the second a 503, one for each of the two runs below.
    server.setReplySequence("/api/v3/coins/list", { Reply(200, CoinJson(Abc)), Reply(503, "busy") });
    QString outText, errText;
    QTextStream outStream(&outText), errStream(&errText);
    QCOMPARE(RunCoinsCommand({ "--search", "ada" }, server.baseUrl(), outStream, errStream), 0);
    outStream.flush();
    QCOMPARE(outText, "cardano\tCardano\tada\n1 coin\n");

    // A failed download exits with 2, which sets it apart from the 1 given for a reply that can't
    // be used.
    QCOMPARE(RunCoinsCommand({}, server.baseUrl(), outStream, errStream), 2);
    errStream.flush();
    // Both runs write to the same error stream, so this exact comparison also shows that the
    // successful run wrote nothing there.
    QCOMPARE(errText, "Connection Error! HTTP/1.1 503 Service Unavailable\n");
    // Two runs made two requests, so the 503 wasn't retried.
    QCOMPARE(server.requestCount("/api/v3/coins/list"), 2);
}

void TestCoinCatalogue::coinsCommandWritesCsv()
{
    FakeServer server;
    server.setReply(
        "/api/v3/coins/list", Reply(200, CoinJson({ { "x", "x;y", "Ex, \"Why\"" }, { "other", "o", "Other" } })));
    QTemporaryDir dir;
    QString outText, errText;
    QTextStream outStream(&outText), errStream(&errText);
    // The format follows the option, not the file's extension.
    const QString path = dir.filePath("list.html");
    // "EX" is found in the name of coin x but in no text of the other coin, so the file must hold
    // a single line.
    QCOMPARE(RunCoinsCommand({ "--search", "EX", "--csv", path }, server.baseUrl(), outStream, errStream), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The command takes the list separator from the machine's locale, so the expected bytes are
    // built from it. The name is quoted either way, because it holds double quotes; the symbol
    // "x;y" is quoted only when the separator is a semicolon.
    const QString separator = LocaleFormats::system().listSeparator();
    const QByteArray symbol = separator == ";" ? "\"x;y\"" : "x;y";
    QCOMPARE(file.readAll(), "x" + separator.toUtf8() + "\"Ex, \"\"Why\"\"\"" + separator.toUtf8() + symbol + "\r\n");

    // The folder "missing" doesn't exist and isn't created for the export; status 73 reports that
    // the file couldn't be written.
    QCOMPARE(
        RunCoinsCommand({ "--html", dir.filePath("missing/list.html") }, server.baseUrl(), outStream, errStream), 73);
    QCOMPARE(outText, QString());
}

// Runs with a QCoreApplication, which the network code needs for its event loop, and without a
// display. The .moc include after it is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestCoinCatalogue)
#include "tst_coincatalogue.moc"
