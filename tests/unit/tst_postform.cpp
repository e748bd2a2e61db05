/*
 * Checks how a form is sent to a web server: which addresses may be used, how the reply is
 * decoded, when an exchange is given up, and which bytes a feedback form consists of. The address
 * rules and the form's text are tested as plain functions. The reply and the time limits are
 * tested by PostForm against a FakeServer, whose reply has to be set for FeedbackPath before the
 * call. PostForm reports trouble by throwing an HttpError, which FailureOf turns into a value so
 * that a test can compare its kind and message.
 */
#include "net/httpclient.h"
#include "services/feedbackrules.h"
#include "services/postform.h"
#include "support/fakeserver.h"

#include <QTest>

namespace {

// The fake server's reply is set under this path and the form is posted to it, so both sides take
// it from here.
const QString FeedbackPath = QStringLiteral("/php/feedback.php");

// Gives the HttpError the call threw, or nothing if it ended normally. Any other exception passes
// through and isn't mistaken for a failed exchange.
std::optional<HttpError> FailureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const HttpError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TestPostForm : public QObject
{
    Q_OBJECT
private slots:
    void loopbackHosts_data();
    void loopbackHosts();
    void onlyHttpsLeavesTheMachine_data();
    void onlyHttpsLeavesTheMachine();
    void plainHttpElsewhereIsRefusedWithoutConnecting();
    void replyIsDecodedByItsCharset();
    void timeLimits_data();
    void timeLimits();
    void feedbackBodyBytes();
    void makerPageUrl_data();
    void makerPageUrl();
};

void TestPostForm::loopbackHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("localhost") << "localhost" << true;
    // Host names ignore case, and a final dot only marks a name as complete, so this is still
    // localhost.
    QTest::newRow("LOCALHOST.") << "LOCALHOST." << true;
    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("127.255.255.254") << "127.255.255.254" << true;
    QTest::newRow("::1") << "::1" << true;
    QTest::newRow("128.0.0.1") << "128.0.0.1" << false;
    // Comparing only the start of the text would take this for loopback, though it is a name that
    // can lead to any machine.
    QTest::newRow("127.0.0.1 as a name's start") << "127.0.0.1.quorvel.example" << false;
    QTest::newRow("localhost as a name's start") << "localhost.quorvel.example" << false;
    QTest::newRow("part out of range") << "127.0.0.256" << false;
    QTest::newRow("any address") << "0.0.0.0" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPostForm::loopbackHosts()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    QCOMPARE(IsLoopbackHost(host), loopback);
}

void TestPostForm::onlyHttpsLeavesTheMachine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://quorvel.example/php/feedback.php" << true;
    QTest::newRow("HTTPS in capitals") << "HTTPS://quorvel.example/php/feedback.php" << true;
    QTest::newRow("plain http") << "http://quorvel.example/php/feedback.php" << false;
    QTest::newRow("plain http to 127.0.0.1") << "http://127.0.0.1:8080/php/feedback.php" << true;
    // In the short form the last number fills all the remaining bytes, so 127.1 means 127.0.0.1.
    QTest::newRow("plain http to 127.1, which is 127.0.0.1") << "http://127.1/php/feedback.php" << true;
    QTest::newRow("plain http to ::1") << "http://[::1]:8080/php/feedback.php" << true;
    QTest::newRow("plain http to localhost") << "http://localhost/php/feedback.php" << true;
    // What stands before the @ is a user name. The host is quorvel.example, so plain http is
    // refused.
    QTest::newRow("user part that looks local") << "http://127.0.0.1@quorvel.example/" << false;
    // Being on this machine isn't enough: the scheme has to be http or https.
    QTest::newRow("ftp") << "ftp://127.0.0.1/php/feedback.php" << false;
    QTest::newRow("no host") << "https:///php/feedback.php" << false;
}

void TestPostForm::onlyHttpsLeavesTheMachine()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(IsPostAllowed(url), allowed);
}

void TestPostForm::plainHttpElsewhereIsRefusedWithoutConnecting()
{
    // .invalid never resolves: a refusal that names https proves no connection was tried.
    const auto error = FailureOf([] { PostForm("http://quorvel.invalid/php/feedback.php", { { "cmd", "x" } }, 3000); });
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::Tls);
    QCOMPARE(error->message(), "Refused to send to quorvel.invalid without https");
}

void TestPostForm::replyIsDecodedByItsCharset()
{
    FakeServer server;
    // The literal is split because a hex escape takes every hex digit that follows. Written in one
    // piece, the final "e" would become part of \xDF.
    FakeServer::Reply reply(200,
        "Gr\xFC\xDF"
        "e");
    // In this charset FC is ü and DF is ß. Read as UTF-8 the same bytes would be invalid, so the
    // text comes out right only if the header's charset is used.
    reply.contentType = "text/plain; charset=ISO-8859-1";
    server.setReply(FeedbackPath, reply);
    QCOMPARE(PostForm(server.baseUrl() + FeedbackPath, {}, 3000), QString::fromUtf8("Grüße"));
}

void TestPostForm::timeLimits_data()
{
    // With a time limit of 1.5 s: the connection and each wait for the reply within it, the whole exchange
    // within twice it. The message tells which limit ended an exchange.
    QTest::addColumn<int>("delayMs"); // before the headers
    QTest::addColumn<int>("trickleMs"); // before each of the 6 pieces of its 12 bytes
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("failure"); // empty: the reply arrives
    QTest::newRow("prompt") << 0 << 0 << false << QString();
    // In all this takes about 1000 + 6 × 150 = 1900 ms. That is over the limit of 1500, but no
    // single wait is, and the whole stays below 3000.
    QTest::newRow("slow but working, longer than the limit in all") << 1000 << 150 << false << QString();
    QTest::newRow("stalled") << 0 << 0 << true << "Read timed out after 1500 ms";
    // Each wait of 700 ms is within the limit, but six of them make 4200 ms. Only the limit on the
    // whole exchange, 3000 ms, can end this one.
    QTest::newRow("trickling past twice the limit")
        << 0 << 700 << false << "The server sent too slowly (no complete reply within 3 s)";
}

void TestPostForm::timeLimits()
{
    QFETCH(int, delayMs);
    QFETCH(int, trickleMs);
    QFETCH(bool, stall);
    QFETCH(QString, failure);
    FakeServer server;
    FakeServer::Reply reply(200, "OK, received");
    reply.contentType = "text/plain";
    reply.delayMs = delayMs;
    reply.trickleMs = trickleMs;
    reply.stall = stall;
    server.setReply(FeedbackPath, reply);
    QString body;
    // The failure texts in the table, 1500 ms and 3 s, follow from this limit and have to change
    // with it.
    const auto error = FailureOf([&] { body = PostForm(server.baseUrl() + FeedbackPath, {}, 1500); });
    if (failure.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        QCOMPARE(body, "OK, received");
        return;
    }
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::Timeout);
    QCOMPARE(error->message(), failure);
}

void TestPostForm::feedbackBodyBytes()
{
    // The sentence for the chosen verdict comes first, then a single CR, then the user's text with
    // its own line ends kept. In the body these are "%0D" and "%0D%0A".
    const QString feedback = FeedbackText(Verdict::Like, "I like it!", "I dislike it!", "Great & fast\r\n100%");
    // A blank is sent as "+", so a real plus has to become %2B, as in the address. Otherwise the
    // server would read it as a blank.
    QCOMPARE(HttpClient::formBody(FeedbackFields("QUORVEL - Pricelume", "2.4", feedback, "a+b@x.example")),
        "cmd=feedback&appname=QUORVEL+-+Pricelume&version=2.4&feedback=I+like+it%21%0DGreat+%26+fast%0D%0A100%25"
        "&email=a%2Bb%40x.example");
    // No address: no "email" field at all.
    QCOMPARE(HttpClient::formBody(FeedbackFields("QUORVEL - Pricelume", "2.4", "Hi", "")),
        "cmd=feedback&appname=QUORVEL+-+Pricelume&version=2.4&feedback=Hi");
}

void TestPostForm::makerPageUrl_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("url");
    QTest::newRow("https") << "https://quorvel.example"
                           << "https://quorvel.example/blog/";
    QTest::newRow("plain http becomes https") << "http://quorvel.example"
                                              << "https://quorvel.example/blog/";
    // The same exception as for posting: a server on this machine may be reached by plain http, so
    // its address isn't changed.
    QTest::newRow("plain http to this machine stays") << "http://127.0.0.1:8080"
                                                      << "http://127.0.0.1:8080/blog/";
    // The slash ending the site and the one starting the path become one.
    QTest::newRow("trailing slash") << "https://quorvel.example/"
                                    << "https://quorvel.example/blog/";
}

void TestPostForm::makerPageUrl()
{
    QFETCH(QString, site);
    QFETCH(QString, url);
    QCOMPARE(MakerPageUrl(site, "/blog/"), url);
}

QTEST_GUILESS_MAIN(TestPostForm)
#include "tst_postform.moc"
