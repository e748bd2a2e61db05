// `pricelume-cli markets`: the CSV of a saved reply against a golden file, the favourites asked for in pages
// from a fake CoinGecko, failures and their exit codes, --offline, and what reaches a terminal.

#include "app/settings.h"
#include "cli/marketscommand.h"
#include "coingecko/demokey.h"
#include "markets/marketsexport.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

const QString MarketsPath = QStringLiteral("/api/v3/coins/markets");

// Reads back everything written to a stream. The position after the last write is taken as the
// size, so this must be called before anything else moves it; the rewind is also what C requires
// between writing and reading the same stream.
QByteArray written(FILE *stream)
{
    const long size = std::ftell(stream);
    QByteArray bytes(size, '\0');
    std::rewind(stream);
    // A marker text in place of an empty array keeps a failed read from passing where no output is
    // expected.
    if (std::fread(bytes.data(), 1, size_t(size), stream) != size_t(size))
        return "(unreadable)";
    return bytes;
}

// What one run of the command left behind. The status stays -1 if the command was not run, a value
// that no test expects.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the command inside the test process, with temporary files in place of the standard streams,
// so both outputs can be compared byte for byte.
Run runMarkets(const QStringList &args, const MarketsCommandContext &context)
{
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    Run run;
    if (!out || !err)
        return run;
    run.status = RunMarketsCommand(args, out, err, context);
    run.out = written(out);
    run.err = written(err);
    // Closing a tmpfile() also deletes it, so the content has to be read first.
    std::fclose(out);
    std::fclose(err);
    return run;
}

// A file that cannot be opened gives a text that shows up in the failed comparison, where an empty
// array might match an empty output.
QByteArray testData(const char *name)
{
    QFile file(QStringLiteral(PRICELUME_TEST_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Makes coins that differ in id, symbol and name: the first is coin-0, c0, Coin 0, and for a count
// of 298 the last is coin-297.
QList<SampleReplies::Coin> someCoins(int count)
{
    QList<SampleReplies::Coin> coins;
    for (int i = 0; i < count; ++i)
        coins.append(
            { QStringLiteral("coin-%1").arg(i), QStringLiteral("c%1").arg(i), QStringLiteral("Coin %1").arg(i) });
    return coins;
}

/// A fake CoinGecko that knows the coins and answers coins/markets as the demo's does.
void serveMarkets(FakeServer &server, const QList<SampleReplies::Coin> &coins)
{
    QHash<QString, SampleReplies::Coin> catalogue;
    for (const SampleReplies::Coin &c : coins)
        catalogue.insert(c.id, c);
    // The catalogue is captured by value because the handler is called after this function has
    // returned.
    server.setHandler([catalogue](const FakeServer::Request &request) -> std::optional<FakeServer::Reply> {
        if (request.path != MarketsPath)
            return std::nullopt;
        const SampleReplies::MarketsAnswer answer = SampleReplies::demoMarkets(request.query, catalogue, 1705320000000);
        return FakeServer::Reply(answer.status, answer.body);
    });
}

} // namespace

// Each test calls the command with its arguments and a context, which replaces the server address,
// the settings file, the stored reply and the terminal check. The tests can therefore run without
// the real service or the user's own settings.
class TestMarketsCommand : public QObject
{
    Q_OBJECT

private slots:
    void savedReplyAsGoldenCsv();
    void savedReplyAsJson();
    void favoritesAreAskedInPages();
    void failures_data();
    void failures();
    void offline();
    void usage_data();
    void usage();
    void terminalSeesControlCharacters();
};

void TestMarketsCommand::savedReplyAsGoldenCsv()
{
    // The empty context will do, as the rows come from the file and nothing is downloaded.
    const Run run = runMarkets({ "--from-file", PRICELUME_TEST_DATA "/markets-page.json" }, {});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, testData("markets-page.csv"));
    QCOMPARE(run.err, QByteArray());
}

void TestMarketsCommand::savedReplyAsJson()
{
    // Every row of the file, the ids given only checked against it.
    const Run run = runMarkets(
        { "--from-file", PRICELUME_TEST_DATA "/markets-page.json", "--format", "json", "bitcoin", "nowhere" }, {});
    // An id that is not in the file gets a line on the error stream, but the run still counts as a
    // success.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray("pricelume-cli markets: nowhere: not found on CoinGecko\n"));
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(run.out, &error).array();
    // After a parse error the array would be empty, so this check names the real cause before the
    // row count fails.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // All five rows come out although two ids were given: with a file the ids do not filter.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0]["price"].toDouble(), 43012.52341234567);
    QCOMPARE(rows[1]["name"].toString(), QStringLiteral("Quote \"Wrapped\" <b>Bold</b> & Co"));
    // A number that is not known is null in the JSON, so it cannot be mistaken for a price or a
    // market cap of 0.
    QVERIFY(rows[1]["market_cap"].isNull());
    QCOMPARE(rows[1]["change_24h"].toDouble(), -2.5);
    // The line breaks and the bell in the name come through the JSON unchanged.
    QCOMPARE(rows[3]["name"].toString(), QStringLiteral("Two\nLines\r\nand a bell\a"));
    QCOMPARE(rows[3]["change_1h"].toDouble(), 1e-9);
}

void TestMarketsCommand::favoritesAreAskedInPages()
{
    // 300 favourites, two of them unknown to CoinGecko and one twice: two requests (CoinGecko pages 100 rows
    // unless asked for more), every known coin once, the Demo key on both.
    QTemporaryDir folder;
    const QList<SampleReplies::Coin> coins = someCoins(298);
    QStringList favorites;
    for (const SampleReplies::Coin &c : coins)
        favorites << c.id;
    // The list now holds coin-0 to coin-4, unknown-one, and then coin-5 at index 6, so each later
    // coin is one place behind its number.
    favorites.insert(5, QStringLiteral("unknown-one"));
    favorites << QStringLiteral("coin-7") << QStringLiteral("unknown-two");
    Settings settings(folder.filePath("settings.ini"));
    settings.setText(SettingKey::FavoriteIds, favorites.join(u','));
    // The command opens the settings by their path, so they have to be on the disk before it runs.
    QVERIFY(settings.flush());

    FakeServer server;
    serveMarkets(server, coins);
    MarketsCommandContext context;
    context.apiBase = server.baseUrl();
    context.settingsPath = folder.filePath("settings.ini");
    // The key is tied to the address of the fake server, where the requests below are checked for
    // its header.
    context.http = WithDemoKey({}, QStringLiteral("CG-abc123"), server.baseUrl());
    const Run run = runMarkets({}, context);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err,
        QByteArray("pricelume-cli markets: unknown-one: not found on CoinGecko\n"
                   "pricelume-cli markets: unknown-two: not found on CoinGecko\n"));
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 1 + 298 + 1); // the header, the coins, and the empty part after the last line end
    // A set drops repeats, so 298 different ids in 298 lines prove that no coin came twice. The id
    // is the text before the first comma.
    QSet<QByteArray> ids;
    for (qsizetype i = 1; i <= 298; ++i)
        ids.insert(lines[i].left(lines[i].indexOf(',')));
    QCOMPARE(ids.size(), 298);

    const QList<FakeServer::Request> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    for (const FakeServer::Request &r : requests)
        QCOMPARE(r.headers.value("x-cg-demo-api-key"), QStringLiteral("CG-abc123"));
    // A request takes up to 250 ids. The first ends with coin-248 at index 249; the second has
    // coin-249 to coin-297, which are 49, and then unknown-two. The second coin-7 between them is
    // dropped.
    QCOMPARE(SampleReplies::parseMarketsQuery(requests[0].query).ids, favorites.mid(0, 250));
    // The rest, without the repeat.
    QCOMPARE(SampleReplies::parseMarketsQuery(requests[1].query).ids, favorites.mid(250, 49) << "unknown-two");
}

// Status 2 goes with a refusal by the server, and 1 with a reply that cannot be read as a list of
// coins.
void TestMarketsCommand::failures_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");
    const QByteArray limit = R"({"status":{"error_code":429,"error_message":"You've exceeded the Rate Limit."}})";
    QTest::newRow("429") << 429 << limit << 2 << QByteArray("Connection Error! HTTP/1.1 429 Too Many Requests\n");
    // The server answers 200 but the body carries an error of its own. It is treated as a 429,
    // here with the message from the body added, which the plain 429 above does not show.
    QTest::newRow("an error object with 200")
        << 200 << limit << 2
        << QByteArray("Connection Error! HTTP/1.1 429 Too Many Requests: You've exceeded the Rate Limit.\n");
    // The reply is quoted in the error, with its escape character written out as \x1b so that it
    // cannot clear the screen.
    QTest::newRow("a page that is no reply")
        << 200 << QByteArray("<html>\x1b[2J</html>") << 1
        << QByteArray("ERROR: The reply is not a list of coins:\n<html>\\x1b[2J</html>\n");
    QTest::newRow("JSON cut off") << 200 << QByteArray(R"([{"id":"coin-1")") << 1
                                  << QByteArray("ERROR: The reply is not JSON:\n[{\"id\":\"coin-1\"\n");
}

void TestMarketsCommand::failures()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    FakeServer server;
    server.setReply(MarketsPath, FakeServer::Reply(httpStatus, body));
    MarketsCommandContext context;
    context.apiBase = server.baseUrl();
    const Run run = runMarkets({ "coin-1" }, context);
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, err);
    // After a failure the output stays empty, without even the CSV header, so a script cannot take
    // it for a list without coins.
    QCOMPARE(run.out, QByteArray());
}

void TestMarketsCommand::offline()
{
    MarketsCommandContext context;
    context.apiBase = QStringLiteral("http://127.0.0.1:9"); // nothing listens: nothing may be asked
    // No ids and no currency are given, so the message speaks of the watchlist and of usd.
    Run run = runMarkets({ "--offline" }, context);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("pricelume-cli markets: nothing is stored for the watchlist in usd\n"));

    // A stored reply answers for the currency asked, with the asked coins only.
    QStringList asked;
    // Stands in for the local store. It notes each currency it is asked for and returns the saved
    // reply with a fixed download time.
    context.stored = [&](const QString &vs) -> std::optional<StoredMarketsReply> {
        asked << vs;
        return StoredMarketsReply { testData("markets-page.json"),
            QDateTime(QDate(2024, 1, 15), QTime(12, 35), Qt::UTC) };
    };
    // The ids are not given in the order of the reply, and one is not in it, which shows that the
    // stored rows are filtered but not sorted anew.
    run = runMarkets(
        { "--offline", "--vs", "eur", "realt-token-10604-somerset-ave-detroit-mi", "bitcoin", "gone" }, context);
    QCOMPARE(run.status, 0);
    // The store is asked once, for the currency of --vs and not for the default one.
    QCOMPARE(asked, QStringList { "eur" });
    QCOMPARE(run.err,
        QByteArray("pricelume-cli markets: from the local store, downloaded 2024-01-15 12:35:00 UTC\n"
                   "pricelume-cli markets: gone: not found on CoinGecko\n"));
    // Splitting at each line end works for the rows used here. The name that contains line breaks
    // belongs to the fourth coin, after the last row compared.
    const QList<QByteArray> csv = testData("markets-page.csv").split('\n');
    QCOMPARE(run.out, csv[0] + '\n' + csv[1] + '\n' + csv[3] + '\n'); // in the reply's order
}

// Each row must be refused because of its arguments, before a file is read or a request is sent.
void TestMarketsCommand::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("an unknown format") << QStringList { "bitcoin", "--format", "xml" };
    QTest::newRow("a value missing") << QStringList { "bitcoin", "--vs" };
    QTest::newRow("an unknown option") << QStringList { "--days", "7" };
    QTest::newRow("offline and a file") << QStringList { "--offline", "--from-file", "x.json" };
    // An empty id is not the same as no arguments, which would ask for the watchlist.
    QTest::newRow("nothing to ask for") << QStringList { "" };
}

void TestMarketsCommand::usage()
{
    QFETCH(QStringList, args);
    MarketsCommandContext context;
    context.apiBase = QStringLiteral("http://127.0.0.1:9");
    const Run run = runMarkets(args, context);
    // Wrong usage has a status of its own, apart from the 1 and 2 of the failures.
    QCOMPARE(run.status, 64);
    QVERIFY(run.err.startsWith("pricelume-cli markets: "));
    QCOMPARE(run.out, QByteArray());
}

void TestMarketsCommand::terminalSeesControlCharacters()
{
    // On a terminal the escape sequence in a name is shown, not obeyed; piped, the CSV keeps the text as sent.
    QTemporaryDir dir;
    QFile file(dir.filePath("reply.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"id":"x","name":"\u001b]0;owned\u0007\u009b2J\r"}])");
    // The command opens the file by name, so what was written has to be on the disk by now.
    file.close();
    MarketsCommandContext context;
    const QStringList args { "--from-file", file.fileName() };
    // U+009B becomes the two bytes C2 9B in UTF-8. The literal is split after \x9B because the 2
    // that follows would be read as part of the escape.
    QCOMPARE(runMarkets(args, context).out,
        MarketsCsvHeader() + '\n'
            + "x,,\"\x1b]0;owned\x07\xC2\x9B"
              "2J\r\",,,,,,,,\n");
    // The same file and arguments are run again with this one setting changed, so any difference
    // in the output comes from it.
    context.terminal = true;
    QCOMPARE(runMarkets(args, context).out,
        MarketsCsvHeader() + '\n'
            + "x,,\"\\x1b]0;owned\\x07\\u009b2J\\r\",,,,,,,,\n");
}

QTEST_GUILESS_MAIN(TestMarketsCommand)
#include "tst_marketscommand.moc"
