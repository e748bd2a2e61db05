#include "httpclient.h"
#include "curlapi.h"
#include "inflater.h"
#include "versioninfo_config.h"

#include <QList>
#include <QPair>
#include <QUrl>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

HttpError::HttpError(Kind kind, const QString &message, int httpStatus)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message)
    , m_status(httpStatus)
{ }

namespace {

using Clock = std::chrono::steady_clock;

// How often the transfer loop looks at the cancel flag and the time limits.
constexpr int PollMs = 25;
// "Pricelume/2.4": the product and the version the program shows, from the build's project version.
constexpr const char *UserAgent = PRICELUME_PRODUCT_NAME "/" PRICELUME_VERSION_TEXT;

// libcurl, loaded on the first request; a request without it fails as a network error that says why.
const CurlApi &Curl()
{
    const char *error = nullptr;
    const CurlApi *api = LoadCurl(&error);
    if (!api)
        throw HttpError(HttpError::Kind::Network, QString::fromLocal8Bit(error));
    return *api;
}

struct EasyDeleter
{
    void operator()(CURL *h) const { Curl().easy_cleanup(h); }
};
struct MultiDeleter
{
    void operator()(CURLM *h) const { Curl().multi_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const { Curl().slist_free_all(l); }
};

QString cutOffMessage()
{
    return QStringLiteral("The reply was cut off");
}

QString tooLargeMessage(qint64 maxBytes)
{
    return QStringLiteral("The reply is too large (more than %1 MB)").arg(maxBytes / (1024 * 1024));
}

QString inflateMessage(Inflater::Problem problem, qint64 maxBytes)
{
    switch (problem) {
    case Inflater::Problem::OutOfMemory:
        return QStringLiteral("Out of memory");
    case Inflater::Problem::TooLarge:
        return tooLargeMessage(maxBytes);
    case Inflater::Problem::Damaged:
    case Inflater::Problem::None:
        break;
    }
    return QStringLiteral("The reply's compressed data is damaged");
}

/// Seconds for a message: "30 s", "1.5 s".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4) + QStringLiteral(" s");
}

struct Transfer
{
    bool acceptCompressed = false;
    qint64 maxBodyBytes = 0;

    QByteArray body;
    // The reply being received: its status, reason phrase and content coding. A "100 Continue" comes
    // first and is replaced.
    int status = 0;
    QByteArray reason;
    QByteArray contentEncoding;
    QByteArray retryAfter;
    bool statusRefused = false; ///< a final status that is no success: the transfer was stopped there
    bool headersEnded = false; ///< the blank line after a final status's headers came: a reply, not a cut
    std::optional<HttpError> failure; ///< why a callback stopped the transfer
    std::unique_ptr<Inflater> inflater;
    bool bodyStarted = false;

    bool connected = false;
    Clock::time_point lastData;
    qint64 received = 0; ///< bytes of headers and body as they came
    std::vector<curl_socket_t> sockets; ///< the sockets curl opened and has not closed yet
    quint64 socketBytes = 0; ///< bytes those sockets had received when last looked at
};

int onSocketOpened(void *user, curl_socket_t socket, curlsocktype)
{
    static_cast<Transfer *>(user)->sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
}

int onSocketClosing(void *user, curl_socket_t socket)
{
    std::erase(static_cast<Transfer *>(user)->sockets, socket);
    return ::close(socket);
}

/// Moves lastData when the connection's sockets received bytes since the last look: curl hands over
/// headers only line by line, so a header that arrives slowly shows nowhere else.
void noticeSocketData(Transfer &t, Clock::time_point now)
{
    quint64 bytes = 0;
    for (const curl_socket_t socket : t.sockets) {
        tcp_info info {};
        socklen_t length = sizeof info;
        if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
            && length >= socklen_t(offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received))
            bytes += info.tcpi_bytes_received;
    }
    if (bytes != t.socketBytes) {
        t.socketBytes = bytes;
        t.lastData = now;
    }
}

void parseStatusLine(Transfer &t, const QByteArray &line)
{
    // "HTTP/1.1 404 Not Found", "HTTP/2 429"
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return;
    const QByteArray rest = line.mid(space + 1);
    const qsizetype next = rest.indexOf(' ');
    t.status = (next < 0 ? rest : rest.left(next)).toInt();
    t.reason = next < 0 ? QByteArray() : rest.mid(next + 1).trimmed();
    t.contentEncoding.clear();
    t.retryAfter.clear();
    t.headersEnded = false;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    t->received += qint64(n);
    t->lastData = Clock::now();
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        parseStatusLine(*t, line);
    } else if (line.isEmpty()) {
        t->headersEnded = t->status >= 200;
        // The end of a header block. A final status that is no success ends the exchange here: its body
        // is never shown, and a server that would trickle it must not hold us up.
        if (t->status > 299) {
            t->statusRefused = true;
            return 0;
        }
    } else if (line.size() > 17 && line.left(17).toLower() == "content-encoding:") {
        const QByteArray value = line.mid(17).trimmed().toLower();
        t->contentEncoding += (t->contentEncoding.isEmpty() ? "" : ",") + value;
    } else if (line.size() > 12 && line.left(12).toLower() == "retry-after:") {
        t->retryAfter = line.mid(12).trimmed().left(200);
    }
    return n;
}

/// The coding of the body when we offered compression: nullopt for none, else the decoder, or an error
/// for a coding we didn't offer.
std::optional<QString> startDecoding(Transfer &t)
{
    if (!t.acceptCompressed)
        return std::nullopt;
    QList<QByteArray> codings;
    for (const QByteArray &item : t.contentEncoding.split(',')) {
        const QByteArray coding = item.trimmed();
        if (!coding.isEmpty() && coding != "identity")
            codings.append(coding);
    }
    if (codings.isEmpty())
        return std::nullopt;
    if (codings.size() == 1 && (codings[0] == "gzip" || codings[0] == "x-gzip")) {
        t.inflater = std::make_unique<Inflater>(Inflater::Coding::Gzip);
        return std::nullopt;
    }
    if (codings.size() == 1 && codings[0] == "deflate") {
        t.inflater = std::make_unique<Inflater>(Inflater::Coding::Deflate);
        return std::nullopt;
    }
    return QStringLiteral("The reply came in an encoding that was not asked for (%1)")
        .arg(QString::fromLatin1(codings.join(", ")).left(80));
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    t->received += qint64(n);
    t->lastData = Clock::now();
    if (!t->bodyStarted) {
        t->bodyStarted = true;
        if (std::optional<QString> error = startDecoding(*t)) {
            t->failure = HttpError(HttpError::Kind::Network, *error);
            return 0;
        }
    }
    if (t->inflater) {
        if (const Inflater::Problem problem = t->inflater->feed(data, n, t->body, t->maxBodyBytes);
            problem != Inflater::Problem::None) {
            t->failure = HttpError(HttpError::Kind::Network, inflateMessage(problem, t->maxBodyBytes));
            return 0;
        }
        return n;
    }
    if (t->body.size() + qint64(n) > t->maxBodyBytes) {
        t->failure = HttpError(HttpError::Kind::Network, tooLargeMessage(t->maxBodyBytes));
        return 0;
    }
    t->body.append(data, qsizetype(n));
    return n;
}

// Runs once the connection (and TLS) is up: from here on the read time-out and the low-speed limit count.
int onConnected(void *user, char *, char *, int, int)
{
    auto *t = static_cast<Transfer *>(user);
    t->connected = true;
    t->lastData = Clock::now();
    return CURL_PREREQFUNC_OK;
}

HttpError::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_CLIENTCERT:
        return HttpError::Kind::Tls;
    default:
        return HttpError::Kind::Network;
    }
}

QString hostAndPort(const QString &url)
{
    const QUrl u(url);
    const int port = u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    return QStringLiteral("%1 port %2").arg(u.host()).arg(port);
}

QString failureMessage(CURLcode code, const char *errorBuffer, long osErrno, const QString &url, int connectTimeoutMs)
{
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        if (osErrno != 0) {
            return QStringLiteral("Could not connect to %1: %2")
                .arg(hostAndPort(url), QString::fromLocal8Bit(std::strerror(int(osErrno))));
        }
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // Only the connection is timed by curl; everything after it is timed by the transfer loop.
        if (!detail.startsWith(QLatin1String("Resolving")))
            return QStringLiteral("Could not connect to %1: timed out after %2 ms")
                .arg(hostAndPort(url))
                .arg(connectTimeoutMs);
        break;
    case CURLE_PARTIAL_FILE:
        return cutOffMessage();
    default:
        break;
    }
    return detail.isEmpty() ? QString::fromUtf8(Curl().easy_strerror(code)) : detail;
}

// The user's proxy settings apply, but never to this machine's own services.
const QByteArray &noProxy()
{
    static const QByteArray list = [] {
        QByteArray l = qgetenv("no_proxy");
        if (l.isEmpty())
            l = qgetenv("NO_PROXY");
        if (l.trimmed() == "*")
            return l;
        return l + (l.isEmpty() ? "" : ",") + "localhost,127.0.0.1,::1";
    }();
    return list;
}

struct Request
{
    QString url;
    HttpOptions options;
    const QByteArray *formBody = nullptr; ///< POST when set
};

struct Response
{
    QByteArray body;
    QByteArray contentType;
};

Response perform(const Request &request)
{
    const CurlApi &curl = Curl();
    // Made before the handles: their clean-up closes sockets through callbacks that reach it.
    Transfer t;
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl.multi_init());
    if (!easy || !multi)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("Out of memory"));

    const HttpOptions &options = request.options;
    t.acceptCompressed = options.acceptCompressed;
    t.maxBodyBytes = std::max<qint64>(0, options.maxBodyBytes);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    const int connectTimeoutMs = std::max(1, options.connectTimeoutMs);

    CURL *h = easy.get();
    curl.easy_setopt(h, CURLOPT_URL, url.constData());
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_USERAGENT, UserAgent);
    curl.easy_setopt(h, CURLOPT_NOPROXY, noProxy().constData());
    curl.easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(h, CURLOPT_PREREQFUNCTION, onConnected);
    curl.easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl.easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, onSocketOpened);
    curl.easy_setopt(h, CURLOPT_SOCKOPTDATA, &t);
    curl.easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, onSocketClosing);
    curl.easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &t);
    // A proxy's answer to CONNECT is not the reply: only the server's status and headers are seen.
    curl.easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A cancelled transfer doesn't wait for a name lookup that the system may take many seconds to end.
    curl.easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
#endif
    if (options.acceptCompressed) {
        // Offer the two codings we promise; the body is decoded here (onBody), not by curl, so that a
        // stream that doesn't end and a decoded size beyond the limit are both caught.
        curl.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl.easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    }
    curl_slist *headerList = nullptr;
    if (request.formBody) {
        curl.easy_setopt(h, CURLOPT_POST, 1L);
        curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.formBody->constData());
        curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.formBody->size()));
        headerList = curl.slist_append(headerList, "Connection: close");
        // No "Expect: 100-continue" round trip for a small form.
        headerList = curl.slist_append(headerList, "Expect:");
    }
    // Redirects are never followed, so the URL asked about here is the only one the headers can reach.
    if (options.headersFor) {
        for (const QByteArray &line : options.headersFor(request.url))
            headerList = curl.slist_append(headerList, line.constData());
    }
    if (headerList) {
        headers.reset(headerList);
        curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }

    curl.multi_add_handle(multi.get(), h);
    // Removed again on every way out, before the handles are cleaned up.
    struct Detach
    {
        CURLM *m;
        CURL *e;
        ~Detach() { Curl().multi_remove_handle(m, e); }
    } detach { multi.get(), h };

    using std::chrono::milliseconds;
    const auto start = Clock::now();
    const auto totalTimeout = milliseconds(std::max(1, options.totalTimeoutMs));
    const auto readTimeout = milliseconds(std::max(1, options.readTimeoutMs));
    const auto lowSpeedTime = milliseconds(std::max(1, options.lowSpeedTimeMs));
    const qint64 lowSpeedBytes = qint64(options.lowSpeedBytesPerSecond) * lowSpeedTime.count() / 1000;
    bool windowStarted = false;
    Clock::time_point windowStart;
    qint64 windowBytes = 0;
    int running = 1;
    while (true) {
        if (curl.multi_perform(multi.get(), &running) != CURLM_OK)
            throw HttpError(HttpError::Kind::Network, QStringLiteral("Internal error of the HTTP client"));
        if (running == 0)
            break;
        if (options.cancel && options.cancel->load())
            throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled"));
        const auto now = Clock::now();
        if (now - start > totalTimeout) {
            throw HttpError(HttpError::Kind::Timeout,
                QStringLiteral("The server sent too slowly (no complete reply within %1)")
                    .arg(seconds(options.totalTimeoutMs)));
        }
        if (t.connected) {
            noticeSocketData(t, now);
            if (now - t.lastData > readTimeout) {
                throw HttpError(
                    HttpError::Kind::Timeout, QStringLiteral("Read timed out after %1 ms").arg(options.readTimeoutMs));
            }
            // The bytes of each span of lowSpeedTime after the connection, against the least allowed.
            if (!windowStarted || now - windowStart >= lowSpeedTime) {
                if (windowStarted && t.received - windowBytes < lowSpeedBytes) {
                    throw HttpError(HttpError::Kind::Timeout,
                        QStringLiteral("The server sent too slowly (less than %1 bytes a second for %2)")
                            .arg(options.lowSpeedBytesPerSecond)
                            .arg(seconds(options.lowSpeedTimeMs)));
                }
                windowStarted = true;
                windowStart = now;
                windowBytes = t.received;
            }
        }
        curl.multi_poll(multi.get(), nullptr, 0, PollMs, nullptr);
    }

    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg *msg = curl.multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE)
            result = msg->data.result;
    }
    if (t.statusRefused || (result == CURLE_OK && (t.status < 200 || t.status > 299))) {
        // Redirects are not followed, so a 3xx is no answer either.
        long status = t.status;
        if (status == 0)
            curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        HttpError error(HttpError::Kind::HttpStatus, HttpClient::statusLine(int(status), t.reason), int(status));
        error.setRetryAfter(t.retryAfter);
        throw error;
    }
    if (t.failure)
        throw *t.failure;
    // A connection closed inside the headers is no reply at all, however it began.
    if (result == CURLE_OK && !t.headersEnded)
        throw HttpError(HttpError::Kind::Network, cutOffMessage());
    if (result != CURLE_OK) {
        long osErrno = 0;
        curl.easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
        throw HttpError(kindOf(result), failureMessage(result, errorBuffer, osErrno, request.url, connectTimeoutMs));
    }
    if (t.inflater && !t.inflater->complete())
        throw HttpError(HttpError::Kind::Network, cutOffMessage());

    const char *contentType = nullptr;
    curl.easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    return { std::move(t.body), QByteArray(contentType) };
}

} // namespace

namespace HttpClient {

QByteArray get(const QString &url, const HttpOptions &options)
{
    return perform({ url, options, nullptr }).body;
}

QByteArray postForm(const QString &url, const QList<QPair<QString, QString>> &fields, int timeoutMs,
    const std::atomic<bool> *cancel, QByteArray *contentType)
{
    const QByteArray body = formBody(fields);
    // The connection and the reply are each given the time limit, and the whole exchange about twice
    // it: a slow but working service is waited for, a stalled one is not. A form's reply is small, so
    // these limits bound it rather than a rate.
    HttpOptions options;
    options.connectTimeoutMs = timeoutMs;
    options.readTimeoutMs = timeoutMs;
    options.totalTimeoutMs = 2 * timeoutMs;
    options.lowSpeedBytesPerSecond = 0;
    options.cancel = cancel;
    Response response = perform({ url, options, &body });
    if (contentType)
        *contentType = response.contentType;
    return response.body;
}

} // namespace HttpClient
