/*
 * Runs the HTTP client against servers started inside the test, and its text functions on plain
 * byte arrays. Transfer tests give a server its reply, make one or two requests, and compare the
 * body returned, the HttpError thrown or the request as the server received it. They cover error
 * statuses, time-outs, cancelling from another thread, compressed bodies and form posts. The
 * remaining tests cover how a status line is worded and how bytes become text and lines. Each test
 * or table row has its own server, so none depends on another.
 */
#include "app/versioninfo.h"
#include "net/httpclient.h"
#include "support/fakeserver.h"
#include "support/rawserver.h"

#include <QElapsedTimer>
#include <QTest>

#include <future>
#include <optional>
#include <thread>

using Reply = FakeServer::Reply;

namespace {

// Returns the HttpError that a call throws, or nothing if it succeeds, so a test can check that
// there was an error before it looks inside. Exceptions of other types pass through and fail the
// test.
std::optional<HttpError> failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const HttpError &e) {
        return e;
    }
    return std::nullopt;
}

// Encodes text as UTF-16 in the given byte order, with the byte order mark in front. It works on
// QChar units, so a character outside the basic plane comes out as its two surrogates.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void failures_data();
    void failures();
    void slowButSteadyReplyIsNotCut();
    void plainGetSendsNoEncodingAndAUserAgent();
    void compressedReplies_data();
    void compressedReplies();
    void cancelStopsAStalledTransferPromptly();
    void compressedBodyFaults_data();
    void compressedBodyFaults();
    void statusLine_data();
    void statusLine();
    void postFormSendsFieldsInOrder();
    void postFormReportsErrorStatus();
    void decodeText_data();
    void decodeText();
    void decodeDeclared_data();
    void decodeDeclared();
    void decodeTextLines_data();
    void decodeTextLines();
};

// What goes wrong in a row of failures; the test body turns each value into a server reply, a
// different path or a closed port.
enum class Setup { Status500, UnknownPath, RateLimit, RateLimitWithWait, Refused, Stalled, SilentBeforeHeaders };

void TestHttpClient::failures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<HttpError::Kind>("kind");
    QTest::addColumn<QString>("message"); // %1 = the server's port
    // Stays 0 for failures that aren't an HTTP error status, even where the transfer stalls in the
    // body.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");

    QTest::newRow("500") << Setup::Status500 << HttpError::Kind::HttpStatus << "HTTP/1.1 500 Internal Server Error"
                         << 500 << QByteArray();
    QTest::newRow("404") << Setup::UnknownPath << HttpError::Kind::HttpStatus << "HTTP/1.1 404 Not Found" << 404
                         << QByteArray();
    QTest::newRow("429") << Setup::RateLimit << HttpError::Kind::HttpStatus << "HTTP/1.1 429 Too Many Requests" << 429
                         << QByteArray();
    QTest::newRow("429 with Retry-After") << Setup::RateLimitWithWait << HttpError::Kind::HttpStatus
                                          << "HTTP/1.1 429 Too Many Requests" << 429 << QByteArray("120");
    QTest::newRow("refused") << Setup::Refused << HttpError::Kind::Network
                             << "Could not connect to 127.0.0.1 port %1: Connection refused" << 0 << QByteArray();
    // A stall in the body and silence before the headers end at the same limit and give the same
    // message.
    QTest::newRow("stalled body") << Setup::Stalled << HttpError::Kind::Timeout << "Read timed out after 400 ms" << 0
                                  << QByteArray();
    QTest::newRow("no first byte") << Setup::SilentBeforeHeaders << HttpError::Kind::Timeout
                                   << "Read timed out after 400 ms" << 0 << QByteArray();
}

void TestHttpClient::failures()
{
    QFETCH(Setup, setup);
    QFETCH(HttpError::Kind, kind);
    QFETCH(QString, message);
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);

    // Held by pointer so that one case can shut the server down before the request is made.
    auto server = std::make_unique<FakeServer>();
    // Read before the server may go away, since the refused case still needs it for the URL and
    // the message.
    const int port = server->port();
    QString url = server->baseUrl() + "/api/v3/coins/list";
    Reply reply;
    reply.body = R"({"status":{"error_code":429}})";
    switch (setup) {
    case Setup::Status500:
        reply.status = 500;
        break;
    case Setup::UnknownPath:
        // No reply is registered for this path, so the server's own 404 answers.
        url = server->baseUrl() + "/nowhere";
        break;
    case Setup::RateLimit:
        reply.status = 429;
        break;
    case Setup::RateLimitWithWait:
        reply.status = 429;
        // The blanks around the value must be gone in the error: the row expects "120".
        reply.headers.insert("Retry-After", " 120 ");
        break;
    case Setup::Refused:
        server.reset();
        break; // the port was just closed
    case Setup::Stalled:
        reply.stall = true;
        break;
    case Setup::SilentBeforeHeaders:
        reply.delayMs = 60000;
        break;
    }
    // In the refused case there is no server left to take the reply.
    if (server)
        server->setReply("/api/v3/coins/list", reply);

    // The stalls outlast the client's default limits: the message names the limit that ended them.
    HttpOptions options;
    // Short, so that the two time-out rows end quickly, and part of the message they expect.
    options.readTimeoutMs = 400;
    const auto error = failureOf([&] { HttpClient::get(url, options); });
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    // Only the refused row has a place for the port; arg() on a text without a place marker would
    // print a warning.
    QCOMPARE(error->message(), message.contains("%1") ? message.arg(port) : message);
    QCOMPARE(error->httpStatus(), status);
    QCOMPARE(error->retryAfter(), retryAfter);
}

void TestHttpClient::slowButSteadyReplyIsNotCut()
{
    // The read time-out limits each wait for more data, not the whole transfer.
    FakeServer server;
    Reply reply;
    reply.body = QByteArray(800, 'x');
    // Each pause is well within the limit of 500 ms, but together they far exceed it.
    reply.trickleMs = 150;
    server.setReply("/slow", reply);
    HttpOptions options;
    options.readTimeoutMs = 500;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(HttpClient::get(server.baseUrl() + "/slow", options), reply.body);
    // Shows that the transfer did last more than twice the read limit; a reply that came at once
    // would prove nothing.
    QVERIFY(timer.elapsed() > 1000);
}

void TestHttpClient::plainGetSendsNoEncodingAndAUserAgent()
{
    FakeServer server;
    Reply reply;
    reply.body = R"([{"id":"bitcoin"}])";
    // The server could send gzip, but does so only to a client that accepts it. Getting the plain
    // body back therefore also shows that the client didn't ask.
    reply.encoding = Reply::Encoding::Gzip;
    server.setReply("/api/v3/coins/list", reply);

    QCOMPARE(HttpClient::get(server.baseUrl() + "/api/v3/coins/list?x=1"), reply.body);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].query, "x=1");
    QVERIFY(!requests[0].headers.contains("accept-encoding"));
    // The product and the version the program shows, from the one version of the build.
    const VersionStrings version = VersionStrings::current();
    QCOMPARE(requests[0].headers.value("user-agent"), version.productName + u'/' + version.versionText);
}

void TestHttpClient::compressedReplies_data()
{
    QTest::addColumn<Reply::Encoding>("encoding");
    QTest::newRow("gzip") << Reply::Encoding::Gzip;
    QTest::newRow("deflate") << Reply::Encoding::Deflate;
}

void TestHttpClient::compressedReplies()
{
    QFETCH(Reply::Encoding, encoding);
    FakeServer server;
    Reply reply;
    // Long and repetitive, so that compressing it shortens it by far more than half, as the size
    // check below needs.
    for (int i = 0; i < 2000; ++i)
        reply.body += "[1699999999000," + QByteArray::number(43000 + i) + ".125],";
    reply.encoding = encoding;
    server.setReply("/chart", reply);

    HttpOptions options;
    options.acceptCompressed = true;
    // The caller gets the decoded body and needn't know which coding was used.
    QCOMPARE(HttpClient::get(server.baseUrl() + "/chart", options), reply.body);
    const QString offered = server.requests().value(0).headers.value("accept-encoding");
    QVERIFY2(offered.contains("gzip") && offered.contains("deflate"), qPrintable(offered));

    // Not asked for, a compressed body is handed over as it came.
    reply.onlyIfAccepted = false;
    server.setReply("/chart", reply);
    const QByteArray raw = HttpClient::get(server.baseUrl() + "/chart");
    // The size shows that the body really was compressed, and the first bytes show the format: 1F
    // 8B opens a gzip stream, 78 a zlib stream.
    QVERIFY(raw.size() < reply.body.size() / 2);
    QVERIFY(raw.startsWith(encoding == Reply::Encoding::Gzip ? "\x1F\x8B" : "\x78"));
}

void TestHttpClient::cancelStopsAStalledTransferPromptly()
{
    FakeServer server;
    Reply reply;
    reply.body = QByteArray(4096, 'x');
    reply.stall = true;
    server.setReply("/stall", reply);

    // Set by this thread and read by the transfer's thread, hence atomic. It is declared before
    // the future, whose destructor waits for the transfer, so the flag outlives its reader.
    std::atomic<bool> cancel { false };
    HttpOptions options;
    // Each limit that could end the stall is raised to a minute, so that none can be mistaken for
    // the cancel.
    options.readTimeoutMs = 60000;
    options.totalTimeoutMs = 60000;
    options.lowSpeedTimeMs = 60000;
    options.cancel = &cancel;
    // The launch policy forces a thread of its own. A deferred call would start only at get(), and
    // there would be no transfer to cancel.
    auto result = std::async(
        std::launch::async, [&] { return failureOf([&] { HttpClient::get(server.baseUrl() + "/stall", options); }); });
    // Setting the flag too early would test a cancel before the connection or the headers. The two
    // waits make sure that the request has arrived and that its reply is standing still.
    QVERIFY(server.waitForRequests("/stall", 1, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(server.stalledReplies(), 1, 5000); // the transfer is in the stalled body
    cancel = true;
    // Every limit of its own is a minute away: only the cancel can have ended it, and the kind says so.
    QCOMPARE(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto error = result.get();
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::Cancelled);
    QCOMPARE(error->message(), QStringLiteral("Cancelled"));
}

// Each row is a Content-Encoding, the bytes sent under it and the outcome. The number passed to
// Deflated is zlib's window bits: 31 gives a gzip wrapper, 15 a zlib header and -15 bare deflate.
void TestHttpClient::compressedBodyFaults_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result"); // the decoded body, or "error: " and the message

    const QByteArray json = R"({"prices":[[1700000000000,43012.52]]})";
    const QByteArray gz = Deflated(json, 31);
    // Servers send both forms under the name deflate, so this row and the next must decode to the
    // same text.
    QTest::newRow("bare deflate without a zlib header")
        << QByteArray("deflate") << Deflated(json, -15) << QString::fromLatin1(json);
    QTest::newRow("zlib deflate") << QByteArray("deflate") << Deflated(json, 15) << QString::fromLatin1(json);
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << gz << QString::fromLatin1(json);
    QTest::newRow("bytes after the end are ignored") << QByteArray("gzip") << gz + "junk" << QString::fromLatin1(json);
    // A gzip stream ends with a checksum and a length of 4 bytes each. Here all of the text
    // arrives and only the length is missing, yet the reply must not count as complete.
    QTest::newRow("stream cut off") << QByteArray("gzip") << gz.left(gz.size() - 4) << "error: The reply was cut off";
    // The letter x is byte 78, a valid first byte of a zlib header, so the stream is unfinished
    // rather than damaged.
    QTest::newRow("one byte of deflate") << QByteArray("deflate") << QByteArray("x") << "error: The reply was cut off";
    // The first 10 bytes are the whole gzip header. The FF after it announces a block type that
    // deflate doesn't have, so decoding fails at once.
    QTest::newRow("damaged stream") << QByteArray("gzip") << gz.left(10) + QByteArray(20, '\xFF')
                                    << "error: The reply's compressed data is damaged";
    // 40 MB of one character shrink to a small fraction of that, so the limit has to be applied to
    // the decoded size while decoding, not to the bytes received.
    QTest::newRow("a bomb") << QByteArray("gzip") << Deflated(QByteArray(40 * 1024 * 1024, '0'), 31)
                            << "error: The reply is too large (more than 32 MB)";
    QTest::newRow("a coding not offered")
        << QByteArray("br") << json << "error: The reply came in an encoding that was not asked for (br)";
    // Gzip alone would be accepted, but a list of codings isn't unpacked layer by layer; the whole
    // value is refused and quoted.
    QTest::newRow("two codings") << QByteArray("gzip, gzip") << Deflated(gz, 31)
                                 << "error: The reply came in an encoding that was not asked for (gzip, gzip)";
    QTest::newRow("identity") << QByteArray("identity") << json << QString::fromLatin1(json);
}

void TestHttpClient::compressedBodyFaults()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    // Sends exactly the header and bytes of the row, even where they don't match each other.
    RawServer server([&](const QByteArray &) {
        return RawServer::reply("HTTP/1.1 200 OK", body, "application/json", { "Content-Encoding: " + encoding });
    });
    HttpOptions options;
    options.acceptCompressed = true;
    // Holds either the body or the error text, so one column can describe both outcomes.
    QString got;
    try {
        got = QString::fromLatin1(HttpClient::get(server.baseUrl() + "/chart", options));
    } catch (const HttpError &error) {
        got = "error: " + error.message();
    }
    QCOMPARE(got, result);
}

// Each row gives a status, the phrase the server sent and the line to show. The line begins with
// HTTP/1.1 whatever the connection used.
void TestHttpClient::statusLine_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("serverReason");
    QTest::addColumn<QString>("line");
    QTest::newRow("HTTP/2 gives no phrase") << 429 << QByteArray() << "HTTP/1.1 429 Too Many Requests";
    QTest::newRow("the standard phrase wins") << 404 << QByteArray("Nope") << "HTTP/1.1 404 Not Found";
    QTest::newRow("401") << 401 << QByteArray() << "HTTP/1.1 401 Unauthorized";
    QTest::newRow("302") << 302 << QByteArray() << "HTTP/1.1 302 Found";
    QTest::newRow("503") << 503 << QByteArray() << "HTTP/1.1 503 Service Unavailable";
    // A status without a standard phrase takes the server's own.
    QTest::newRow("unknown status, own phrase") << 520 << QByteArray("Web Server Returned an Unknown Error")
                                                << "HTTP/1.1 520 Web Server Returned an Unknown Error";
    QTest::newRow("unknown status, no phrase") << 599 << QByteArray() << "HTTP/1.1 599";
    // The phrase comes from outside and ends up in a message, so it stops at the first control
    // character: only "Odd" is left.
    QTest::newRow("control characters end the phrase") << 599 << QByteArray("Odd\x1B[2Jstuff") << "HTTP/1.1 599 Odd";
    // Of 500 characters 80 are kept.
    QTest::newRow("a long phrase is cut") << 599 << QByteArray(500, 'x') << "HTTP/1.1 599 " + QString(80, 'x');
}

void TestHttpClient::statusLine()
{
    QFETCH(int, status);
    QFETCH(QByteArray, serverReason);
    QFETCH(QString, line);
    QCOMPARE(HttpClient::statusLine(status, serverReason), line);
}

void TestHttpClient::postFormSendsFieldsInOrder()
{
    FakeServer server;
    Reply reply;
    reply.body = "<result>1</result>";
    reply.contentType = "text/html";
    server.setReply("/php/check2.php", reply);

    // A list of pairs and not a map, since the order of the fields is part of what is checked. The
    // values contain characters that have a meaning in form data: plus, ampersand, per cent and
    // equals.
    const QList<QPair<QString, QString>> fields = {
        { "version", "2.4" },
        { "appname", "QUORVEL - Pricelume" },
        { "os", "Debian GNU/Linux 12 (bookworm) 6.1" },
        { "mail", "a+b@x.example" },
        { "text", QString::fromUtf8("Grüße & 100% =") },
        { "empty", "" },
    };
    QByteArray contentType;
    // The last argument receives the reply's content type, which a caller needs to decode the body
    // by its declared charset.
    QCOMPARE(
        HttpClient::postForm(server.baseUrl() + "/php/check2.php", fields, 3000, nullptr, &contentType), reply.body);
    QCOMPARE(contentType, "text/html");

    const auto request = server.requests().value(0);
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    QCOMPARE(request.headers.value("connection"), "close");
    // A blank becomes a plus, so a real plus has to become %2B. Umlauts are escaped byte by byte
    // as UTF-8, ü as %C3%BC, and the empty field keeps its name and equals sign.
    QCOMPARE(request.body,
        "version=2.4&appname=QUORVEL+-+Pricelume&os=Debian+GNU%2FLinux+12+%28bookworm%29+6.1"
        "&mail=a%2Bb%40x.example&text=Gr%C3%BC%C3%9Fe+%26+100%25+%3D&empty=");
}

void TestHttpClient::postFormReportsErrorStatus()
{
    FakeServer server;
    Reply reply;
    reply.status = 503;
    server.setReply("/php/feedback.php", reply);
    // An error status is thrown and not returned as a body, just as with get; an empty list of
    // fields is allowed.
    const auto error = failureOf([&] { HttpClient::postForm(server.baseUrl() + "/php/feedback.php", {}, 3000); });
    QVERIFY(error);
    QCOMPARE(error->message(), "HTTP/1.1 503 Service Unavailable");
}

// No charset is given here, so the bytes alone decide: a byte order mark first, then valid UTF-8,
// and Windows-1252 for the rest.
void TestHttpClient::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The rocket lies outside the basic plane, so the UTF-16 rows also test surrogate pairs.
    const QString mixed = QString::fromUtf8("Bitcoin ₿ 43.012,50 € – Ça va 🚀");
    QTest::newRow("utf-8") << mixed.toUtf8() << mixed;
    QTest::newRow("utf-8 with bom") << "\xEF\xBB\xBF" + mixed.toUtf8() << mixed;
    QTest::newRow("utf-16 le") << utf16(mixed, true) << mixed;
    QTest::newRow("utf-16 be") << utf16(mixed, false) << mixed;
    QTest::newRow("windows-1252") << QByteArray("\x80 caf\xE9 \x93ok\x94 \x9F") << QString::fromUtf8("€ café “ok” Ÿ");
    // Windows-1252 assigns nothing to these five bytes; they become the control characters of the
    // same number instead of being lost.
    QTest::newRow("1252 undefined bytes")
        << QByteArray("a\x81\x8D\x8F\x90\x9D") << QString::fromUtf8("a\u0081\u008D\u008F\u0090\u009D");
    // One broken byte at the end makes the text invalid as UTF-8, so all of it is read as
    // Windows-1252, where C3 is Ã.
    QTest::newRow("utf-8 cut off at the end") << QByteArray("abc\xC3") << QString::fromUtf8("abcÃ");
    // The mark has settled the encoding, so the same broken byte now becomes a replacement
    // character and doesn't switch to Windows-1252.
    QTest::newRow("broken utf-8 after bom") << QByteArray("\xEF\xBB\xBFok\xC3") << QString::fromUtf8("ok\uFFFD");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestHttpClient::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(HttpClient::decodeText(bytes), text);
}

void TestHttpClient::decodeDeclared_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("Gr\xC3\xBC\xC3\x9F") << QByteArray("text/html; charset=UTF-8")
                           << QString::fromUtf8("Grüß");
    // The declared charset wins even where the bytes would be valid UTF-8: C3 BC is read as two
    // characters. The name may stand in quotes, with no blank before the parameter.
    QTest::newRow("latin-1 label on utf-8 bytes")
        << QByteArray("\xC3\xBC") << QByteArray("text/plain;charset=\"iso-8859-1\"") << QString::fromUtf8("Ã¼");
    QTest::newRow("windows-1252") << QByteArray("\x80") << QByteArray("text/html; charset=windows-1252")
                                  << QString::fromUtf8("€");
    // The name utf-16 leaves the byte order open; the mark in the bytes decides it.
    QTest::newRow("utf-16 with bom") << utf16("OK", true) << QByteArray("text/plain; charset=utf-16") << "OK";
    // Without a charset the bytes decide: E9 followed by t isn't valid UTF-8, so Windows-1252
    // applies.
    QTest::newRow("no charset") << QByteArray("\xE9t\xE9") << QByteArray("text/html") << QString::fromUtf8("été");
}

void TestHttpClient::decodeDeclared()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    QCOMPARE(HttpClient::decodeDeclared(bytes, contentType), text);
}

// Whatever line breaks come in, CR LF goes out, and the last line gets a break if it had none.
void TestHttpClient::decodeTextLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("lf") << QByteArray("a\nb\n") << "a\r\nb\r\n";
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << "a\r\nb\r\n";
    QTest::newRow("cr") << QByteArray("a\rb") << "a\r\nb\r\n";
    QTest::newRow("no final break") << QByteArray("{\"prices\":[]}") << "{\"prices\":[]}\r\n";
    // Three different breaks in a row stay three: CR LF counts as one, so no blank line is added
    // or lost.
    QTest::newRow("blank lines kept") << QByteArray("a\n\n\r\nb") << "a\r\n\r\n\r\nb\r\n";
    QTest::newRow("only a break") << QByteArray("\n") << "\r\n";
    // Once the mark is removed there is no text, and so no line to end; the result is empty and
    // not a single break.
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestHttpClient::decodeTextLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(HttpClient::decodeTextLines(bytes), text);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
