/*
 * Calls the command line's chart command as a function, with its arguments and two FILE streams,
 * and checks the exit status and the text in both. Most tests go through runChart(), which gathers
 * a run's results in a Run. Chart data comes from a FakeServer, from a file passed with
 * --from-file or from a store folder. The tests tell four statuses apart: 0 for success, 1 for a
 * reply that is no chart, 2 for a failed download or nothing stored, and 64 for arguments that
 * can't be used.
 */
#include "cli/chartcommand.h"
#include "cli/coinscommand.h"
#include "coingecko/demokey.h"
#include "store/chartstore.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

class TestChartCommand : public QObject
{
    Q_OBJECT

private slots:
    void unusableReplyIsCut();
    void downloadIsStoredAndOfflineAnswersFromIt();
    void offlineWithNothingStored_data();
    void offlineWithNothingStored();
    void demoKeyGoesToTheApiOnly();
    void candles_data();
    void candles();
    void timesOutOfRangeAreLeftOut();
    void outsideTextIsShownNotObeyed_data();
    void outsideTextIsShownNotObeyed();
};

namespace {

// The text a FILE received.
QByteArray written(FILE *stream)
{
    // Right after writing, the position is the end, so it equals the size; it has to be read
    // before rewind() moves it. The rewind is also what allows reading from a stream that was just
    // written.
    const long size = std::ftell(stream);
    QByteArray bytes(size, '\0');
    std::rewind(stream);
    // A short read gives a text of its own, so it can't pass for an empty stream.
    if (std::fread(bytes.data(), 1, size_t(size), stream) != size_t(size))
        return "(unreadable)";
    return bytes;
}

struct Run
{
    // Stays -1 when the command never ran, which no test expects.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the command once and returns its status with everything it wrote. An empty store text means
// that no store folder is given.
Run runChart(const QStringList &args, const QString &api, const HttpOptions &http, const QString &store)
{
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    Run run;
    if (!out || !err)
        return run;
    run.status = RunChartCommand(args, api, out, err, http, store);
    run.out = written(out);
    run.err = written(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

// The fake servers answer at this path, so the tests that use them ask for bitcoin.
const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");

} // namespace

void TestChartCommand::unusableReplyIsCut()
{
    // A 5 MB page that is no chart reply: the error shows its start as the window's box does, not all of it.
    QTemporaryDir dir;
    const QString path = dir.filePath("reply.html");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html>" + QByteArray(5 * 1024 * 1024, 'x') + "</html>");
    // Closing writes out what is still buffered, before the command opens the file by its path.
    file.close();

    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    QVERIFY(out && err);
    // The file itself can be read, so the status is 1 for its content.
    QCOMPARE(RunChartCommand({ "--from-file", path }, QString(), out, err), 1);
    const long size = std::ftell(err);
    QByteArray printed(size, '\0');
    std::rewind(err);
    QCOMPARE(long(std::fread(printed.data(), 1, size_t(size), err)), size);
    std::fclose(out);
    std::fclose(err);
    // The page has 5242880 + 6 + 7 = 5242893 bytes; under 8000 may be printed, with the message's
    // own words.
    QVERIFY2(printed.size() < 8000, qPrintable(QString::number(printed.size())));
    QVERIFY(printed.startsWith("ERROR: the reply holds no price list:\n<html>xxx"));
    // On failure only the last 80 bytes are shown, where the note about the cut should be.
    QVERIFY2(printed.endsWith(" more characters left out)\n"), printed.right(80).constData());
}

void TestChartCommand::downloadIsStoredAndOfflineAnswersFromIt()
{
    QTemporaryDir folder;
    FakeServer server;
    server.setReply(ChartPath, FakeServer::Reply(200, SampleReplies::marketChart(50, 7, 30000, 7, 1765000000000)));
    const QStringList args { "bitcoin", "--days", "7" };
    // This run prints the chart and also fills the store in the folder, which the offline run
    // below depends on.
    const Run online = runChart(args, server.baseUrl(), {}, folder.path());
    QCOMPARE(online.status, 0);
    QVERIFY(online.out.count('\n') > 50);

    // The server goes away: offline answers the same lines from the store, and says when they were fetched.
    server.stop();
    const Run offline = runChart(args + QStringList { "--offline" }, server.baseUrl(), {}, folder.path());
    QCOMPARE(offline.status, 0);
    // Byte for byte the same: a reply must go through the store without changing what is printed.
    QCOMPARE(offline.out, online.out);
    // The 2 is the first digit of the year, as far as the text can be fixed without knowing the
    // time of the run.
    QVERIFY2(offline.err.startsWith("pricelume-cli chart: from the local store, downloaded 2"), offline.err);
    QVERIFY(offline.err.endsWith(" UTC\n"));

    // Without --offline a failed download is still a failure, not a silent answer from the store.
    QCOMPARE(runChart(args, server.baseUrl(), {}, folder.path()).status, 2);
}

void TestChartCommand::offlineWithNothingStored_data()
{
    QTest::addColumn<QStringList>("args");
    // The folder holds a 7-day reply in every row; this only decides whether the command is told
    // of the folder.
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<int>("status");
    QTest::newRow("empty store") << QStringList { "bitcoin", "--offline" } << true << 2;
    QTest::newRow("no store folder") << QStringList { "bitcoin", "--offline" } << false << 2;
    // Same coin, other days: a 7-day reply must not answer for 30 days.
    QTest::newRow("another query") << QStringList { "bitcoin", "--days", "30", "--offline" } << true << 2;
    // Status 64 refuses the two options together, so x.json need not exist.
    QTest::newRow("with a file") << QStringList { "--offline", "--from-file", "x.json" } << true << 64;
}

void TestChartCommand::offlineWithNothingStored()
{
    QFETCH(QStringList, args);
    QFETCH(bool, withStore);
    QFETCH(int, status);
    QTemporaryDir folder;
    // Only a 7-day reply is stored.
    ChartStore(folder.path())
        .putChart({ "bitcoin", "usd", "7" },
            ReadChartReply(QString::fromLatin1(SampleReplies::marketChart(20, 7, 100, 1, 1765000000000))),
            QDateTime::currentDateTimeUtc());
    const Run run = runChart(args, QStringLiteral("http://127.0.0.1:9"), {}, withStore ? folder.path() : QString());
    QCOMPARE(run.status, status);
    // A failed run leaves the output empty; a script reading it gets no half answer.
    QVERIFY(run.out.isEmpty());
}

void TestChartCommand::demoKeyGoesToTheApiOnly()
{
    FakeServer api;
    FakeServer other;
    // Both servers give the same replies, so only the requests they recorded show where the key
    // went.
    for (FakeServer *server : { &api, &other }) {
        server->setReply(ChartPath, FakeServer::Reply(200, SampleReplies::marketChart(5, 1, 10, 3, 1765000000000)));
        server->setReply(QStringLiteral("/api/v3/coins/list"), FakeServer::Reply(200, SampleReplies::coinList(3, 1)));
    }
    // The key is tied to this base URL, which is what keeps it from the other server below.
    HttpOptions http = WithDemoKey({}, QStringLiteral("CG-abc123"), api.baseUrl());

    QCOMPARE(runChart({ "bitcoin" }, api.baseUrl(), http, {}).status, 0);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(RunCoinsCommand({}, api.baseUrl(), out, err, http), 0);
    // --api pointing elsewhere: the request goes there, the key doesn't.
    QCOMPARE(runChart({ "bitcoin", "--api", other.baseUrl() }, api.baseUrl(), http, {}).status, 0);
    // A key that could add a header of its own is not sent at all.
    http = WithDemoKey({}, QStringLiteral("CG-abc\r\nX-Evil: 1"), api.baseUrl());
    QCOMPARE(runChart({ "bitcoin" }, api.baseUrl(), http, {}).status, 0);

    // Requests are in the order sent: the chart, the coin list, then the chart with the unusable
    // key at index 2.
    const QList<FakeServer::Request> toApi = api.requests();
    QCOMPARE(toApi.size(), 3);
    QCOMPARE(toApi[0].headers.value("x-cg-demo-api-key"), QStringLiteral("CG-abc123"));
    QCOMPARE(toApi[1].headers.value("x-cg-demo-api-key"), QStringLiteral("CG-abc123"));
    // The key is not sent cut at its line break either; the header is missing altogether.
    QVERIFY(!toApi[2].headers.contains("x-cg-demo-api-key"));
    QVERIFY(!toApi[2].headers.contains("x-evil"));
    const QList<FakeServer::Request> toOther = other.requests();
    // The run got the same options with the key in them, yet the request arrived without it.
    QCOMPARE(toOther.size(), 1);
    QVERIFY(!toOther[0].headers.contains("x-cg-demo-api-key"));
}

void TestChartCommand::candles_data()
{
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    const QByteArray header = "time,open,high,low,close\n";
    // Out of order as CoinGecko sends its last point, full precision as read.
    QTest::newRow("hours") << "1h" << 0
                           << header + "2023-11-14T00:00:00Z,10,12.25,10,12.25\n2023-11-14T01:00:00Z,8.5,9,8.5,9\n";
    // One bucket holds all four points: it opens at 10, reaches 12.25 and 8.5, and closes at 9.
    QTest::newRow("a day") << "1d" << 0 << header + "2023-11-14T00:00:00Z,10,12.25,8.5,9\n";
    // The buckets are five minutes wide: the point at 01:06:40 falls into the one from 01:05.
    // Buckets without a point get no line.
    QTest::newRow("auto: the narrowest for an hour and a half") << "auto" << 0
                                                                << header
            + "2023-11-14T00:00:00Z,10,10,10,10\n2023-11-14T00:30:00Z,12.25,12.25,12.25,12.25\n"
              "2023-11-14T01:05:00Z,8.5,8.5,8.5,8.5\n2023-11-14T01:30:00Z,9,9,9,9\n";
    QTest::newRow("no unit") << "4" << 64 << QByteArray();
}

void TestChartCommand::candles()
{
    QFETCH(QString, bucket);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QTemporaryDir dir;
    const QString path = dir.filePath("reply.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The points lie at 00:00, 00:30, 01:30 and 01:06:40. By time 8.5 comes before 9, so the
    // second hour opens at 8.5 and closes at 9; taken as sent it would be the other way round.
    file.write(R"({"prices":[[1699920000000,10],[1699921800000,12.25],[1699925400000,9],[1699924000000,8.5]],)"
               R"("market_caps":[],"total_volumes":[]})");
    file.close();
    const Run run = runChart({ "--from-file", path, "--candles", bucket }, QString(), {}, QString());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
}

void TestChartCommand::timesOutOfRangeAreLeftOut()
{
    // Times no date can be written for: neither a CSV line of 1970 nor a candle of year -292275056, and the count.
    QTemporaryDir dir;
    const QString path = dir.filePath("reply.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1e30 is too large for a 64-bit integer, 9.2e18 fits in one but lies far beyond the year
    // 9999, and -86400000 is a day before 1970. That makes three left out and two kept.
    file.write(R"({"prices":[[1e30,1],[1699920000000,10],[9.2e18,2],[1699921800000,12.25],[-86400000,3]]})");
    file.close();
    // The note goes to the error stream, so it never mixes with the data, and both output forms
    // must give the same one.
    const QByteArray note = "pricelume-cli chart: 3 price points left out: their times lie before 1970 or after 9999\n";

    const Run lines = runChart({ "--from-file", path }, QString(), {}, QString());
    QCOMPARE(lines.status, 0);
    QCOMPARE(lines.out.count("\r\n"), 3);
    QVERIFY2(lines.out.endsWith(",12.25\r\n"), lines.out);
    QCOMPARE(lines.err, note);

    const Run candles = runChart({ "--from-file", path, "--candles", "1h" }, QString(), {}, QString());
    QCOMPARE(candles.status, 0);
    // Both remaining points fall into the first hour. Candle lines end in a bare line feed, unlike
    // the lines of the plain list above.
    QCOMPARE(candles.out, QByteArray("time,open,high,low,close\n2023-11-14T00:00:00Z,10,12.25,10,12.25\n"));
    QCOMPARE(candles.err, note);
}

void TestChartCommand::outsideTextIsShownNotObeyed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // its first line
    QTest::addColumn<QByteArray>("err");
    const QByteArray chart = R"({"prices":[[1699920000000,10]]})";
    // The coin's name comes from the arguments. Its escape byte, tab and line feed are printed as
    // visible text, so the title stays one line.
    QTest::newRow("the title's coin") << QStringList { "a\x1b[2J\tb\nc" } << chart << 0
                                      << QByteArray("a\\x1b[2J\\tb\\nc: 10.00 USD\r\n") << QByteArray();
    // A page that is no chart keeps its lines, but not its escape sequences.
    QTest::newRow("an unusable reply") << QStringList() << QByteArray("<b>\x1b[2J</b>\r\nback\rover") << 1
                                       << QByteArray()
                                       << QByteArray("ERROR: the reply holds no price list:\n<b>\\x1b[2J</b>\r\n"
                                                     "back\r\nover\r\n\n");
}

void TestChartCommand::outsideTextIsShownNotObeyed()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    QFile file(dir.filePath("reply.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    const Run run = runChart(args + QStringList { "--from-file", file.fileName() }, QString(), {}, QString());
    QCOMPARE(run.status, status);
    // Without a line feed indexOf() gives -1, so left(0) yields an empty text, which is what the
    // row without output expects.
    QCOMPARE(run.out.left(run.out.indexOf('\n') + 1), out);
    // The lone carriage return in "back\rover" becomes a full line end; printed raw, it would let
    // "over" cover "back" on a terminal.
    QCOMPARE(run.err, err);
}

QTEST_GUILESS_MAIN(TestChartCommand)
#include "tst_chartcommand.moc"
