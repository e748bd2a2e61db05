/*
 * Checks the update notice from reading the server's reply up to a whole check against a local
 * fake server. TagValue and ReplyLines take the reply apart, and RunUpdateCheck decides from
 * stored values, date and reply whether to ask, count and notify. UpdateStore keeps the setting,
 * the date and the count between runs, and TChecker joins these pieces with a real HTTP request in
 * the background. The decision table needs no network or clock, since both date and reply are
 * handed in; the checker tests must wait for the end before they read the outcome.
 */
#include "core/localeformats.h"
#include "services/check.h"
#include "services/updatecheck.h"
#include "services/updatestore.h"
#include "support/fakemaker.h"
#include "support/fakeserver.h"
#include "support/testfiles.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CheckPath = QStringLiteral("/php/check2.php");
// Fixed text for the decision table, in the form that the store keeps. The table compares dates as
// text, so the form matters as much as the day.
const QString Today = QStringLiteral("11/14/2023");
// A stand-in for "no reply at all" in the decision table.
const QString NoReply = QStringLiteral("<no reply>");

// Builds a well-formed reply with the given version and result. The address is the one that
// decision() expects back when a notice is due.
QString Reply(const QString &version, const QString &result = "1")
{
    return QString::fromUtf8(FakeMaker::checkReply(version, "https://quorvel.example/dl", result));
}

// The fields other than the address are fixed, because checkerAsksCountsAndReports compares the
// encoded request body character by character.
TChecker::Request CheckRequest(const QString &url)
{
    TChecker::Request request;
    request.url = url;
    request.appName = QStringLiteral("QUORVEL - Pricelume");
    request.versionText = QStringLiteral("2.4");
    request.os = QStringLiteral("Debian GNU/Linux 12 (bookworm) (Version 6.1 Build 0 64-bit Edition)");
    request.localeCode = QStringLiteral("en-US");
    request.locale = LocaleFormats::enUS();
    // Shorter than the 10 s that WaitDone allows, so a request that runs into its limit can still
    // finish within the wait.
    request.timeLimitMs = 3000;
    return request;
}

// Polls every 5 ms for up to 10 s. Sleeping runs no event loop, so the check has to make progress
// without this thread's events. The state is read once more at the end, so a check that finishes
// just as the time runs out still counts as done.
bool WaitDone(const TChecker &checker)
{
    QElapsedTimer timer;
    timer.start();
    while (!checker.UpdateCheckDone() && timer.elapsed() < 10000)
        QThread::msleep(5);
    return checker.UpdateCheckDone();
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void tagValue_data();
    void tagValue();
    void replyLines_data();
    void replyLines();
    void decision_data();
    void decision();
    void storeKeepsOtherValues();
    void checkerAsksCountsAndReports();
    void checkerWithNoticesOffAsksNothing();
    void checkerEndsWhenCancelled();
};

// The value is what stands between the opening and closing tag, and the line must begin with the
// one and end with the other. A mismatch gives an empty string, the same as an empty element, so
// callers cannot tell the two apart.
void TestUpdateCheck::tagValue_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::newRow("value") << "<version>2.5</version>"
                           << "version"
                           << "2.5";
    // The tag asked for is lower-cased but the line is not: VERSION finds a lower-case element,
    // while the next row's capital element is not found.
    QTest::newRow("tag lower-cased") << "<version>2.5</version>"
                                     << "VERSION"
                                     << "2.5";
    QTest::newRow("capital elements") << "<VERSION>2.5</VERSION>"
                                      << "version"
                                      << "";
    QTest::newRow("untrimmed") << "<url> https://x/ </url>"
                               << "url"
                               << " https://x/ ";
    QTest::newRow("empty element") << "<url></url>"
                                   << "url"
                                   << "";
    QTest::newRow("blank before") << " <result>1</result>"
                                  << "result"
                                  << "";
    QTest::newRow("blank after") << "<result>1</result> "
                                 << "result"
                                 << "";
    QTest::newRow("other tag") << "<result>1</result>"
                               << "version"
                               << "";
    // The opening tag's 3 characters and the closing tag's 4 fill the line's 7 exactly, leaving
    // nothing between them.
    QTest::newRow("open and close overlap") << "<a></a>"
                                            << "a"
                                            << "";
    // Six characters cannot hold the seven of both tags, so no length may be worked out by plain
    // subtraction here.
    QTest::newRow("too short to hold both") << "<a>/a>"
                                            << "a"
                                            << "";
    QTest::newRow("empty line") << ""
                                << "url"
                                << "";
    // An empty name gives no value, even though the line would match the bare brackets around x.
    QTest::newRow("empty tag") << "<>x</>"
                               << ""
                               << "";
}

void TestUpdateCheck::tagValue()
{
    QFETCH(QString, line);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QCOMPARE(TagValue(line, tag), value);
}

// CR LF is one break, and a lone CR or LF is one too. A break at the very end does not add an
// empty line after it.
void TestUpdateCheck::replyLines_data()
{
    QTest::addColumn<QString>("text");
    // -1 sets no limit on the number of lines.
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << "a\r\nb\r\n" << -1 << QStringList { "a", "b" };
    QTest::newRow("CR and LF alone") << "a\rb\nc" << -1 << QStringList { "a", "b", "c" };
    // The order matters: CR takes a following LF with it, but LF does not take a following CR, so
    // an empty line appears between them.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << -1 << QStringList { "a", "", "b" };
    QTest::newRow("empty lines kept") << "a\r\n\r\nb" << -1 << QStringList { "a", "", "b" };
    QTest::newRow("at most four") << "1\n2\n3\n4\n5\n6" << 4 << QStringList { "1", "2", "3", "4" };
    QTest::newRow("empty") << "" << -1 << QStringList {};
}

void TestUpdateCheck::replyLines()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QStringList, lines);
    QCOMPARE(ReplyLines(text, max), lines);
}

// Columns up to reply are input, the others are expected output. A reply has to be valid to be
// counted, and counting is separate from showing: several rows are counted without a notice.
void TestUpdateCheck::decision_data()
{
    QTest::addColumn<int>("showUpdate");
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<int>("lastCount");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<int>("count"); // -1: not counted, the store is left alone
    QTest::addColumn<bool>("available");

    QTest::newRow("notices off: no request") << 0 << "" << 0 << Reply("2.5") << false << -1 << false;
    QTest::newRow("first run, new version") << 1 << "" << 0 << Reply("2.5") << true << 1 << true;
    // The value 2 still sends the request and counts it; a notice requires exactly 1.
    QTest::newRow("another ShowUpdate value: asked, never shown") << 2 << "" << 0 << Reply("2.5") << true << 1 << false;
    // Five counted replies are the day's limit. The comparison must also hold above five, as the
    // next row has 9 stored.
    QTest::newRow("five counted today: no request") << 1 << Today << 5 << Reply("2.5") << false << -1 << false;
    QTest::newRow("more than five counted today") << 1 << Today << 9 << Reply("2.5") << false << -1 << false;
    // 4 becomes 5 with this reply, and reaching the limit already suppresses the notice, although
    // version 2.5 differs from 2.4. The next row goes from 3 to 4 and still shows it.
    QTest::newRow("the fifth reply of the date shows nothing") << 1 << Today << 4 << Reply("2.5") << true << 5 << false;
    QTest::newRow("the fourth still shows") << 1 << Today << 3 << Reply("2.5") << true << 4 << true;
    // A different stored date restarts the count at 1 whatever it was, here from 7.
    QTest::newRow("new date after count 7") << 1 << "11/13/2023" << 7 << Reply("2.5") << true << 1 << true;
    // The same day in German form is different text from the US form, so the limit of five does
    // not apply and the count restarts.
    QTest::newRow("another date format counts as a new date")
        << 1 << "14.11.2023" << 5 << Reply("2.5") << true << 1 << true;
    QTest::newRow("same version") << 1 << "" << 0 << Reply("2.4") << true << 1 << false;
    // The test is for a different version, not a higher one: 2.3 against the running 2.4 gives a
    // notice.
    QTest::newRow("lower version counts") << 1 << "" << 0 << Reply("2.3") << true << 1 << true;
    // The reply is valid and so is counted, but a version that does not read as a number cannot
    // lead to a notice.
    QTest::newRow("2.5 beta is no number") << 1 << "" << 0 << Reply("2.5 beta") << true << 1 << false;
    QTest::newRow("version beyond 32 bits") << 1 << "" << 0 << Reply("99999.99999") << true << 1 << false;
    QTest::newRow("empty version") << 1 << "" << 0 << Reply("") << true << 1 << false;
    // Both 0 and 1 are accepted as results, and 0 does not hold back the notice.
    QTest::newRow("result 0 is a valid reply") << 1 << "" << 0 << Reply("2.5", "0") << true << 1 << true;
    // The fourth line has a proper result, so the reply counts; the capital version element is not
    // found, which leaves no version to offer.
    QTest::newRow("capital elements: counted, nothing shown")
        << 1 << "" << 0 << "<VERSION>2.5</VERSION>\r\n<URL>x</URL>\r\n\r\n<result>1</result>" << true << 1 << false;
    // The fourth line alone would pass, but the ERROR at the start makes the reply invalid and
    // leaves the count as it was.
    QTest::newRow("ERROR reply") << 1 << "" << 0 << "ERROR: busy\r\n\r\n\r\n<result>1</result>" << true << -1 << false;
    QTest::newRow("result other than 0 or 1") << 1 << "" << 0 << Reply("2.5", "2") << true << -1 << false;
    // The result is expected on the fourth line, so a shorter reply is invalid even with a good
    // version and address.
    QTest::newRow("fewer than four lines")
        << 1 << "" << 0 << "<version>2.5</version>\r\n<url>x</url>" << true << -1 << false;
    QTest::newRow("no reply") << 1 << "" << 0 << NoReply << true << -1 << false;
}

void TestUpdateCheck::decision()
{
    QFETCH(int, showUpdate);
    QFETCH(QString, lastDate);
    QFETCH(int, lastCount);
    QFETCH(QString, reply);
    QFETCH(bool, requested);
    QFETCH(int, count);
    QFETCH(bool, available);

    // Counts calls of the reply function, to prove that the request is really skipped and not just
    // reported as skipped.
    int asked = 0;
    // The reply function stands in for the network and is called on demand. An empty optional
    // means no reply, which differs from a reply with empty text.
    const UpdateCheckResult result
        = RunUpdateCheck({ showUpdate, lastDate, lastCount }, Today, "2.4", [&]() -> std::optional<QString> {
              ++asked;
              if (reply == NoReply)
                  return std::nullopt;
              return reply;
          });
    QCOMPARE(asked, requested ? 1 : 0);
    QCOMPARE(result.requested, requested);
    QCOMPARE(result.counted, count >= 0);
    // The date and count are compared just for counted rows; in the others the caller has nothing
    // to store.
    if (count >= 0) {
        QCOMPARE(result.lastUpdateCheck, Today);
        QCOMPARE(result.lastUpdateCheckCount, count);
    }
    QCOMPARE(result.updateAvailable, available);
    if (available)
        QCOMPARE(result.newVersionURL, "https://quorvel.example/dl");
}

void TestUpdateCheck::storeKeepsOtherValues()
{
    QTemporaryDir dir;
    // Two levels that do not exist yet, so that the store has to create the whole path.
    const QString folder = dir.filePath("QUORVEL/Pricelume");
    UpdateStore store(folder);

    // Absent: the defaults, and the folder is made.
    const UpdateStoreValues fresh = store.read();
    QCOMPARE(fresh.showUpdate, 1);
    QCOMPARE(fresh.lastUpdateCheck, QString());
    QCOMPARE(fresh.lastUpdateCheckCount, 0);
    QVERIFY(QDir(folder).exists());

    // Another writer's key and a value edited by hand survive each write.
    WriteFileBytes(store.filePath(), "[Settings]\r\nShowUpdate=2\r\nOther=kept\r\n");
    // The count and the setting are written separately, and each write must leave the other's
    // values and unknown keys alone. The 2 set above is replaced here by 0.
    QVERIFY(store.writeCount(Today, 3));
    QVERIFY(store.writeShowUpdate(0));
    const UpdateStoreValues values = store.read();
    QCOMPARE(values.showUpdate, 0);
    QCOMPARE(values.lastUpdateCheck, Today);
    QCOMPARE(values.lastUpdateCheckCount, 3);
    QVERIFY(ReadFileBytes(store.filePath()).contains("Other=kept"));

    // Unreadable values take their defaults.
    WriteFileBytes(store.filePath(), "[Settings]\r\nShowUpdate=yes\r\nLastUpdateCheckCount=\r\n");
    // A word where a number belongs and an empty value both count as absent: 1 keeps notices on, 0
    // starts the count afresh.
    QCOMPARE(store.read().showUpdate, 1);
    QCOMPARE(store.read().lastUpdateCheckCount, 0);
}

void TestUpdateCheck::checkerAsksCountsAndReports()
{
    FakeServer server;
    FakeMaker maker;
    maker.setOfferedVersion("2.5");
    maker.serve(server);
    QTemporaryDir dir;
    UpdateStore store(dir.path());

    // Building the checker starts the check; there is no separate start call. Server replies and
    // stored values must be in place before this line.
    TChecker checker(store, CheckRequest(server.baseUrl() + CheckPath));
    QVERIFY(WaitDone(checker));
    QCOMPARE(checker.outcome().showUpdate, 1);
    QVERIFY(checker.outcome().updateAvailable);
    QCOMPARE(checker.outcome().newVersionText, "2.5");
    QCOMPARE(checker.outcome().newVersionURL, "https://quorvel.example/download/");

    const QList<FakeServer::Request> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path, CheckPath);
    // Form encoding turns blanks into +, the slash into %2F and the parentheses into %28 and %29,
    // while hyphens and dots stay as they are. The order of the fields is part of the comparison.
    QCOMPARE(requests[0].body,
        "cmd=check&appname=QUORVEL+-+Pricelume&version=2.4"
        "&os=Debian+GNU%2FLinux+12+%28bookworm%29+%28Version+6.1+Build+0+64-bit+Edition%29&local=en-US");

    const UpdateStoreValues stored = store.read();
    // The checker uses the real current date, written with the request's locale, unlike the fixed
    // date of the decision table.
    QCOMPARE(stored.lastUpdateCheck, LocaleFormats::enUS().formatShortDate(QDate::currentDate()));
    QCOMPARE(stored.lastUpdateCheckCount, 1);
}

void TestUpdateCheck::checkerWithNoticesOffAsksNothing()
{
    FakeServer server;
    QTemporaryDir dir;
    UpdateStore store(dir.path());
    // Must come before the checker is built, since the check reads the setting once it runs.
    QVERIFY(store.writeShowUpdate(0));

    TChecker checker(store, CheckRequest(server.baseUrl() + CheckPath));
    QVERIFY(WaitDone(checker));
    QCOMPARE(checker.outcome().showUpdate, 0);
    QVERIFY(!checker.outcome().updateAvailable);
    // An unchanged outcome would not be proof enough; the server's own list shows that nothing was
    // sent.
    QCOMPARE(server.requests().size(), 0);
}

void TestUpdateCheck::checkerEndsWhenCancelled()
{
    FakeServer server;
    FakeServer::Reply stalled;
    // The server takes the request but holds back its reply, which keeps the check busy until it
    // is cancelled.
    stalled.stall = true;
    server.setReply(CheckPath, stalled);
    QTemporaryDir dir;
    UpdateStore store(dir.path());
    auto request = CheckRequest(server.baseUrl() + CheckPath);
    // Far beyond the test's run (its watchdog ends a hung test first): only the cancel ends the check.
    request.timeLimitMs = 30 * 60 * 1000;

    // Held by pointer so that the test can destroy the checker at a chosen moment, while store and
    // server still exist.
    auto checker = std::make_unique<TChecker>(store, request);
    // Waits until the request has reached the server. Without this the cancel could come before
    // anything was sent, and a request in progress would go untested.
    QTRY_COMPARE_WITH_TIMEOUT(server.stalledReplies(), 1, 10000);
    checker.reset(); // cancels and joins
    // Read after the join, so no late write can follow. A cancelled check has no reply and must
    // not use up one of the day's five.
    QCOMPARE(store.read().lastUpdateCheckCount, 0);
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
