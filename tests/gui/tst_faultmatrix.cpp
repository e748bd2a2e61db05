// Every download of the program against a bad network or a bad server: the chart fetch as the window
// runs it, the coin list download as the picker runs it, and the form post. Each must end with the right
// message, the one of the limit that ends it, without a crash, and leave the settings as they were.

#include "appfixture.h"
#include "catalogue/coincatalogue.h"
#include "catalogue/coinlistdownload.h"
#include "chart/refreshstate.h"
#include "net/httpclient.h"
#include "support/rawserver.h"
#include "support/tlsserver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Refused, UnknownHost, NeverAccepted and SelfSignedTls are set up in faults() itself; the other
// values are played by scriptFor(). A new value needs a row in faults_data() as well, or it is
// never run.
enum class Fault {
    Refused,
    UnknownHost,
    NeverAccepted,
    Silent,
    StalledBody,
    Trickle,
    SteadyButEndless,
    RateLimit,
    RateLimitOverHttp2,
    NegativeRetryAfter,
    MarkupReason,
    HeadersCutOff,
    TrickledHeader,
    RangeTooLong,
    ServerError,
    HtmlWithOk,
    ShorterThanDeclared,
    TruncatedGzip,
    InvalidUtf8,
    FiftyMegabytes,
    SelfSignedTls,
    RedirectToPlainHttp,
};
enum class Caller { Chart, Catalogue, Form };

// The limits of this test, shorter than the program's so that the table runs in seconds; the mechanism is
// the same.
HttpOptions TestGetOptions()
{
    // The read limit (1000 ms) has to stay below the low-speed window (1500 ms): a silent server
    // is then reported as a read time-out, and only one that keeps sending a little meets the
    // speed rule. The patterns in faults_data() spell these values out, so they change together.
    HttpOptions options;
    options.connectTimeoutMs = 1000;
    options.readTimeoutMs = 1000;
    options.totalTimeoutMs = 6000;
    options.lowSpeedBytesPerSecond = 512;
    options.lowSpeedTimeMs = 1500;
    return options;
}
// Appears in the form column of faults_data() as "3000 ms", and doubled as the 6 s for the whole
// reply.
constexpr int FormTimeoutMs = 3000;

// Has to start with its opening brace, because the InvalidUtf8 script inserts another member at
// index 1.
const QByteArray ChartBody = R"({"prices":[[1700000000000,43012.52],[1700003600000,43100.1]],)"
                             R"("market_caps":[[1700000000000,8.4e11],[1700003600000,8.5e11]]})";
// The name's capital B matters: the InvalidUtf8 script replaces "Bitcoin" case-sensitively, which
// leaves the id "bitcoin" alone.
const QByteArray CoinsBody = R"([{"id":"bitcoin","symbol":"btc","name":"Bitcoin"}])";
const QByteArray FormBody = "<result>1</result>";

// Looks for the path anywhere in the text, so it takes a whole request head from scriptFor() as
// well as the bare path that faults() passes for the TLS server. Whatever is neither chart nor
// coin list gets the form's reply.
QByteArray bodyFor(const QByteArray &requestHead)
{
    if (requestHead.contains("/market_chart"))
        return ChartBody;
    if (requestHead.contains("/coins/list"))
        return CoinsBody;
    return FormBody;
}

// Called with the head of a request, so one fault can answer each caller with a body of its own
// kind. A script is a list of steps, each a delay in milliseconds and the bytes to send after it,
// and a flag that keeps the connection open after the last step.
RawServer::Script scriptFor(Fault fault, const QByteArray &head, const QString &redirectTarget)
{
    using Script = RawServer::Script;
    const QByteArray body = bodyFor(head);
    switch (fault) {
    case Fault::Silent:
        // No steps and the connection held open: the client is connected but never gets a byte, so
        // its read limit has to end the wait.
        return Script { {}, true };
    case Fault::StalledBody: {
        Script s = RawServer::reply("HTTP/1.1 200 OK", body);
        // The head still declares the full length. For the form body of 18 bytes, 9 are chopped
        // and "<result>1" goes out. Holding the connection open makes this a stall; without that
        // it would be the cut-off reply of ShorterThanDeclared.
        s.steps[0].bytes.chop(body.size() / 2);
        s.holdOpen = true;
        return s;
    }
    case Fault::Trickle:
        // One byte each 100 ms is 10 bytes a second: often enough for the read limit, far below
        // the floor of 512. The 1000 leading blanks, which JSON allows, stretch the reply to over
        // 100 s, so it can't complete before a limit ends it.
        return RawServer::trickle(QByteArray(1000, ' ') + body, 1, 100);
    case Fault::SteadyButEndless:
        // 2048 bytes each 100 ms is about 20 KB a second, well above the speed floor. The 409,600
        // blanks make 200 such pieces, or 20 s, so only the 6 s limit for the whole reply can end
        // it.
        return RawServer::trickle(QByteArray(400 * 1024, ' ') + body, 2048, 100);
    case Fault::RateLimit:
        return RawServer::reply("HTTP/1.1 429 Too Many Requests",
            R"({"status":{"error_code":429,"error_message":"You've exceeded the Rate Limit."}})");
    case Fault::RateLimitOverHttp2:
        // A status line without a reason phrase. The table still expects "HTTP/1.1 429 Too Many
        // Requests", so the message can't be a plain copy of this line.
        return RawServer::reply("HTTP/2 429", "{}");
    case Fault::NegativeRetryAfter:
        // A wait that can't be honoured has to count as none given: the chart row expects the same
        // 1:00 as for a 429 without the header.
        return RawServer::reply("HTTP/1.1 429 Too Many Requests", "{}", "application/json", { "Retry-After: -5" });
    case Fault::MarkupReason:
        // The reason phrase reaches the message unchanged, so this row is the one that puts a tag
        // into the status line and exercises the markup check in runChart().
        return RawServer::reply("HTTP/1.1 599 <img src=/some/file>", "{}");
    case Fault::HeadersCutOff:
        // Ends in the middle of a header name and then closes, so the client never sees the blank
        // line that ends the headers.
        return { { { 0, "HTTP/1.1 200 OK\r\nContent-Ty" } }, false };
    case Fault::TrickledHeader: {
        // Every byte comes well within the read time-out, but a header line never ends.
        Script s { { { 0, "HTTP/1.1 200 OK\r\nX-Slow: " } }, false };
        // 30 steps of 400 ms last 12 s, twice the 6 s limit, so the script doesn't run out before
        // the client gives up.
        for (int i = 0; i < 30; ++i)
            s.steps.append({ 400, "a" });
        return s;
    }
    case Fault::RangeTooLong:
        return RawServer::reply("HTTP/1.1 401 Unauthorized",
            R"({"error":{"status":{"error_code":10012,"error_message":"Your request exceeds the allowed time range."}}})");
    case Fault::ServerError:
        return RawServer::reply("HTTP/1.1 500 Internal Server Error", "oops", "text/plain");
    case Fault::HtmlWithOk:
        return RawServer::reply("HTTP/1.1 200 OK",
            "<!DOCTYPE html><html><body><h1>Checking your browser...</h1></body></html>", "text/html");
    case Fault::ShorterThanDeclared: {
        Script s = RawServer::reply("HTTP/1.1 200 OK", body);
        // The same cut as in StalledBody, but the connection isn't held open: the client sees it
        // end before the declared length and needs no time-out.
        s.steps[0].bytes.chop(body.size() / 2);
        return s;
    }
    case Fault::TruncatedGzip: {
        // Compressed when asked for; the stream is cut in the middle, and the length says that's all.
        if (!head.toLower().contains("accept-encoding: gzip")) {
            // Without a Content-Length the closing connection marks the end, so the client takes
            // the half for a whole reply. For the form that is "<result>1", 9 of 18 bytes, just
            // what its row expects.
            const QByteArray half = body.left(body.size() / 2);
            return { { { 0, RawServer::head("HTTP/1.1 200 OK", { "Connection: close" }) + half } }, false };
        }
        const QByteArray packed = Deflated(body, 31);
        return RawServer::reply(
            "HTTP/1.1 200 OK", packed.left(packed.size() / 2), "application/json", { "Content-Encoding: gzip" });
    }
    case Fault::InvalidUtf8: {
        // Latin-1 bytes where UTF-8 belongs: read by the Windows-1252 fallback.
        QByteArray latin = body;
        // The byte E9 is é in both Latin-1 and Windows-1252, but 80 is € only in Windows-1252, so
        // the coin name "Bitcöin €" tells the two apart. The character after each \x escape must
        // not be a hex digit, or C++ would take it into the escape.
        if (head.contains("/market_chart"))
            latin.insert(1, "\"note\":\"caf\xE9\",");
        else if (head.contains("/coins/list"))
            latin.replace("\"Bitcoin\"", "\"Bitc\xF6in \x80\"");
        else
            latin = "<result>caf\xE9</result>";
        // Only the form's path contains /php/. Its reply is declared as text/html because
        // runForm() decodes the body by the declared type.
        return RawServer::reply("HTTP/1.1 200 OK", latin, head.contains("/php/") ? "text/html" : "application/json");
    }
    case Fault::FiftyMegabytes: {
        // Made once and sent after its head, so that the server answers at once even under the sanitizers.
        static const QByteArray big(50 * 1024 * 1024, ' ');
        // Hides the parameter of the same name, which this case doesn't need. The head is a step
        // of its own, so the big array isn't copied to put the two together.
        const QByteArray head = RawServer::head("HTTP/1.1 200 OK",
            { "Content-Type: application/json", "Content-Length: " + QByteArray::number(big.size()) });
        return { { { 0, head }, { 0, big } }, false };
    }
    case Fault::RedirectToPlainHttp:
        // redirectTarget is the address of the second server in faults(), which checks afterwards
        // that nobody connected to it.
        return RawServer::reply(
            "HTTP/1.1 302 Found", {}, "text/plain", { "Location: " + redirectTarget.toUtf8() + "/elsewhere" });
    // These end before a scripted server would be asked. They are listed instead of covered by a
    // default, so that a compiler that checks enum switches can point out a new Fault without a
    // script.
    case Fault::Refused:
    case Fault::UnknownHost:
    case Fault::NeverAccepted:
    case Fault::SelfSignedTls:
        break;
    }
    return RawServer::reply("HTTP/1.1 200 OK", body);
}

// Binding to port 0 lets the system choose a free port, and getsockname() reads which one. The
// socket never listens and is closed again, so a connection to that port on the loopback address
// is refused.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

// QFETCH and addColumn carry both enums in a QVariant, which needs them declared as metatypes,
// outside any namespace and before their first use there.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Caller)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void faults_data();
    void faults();

private:
    // Each of the three returns the outcome as text for faults() to match. When a run itself goes
    // wrong it returns a text in angle brackets, such as "<still fetching>"; no expected pattern
    // starts that way, so the row fails and prints it.
    QString runChart(const QString &base, bool expectBox);
    QString runCatalogue(const QString &base);
    QString runForm(const QString &base);
};

// Turns each Row into three test rows, one for each caller: 22 faults make 66 rows.
void TestFaultMatrix::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QString>("expected"); // a pattern for the whole outcome; a limit's message names it

    // chart / catalogue / form: the outcome each caller must reach.
    struct Row
    {
        const char *name;
        Fault fault;
        const char *chart, *catalogue, *form;
    };
    // The expected texts are regular expressions, so dots, brackets and the bar that are meant
    // literally are escaped. The port differs from run to run, hence \d+.
    const char *refused = "Could not connect to 127\\.0\\.0\\.1 port \\d+: Connection refused";
    // The top-level domain "invalid" is reserved and has no hosts. A slow resolver may run into
    // the connect limit before it says so, so both messages are accepted.
    const char *unknown = "(Could not resolve host: nohost\\.invalid|Resolving timed out.*)";
    // A form post waits up to its 3 s limit for the connection and for each part of the reply, and 6 s in all.
    const char *formRead = "Read timed out after 3000 ms";
    const char *formDeadline = "The server sent too slowly \\(no complete reply within 6 s\\)";
    // The status line's tooltip counts down CoinGecko's wait (60 s when it gave none that can be); the
    // window's clock stands still.
    const char *rateLimitedChart = "HTTP/1\\.1 429 Too Many Requests \\| CoinGecko asked to wait: the next automatic "
                                   "refresh in 1:00\\.";
    const QList<Row> rows = {
        { "refused", Fault::Refused, refused, refused, refused },
        { "unresolvable host", Fault::UnknownHost, unknown, unknown, unknown },
        { "connect never accepted", Fault::NeverAccepted,
            "Could not connect to 127\\.0\\.0\\.1 port \\d+: timed out after 1000 ms",
            "Could not connect to 127\\.0\\.0\\.1 port \\d+: timed out after 1000 ms",
            "Could not connect to 127\\.0\\.0\\.1 port \\d+: timed out after 3000 ms" },
        { "accepted and silent", Fault::Silent, "Read timed out after 1000 ms", "Read timed out after 1000 ms",
            formRead },
        { "headers then a stalled body", Fault::StalledBody, "Read timed out after 1000 ms",
            "Read timed out after 1000 ms", formRead },
        { "trickle", Fault::Trickle, "The server sent too slowly \\(less than 512 bytes a second for 1\\.5 s\\)",
            "The server sent too slowly \\(less than 512 bytes a second for 1\\.5 s\\)", formDeadline },
        { "steady but endless", Fault::SteadyButEndless,
            "The server sent too slowly \\(no complete reply within 6 s\\)",
            "The server sent too slowly \\(no complete reply within 6 s\\)", formDeadline },
        { "429", Fault::RateLimit, rateLimitedChart, "HTTP/1\\.1 429 Too Many Requests",
            "HTTP/1\\.1 429 Too Many Requests" },
        { "429 in HTTP/2 form", Fault::RateLimitOverHttp2, rateLimitedChart, "HTTP/1\\.1 429 Too Many Requests",
            "HTTP/1\\.1 429 Too Many Requests" },
        { "429 asking for a negative wait", Fault::NegativeRetryAfter, rateLimitedChart,
            "HTTP/1\\.1 429 Too Many Requests", "HTTP/1\\.1 429 Too Many Requests" },
        { "reason phrase with markup", Fault::MarkupReason, "HTTP/1\\.1 599 <img src=/some/file>",
            "HTTP/1\\.1 599 <img src=/some/file>", "HTTP/1\\.1 599 <img src=/some/file>" },
        { "headers cut off", Fault::HeadersCutOff, "The reply was cut off", "The reply was cut off",
            "The reply was cut off" },
        { "a header trickled", Fault::TrickledHeader,
            "The server sent too slowly \\(less than 512 bytes a second for 1\\.5 s\\)",
            "The server sent too slowly \\(less than 512 bytes a second for 1\\.5 s\\)", formDeadline },
        { "401 with the 10012 range body", Fault::RangeTooLong, "HTTP/1\\.1 401 Unauthorized",
            "HTTP/1\\.1 401 Unauthorized", "HTTP/1\\.1 401 Unauthorized" },
        { "500", Fault::ServerError, "HTTP/1\\.1 500 Internal Server Error", "HTTP/1\\.1 500 Internal Server Error",
            "HTTP/1\\.1 500 Internal Server Error" },
        { "HTML with 200", Fault::HtmlWithOk, "ERROR box: <!DOCTYPE html><html><body><h1>Checking your browser.*",
            "Invalid JSON: .+", "reply: <!DOCTYPE html>.*" },
        { "shorter than its length", Fault::ShorterThanDeclared, "The reply was cut off", "The reply was cut off",
            "The reply was cut off" },
        { "truncated gzip", Fault::TruncatedGzip, "The reply was cut off", "Invalid JSON: .+", "reply: <result>1" },
        { "invalid UTF-8", Fault::InvalidUtf8, "Last updated: .+", "1 coins: Bitcöin €", "reply: <result>café</result>" },
        { "50 MB body", Fault::FiftyMegabytes, "The reply is too large \\(more than 32 MB\\)",
            "The reply is too large \\(more than 32 MB\\)", "The reply is too large \\(more than 32 MB\\)" },
        { "self-signed TLS", Fault::SelfSignedTls, "SSL certificate problem: .*certificate.*",
            "SSL certificate problem: .*certificate.*", "SSL certificate problem: .*certificate.*" },
        { "redirect to plain http", Fault::RedirectToPlainHttp, "HTTP/1\\.1 302 Found", "HTTP/1\\.1 302 Found",
            "HTTP/1\\.1 302 Found" },
    };
    for (const Row &row : rows) {
        // Judges the pattern, not a real outcome: whatever doesn't start like a box, a success, a
        // form reply or a JSON error is a transport error, which the chart and the catalogue show
        // after "Connection Error! ". "The reply was cut off" gets that prefix, "Invalid JSON: .+"
        // doesn't. A new kind of success text has to be added here.
        const auto isError = [](const QString &outcome) {
            return !outcome.startsWith(QLatin1String("ERROR box")) && !outcome.startsWith(QLatin1String("Last updated"))
                && !outcome.startsWith(QLatin1String("reply: ")) && !outcome.contains(QLatin1String(" coins: "))
                && !outcome.startsWith(QLatin1String("Invalid JSON"));
        };
        const QString chart = QString::fromUtf8(row.chart);
        QTest::addRow("%s, chart", row.name)
            << row.fault << Caller::Chart << (isError(chart) ? "Connection Error! " + chart : chart);
        const QString catalogue = QString::fromUtf8(row.catalogue);
        QTest::addRow("%s, catalogue", row.name)
            << row.fault << Caller::Catalogue << (isError(catalogue) ? "Connection Error! " + catalogue : catalogue);
        // No prefix here: runForm() returns the error's message as it is.
        QTest::addRow("%s, form post", row.name)
            << row.fault << Caller::Form << QString::fromUtf8(row.form);
    }
}

void TestFaultMatrix::faults()
{
    QFETCH(Fault, fault);
    QFETCH(Caller, caller);
    QFETCH(QString, expected);

    std::unique_ptr<RawServer> target; // where a redirect points; must never be asked
    std::unique_ptr<RawServer> raw;
    std::unique_ptr<TlsServer> tls;
    QString base;
    switch (fault) {
    case Fault::Refused:
        base = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        break;
    case Fault::UnknownHost:
        base = QStringLiteral("http://nohost.invalid");
        break;
    case Fault::NeverAccepted:
        raw = RawServer::neverAccepting();
        base = raw->baseUrl();
        break;
    case Fault::SelfSignedTls:
        // The form gets the coin list body too. That doesn't matter, since the handshake has to
        // fail before a request is sent, which the check of tls->requests() confirms.
        tls = std::make_unique<TlsServer>(bodyFor(caller == Caller::Chart ? "/market_chart" : "/coins/list"));
        base = tls->baseUrl();
        break;
    // The target is started for each scripted fault, not only for the redirect, so the check that
    // it had no connections covers all of these rows.
    default:
        target
            = std::make_unique<RawServer>([](const QByteArray &) { return RawServer::reply("HTTP/1.1 200 OK", "{}"); });
        raw = std::make_unique<RawServer>(
            [fault, url = target->baseUrl()](const QByteArray &head) { return scriptFor(fault, head, url); });
        base = raw->baseUrl();
        break;
    }

    QString outcome;
    switch (caller) {
    case Caller::Chart:
        // The chart run has to know beforehand whether a box will come, because the answer to it
        // is queued before the click.
        outcome = runChart(base, expected.startsWith(QLatin1String("ERROR box")));
        break;
    case Caller::Catalogue:
        outcome = runCatalogue(base);
        break;
    case Caller::Form:
        outcome = runForm(base);
        break;
    }
    // A failed check inside a helper returns only from that helper, so the failure has to be asked
    // for here.
    if (QTest::currentTestFailed())
        return;

    // Anchored, so that extra text before or after the message fails too. The dot also matches
    // line breaks, which a page or a tooltip may contain.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(expected), QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(outcome).hasMatch(), qPrintable(outcome));
    if (target)
        QCOMPARE(target->connections(), 0);
    if (tls)
        QCOMPARE(tls->requests(), 0);
}

QString TestFaultMatrix::runChart(const QString &base, bool expectBox)
{
    AppFixture f;
    f.setUp();
    // Runs tearDown() on each of the early returns below. It is declared before the form, so the
    // window is destroyed first and the fixture cleaned up after it.
    const struct TearDown
    {
        AppFixture &f;
        ~TearDown() { f.tearDown(); }
    } tearDown { f };
    f.pointAt(base);
    f.clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    // Written as the program writes it, so that the refresh's own write of Days changes no byte.
    const QByteArray settings = "\xEF\xBB\xBF[Settings]\r\nDays=365\r\nTheme=Light\r\nPoints=OFF\r\n\r\n";
    QFile file(f.folder + QStringLiteral("settings.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("<no settings.ini>");
    file.write(settings);
    file.close();

    const std::unique_ptr<TAppForm> form = f.makeForm(false, LocaleFormats::enUS(), TestGetOptions());
    // Drops boxes recorded so far, so that those read at the end come from the refresh.
    Dialogs::takeShown();
    if (expectBox)
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);

    ui(form).ButtonRefresh->click();
    // Runs the event loop while the fetch goes on. Both conditions are needed: no fetch left, and
    // the window ready for the next one. The 30 s are well above the 6 s limit, so running into
    // them means a hang.
    if (!QTest::qWaitFor([&] { return form->runningFetches() == 0 && ui(form).ButtonRefresh->isEnabled(); }, 30000))
        return QStringLiteral("<still fetching>");

    QFile after(f.folder + QStringLiteral("settings.ini"));
    if (!after.open(QIODevice::ReadOnly) || after.readAll() != settings)
        return QStringLiteral("<settings changed>");
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    // A box takes precedence over the status line, which isn't looked at then.
    if (!shown.isEmpty())
        return QStringLiteral("ERROR box: ") + shown.first().text;
    // The status line shows what came as it came, never as markup.
    const QLabel *status = ui(form).Label5;
    // A label left to detect its own format would draw a reason phrase such as <img
    // src=/some/file> as markup. Plain text format passes whatever the text holds.
    if (status->textFormat() != Qt::PlainText && Qt::mightBeRichText(status->text()))
        return QStringLiteral("<shown as markup> ") + status->text();
    // The tooltip's last line says which zone the status line's times are in; the outcome is what it adds.
    QString tip = status->toolTip();
    const QString zoneNote = LocalTimeNote(QDateTime::currentDateTimeUtc());
    if (!tip.endsWith(zoneNote) && !tip.endsWith(zoneNote + QStringLiteral("</p>")))
        return QStringLiteral("<no zone note> ") + tip;
    tip.remove(zoneNote);
    if (tip.endsWith(u'\n'))
        tip.chop(1);
    // With nothing but the zone note in the tooltip, the outcome is the status text alone. For a
    // 429 the wait is left over and follows after " | ", the bar that rateLimitedChart expects.
    return status->text() + (tip.isEmpty() ? QString() : QStringLiteral(" | ") + tip);
}

QString TestFaultMatrix::runCatalogue(const QString &base)
{
    // As the picker does: download on a worker, then keep the reply and read it.
    std::optional<CoinListDownload::Result> result;
    // Declared after result and before download, so they go in reverse: the download first, then
    // its context, and last the variable its callback writes to.
    QObject context;
    const CoinListDownload download(
        &context, base + QStringLiteral("/api/v3/coins/list"), [&](const CoinListDownload::Result &r) { result = r; },
        TestGetOptions());
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        return QStringLiteral("<still downloading>");
    if (result->error)
        return QStringLiteral("Connection Error! ") + *result->error;
    CoinCatalogue catalogue;
    try {
        // A body that isn't a coin list ends in a CoinListError, whose message is the outcome;
        // this is where the "Invalid JSON" rows come from.
        catalogue.setCoinListReply(result->body);
        catalogue.DataYenile({});
    } catch (const CoinListError &error) {
        return error.message();
    }
    const QList<TMyRecord> &records = catalogue.MyRecords();
    // The name goes in last, so a percent sign and digit in it can't be taken for a place marker.
    return QStringLiteral("%1 coins: %2")
        .arg(records.size())
        .arg(records.isEmpty() ? QString() : catalogue.text(records.first().FColumn2));
}

// Posts and waits in the calling thread, so no event loop is needed. The reply's content type
// comes back through the last argument and decides how the bytes are decoded. Only the first 60
// characters are kept, enough to recognise a page.
QString TestFaultMatrix::runForm(const QString &base)
{
    QByteArray contentType;
    try {
        const QByteArray body = HttpClient::postForm(base + QStringLiteral("/php/check2.php"),
            { { QStringLiteral("version"), QStringLiteral("2.4") } }, FormTimeoutMs, nullptr, &contentType);
        return QStringLiteral("reply: ") + HttpClient::decodeDeclared(body, contentType).left(60);
    } catch (const HttpError &error) {
        return error.message();
    }
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
