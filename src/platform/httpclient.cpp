/*
 * Sends blocking HTTP GET and form POST requests through libcurl and turns reply bytes into text.
 * The two request calls fill a Request and hand it to perform, which drives a single transfer in a
 * polling loop so that it can watch a cancel flag and a read time-out. The curl callbacks report
 * progress to that loop through a Transfer on its stack. Failures leave as HttpError, and only a
 * 2xx reply returns a body. Decoding is a separate step: the caller passes the body on, with the
 * declared content type if it has one.
 */
#include "httpclient.h"
#include "utf8.h"

#include <QList>
#include <QPair>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

// The text is kept twice: as UTF-8 in the base class for what(), and as the original QString.
HttpError::HttpError(Kind kind, const QString &message, int httpStatus)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message)
    , m_status(httpStatus)
{ }

namespace {

using Clock = std::chrono::steady_clock;

// How often the transfer loop looks at the cancel flag and the read time-out.
constexpr int PollMs = 25;
constexpr const char *UserAgent = "Pricelume/2.4";

void initCurlOnce()
{
    // Several threads may make their first request at once; call_once lets one of them initialise
    // curl while the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// unique_ptr calls these deleters on every way out of perform, including its throws, and skips
// them for null handles.
struct EasyDeleter
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter
{
    void operator()(CURLM *h) const { curl_multi_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Written by the callbacks and read by the loop in perform. The callbacks run inside
// curl_multi_perform on the same thread, so no lock is needed. lastData means nothing until
// connected is set.
struct Transfer
{
    QByteArray body;
    QByteArray statusLine;
    bool connected = false;
    Clock::time_point lastData;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    t->body.append(data, qsizetype(size * count));
    t->lastData = Clock::now();
    // Any other count than the one received would make curl abort the transfer with a write error.
    return size * count;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    // curl passes one header line per call, with its line ending, which trimmed() removes.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // A redirect or "100 Continue" comes first; the last status line is the reply's.
    if (line.startsWith("HTTP/"))
        t->statusLine = line;
    // Headers count as progress too, so a slow run of them does not trip the read time-out.
    t->lastData = Clock::now();
    return size * count;
}

// Runs once the connection (and TLS) is up: from here on the read time-out counts.
int onConnected(void *user, char *, char *, int, int)
{
    auto *t = static_cast<Transfer *>(user);
    t->connected = true;
    t->lastData = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// curl's own time-out can only come from the connect phase, as no limit for the whole transfer is
// set; perform raises the read time-out itself. Codes not listed, such as a failed name lookup,
// count as Network.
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
    // QUrl reports a port only if the URL names one; otherwise https gives 443 and any other
    // scheme 80.
    const int port = u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    return QStringLiteral("%1 port %2").arg(u.host()).arg(port);
}

// Picks the most specific text there is: the system's reason for a refused connection, then curl's
// detailed message, then the generic text for the code. The buffer must start out zeroed, since
// curl may leave it untouched.
QString failureMessage(CURLcode code, const char *errorBuffer, long osErrno, const QString &url)
{
    if (code == CURLE_COULDNT_CONNECT && osErrno != 0) {
        return QStringLiteral("Could not connect to %1: %2")
            .arg(hostAndPort(url), QString::fromLocal8Bit(std::strerror(int(osErrno))));
    }
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

// The user's proxy settings apply, but never to this machine's own services.
const QByteArray &noProxy()
{
    static const QByteArray list = [] {
        QByteArray l = qgetenv("no_proxy");
        if (l.isEmpty())
            l = qgetenv("NO_PROXY");
        // curl treats "*" as "no proxy for any host" only when it stands alone, so nothing may be
        // appended to it.
        if (l.trimmed() == "*")
            return l;
        return l + (l.isEmpty() ? "" : ",") + "localhost,127.0.0.1,::1";
    }();
    return list;
}

// The two pointers are borrowed: what they point to must outlive the call to perform. A null
// cancel means the request cannot be cancelled.
struct Request
{
    QString url;
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 3000;
    bool acceptCompressed = false;
    const std::atomic<bool> *cancel = nullptr;
    const QByteArray *formBody = nullptr; ///< POST when set
};

struct Response
{
    QByteArray body;
    QByteArray contentType;
};

Response perform(const Request &request)
{
    initCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("Out of memory"));

    // curl copies string options such as the URL, but keeps plain pointers to errorBuffer and t.
    // Both must therefore live until the transfer has been detached from the multi handle.
    Transfer t;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();
    std::unique_ptr<curl_slist, SlistDeleter> headers;

    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy().constData());
    // This is the lowest version accepted; newer ones may still be negotiated.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 is the value that makes curl match the certificate's name against the host.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // curl reads 0 as "use the built-in default", which is minutes long, hence the minimum of 1
    // ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, request.connectTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    // An empty string makes curl offer and decode every coding it has; name the two we promise.
    if (request.acceptCompressed)
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (request.formBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // curl does not copy this buffer; postForm keeps it alive until perform returns.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.formBody->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.formBody->size()));
        curl_slist *list = curl_slist_append(nullptr, "Connection: close");
        // No "Expect: 100-continue" round trip for a small form.
        list = curl_slist_append(list, "Expect:");
        // curl keeps only a pointer to the list. headers is declared before detach, so it is freed
        // after the handle has been removed.
        headers.reset(list);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }

    curl_multi_add_handle(multi.get(), h);
    // Removed again on every way out, before the handles are cleaned up.
    struct Detach
    {
        CURLM *m;
        CURL *e;
        ~Detach() { curl_multi_remove_handle(m, e); }
    } detach { multi.get(), h };

    // Limits silence, not total time: with 3000 ms, a reply that sends something every second may
    // run for a minute.
    const auto readTimeout = std::chrono::milliseconds(std::max(1, request.readTimeoutMs));
    int running = 1;
    while (true) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            throw HttpError(HttpError::Kind::Network, QStringLiteral("Internal error of the HTTP client"));
        // Tested before the cancel flag and the time-out, so a transfer that has just finished is
        // not reported as either.
        if (running == 0)
            break;
        if (request.cancel && request.cancel->load())
            throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled"));
        // Without the connected test, lastData would still be the clock's epoch and the limit
        // would usually seem exceeded at once.
        if (t.connected && Clock::now() - t.lastData > readTimeout) {
            throw HttpError(
                HttpError::Kind::Timeout, QStringLiteral("Read timed out after %1 ms").arg(request.readTimeoutMs));
        }
        // Returns early on socket activity; otherwise it wakes after PollMs, so a cancel request
        // is noticed soon.
        curl_multi_poll(multi.get(), nullptr, 0, PollMs, nullptr);
    }

    // curl_multi_perform reports only errors of the multi handle; the outcome of the transfer
    // itself arrives as a message.
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE)
            result = msg->data.result;
    }
    if (result != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
        throw HttpError(kindOf(result), failureMessage(result, errorBuffer, osErrno, request.url));
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The body of such a reply is dropped: a 404 throws with its status line as the message and
    // 404 as the status.
    if (status < 200 || status > 299) {
        // Redirects are not followed, so a 3xx is no answer either.
        const QString line
            = t.statusLine.isEmpty() ? QStringLiteral("HTTP/1.1 %1").arg(status) : QString::fromLatin1(t.statusLine);
        throw HttpError(HttpError::Kind::HttpStatus, line, int(status));
    }
    const char *contentType = nullptr;
    // The pointer belongs to the easy handle, so the text is copied before the handle goes.
    // Without the header it stays null, which gives an empty array.
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    return { std::move(t.body), QByteArray(contentType) };
}

// Windows-1252 for 0x80-0x9F; the five bytes it leaves undefined keep their Latin-1 code point, as
// Windows maps them.
// clang-format off
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

QString fromWindows1252(const QByteArray &bytes)
{
    // Each byte yields exactly one UTF-16 unit, so the size is known and the loop fills every
    // position.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // char may be signed; the cast keeps 0x80 from turning negative. It then picks entry 0,
        // U+20AC, while 0xE9 lies outside the table and stays U+00E9.
        const auto b = quint8(c);
        *out++ = QChar(b >= 0x80 && b <= 0x9F ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

QString fromUtf16(QByteArrayView bytes, bool littleEndian)
{
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decoder(bytes);
}

// Merges all bytes with OR and tests the top bits once at the end. Eleven bytes take one 8-byte
// step and three single ones. Empty input counts as ASCII.
bool isAscii(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    quint64 any = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        // memcpy permits reading at any alignment; byte order does not matter, as the mask is the
        // same for every byte.
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; p < end; ++p)
        any |= quint8(*p);
    return (any & 0x8080808080808080ULL) == 0;
}

} // namespace

namespace HttpClient {

QByteArray get(const QString &url, const HttpOptions &options)
{
    Request r;
    r.url = url;
    r.connectTimeoutMs = options.connectTimeoutMs;
    r.readTimeoutMs = options.readTimeoutMs;
    r.acceptCompressed = options.acceptCompressed;
    r.cancel = options.cancel;
    return perform(r).body;
}

// timeoutMs applies to connecting and to each silence separately, so the call can take longer than
// that. contentType may be null and is written only on success.
QByteArray postForm(const QString &url, const QList<QPair<QString, QString>> &fields, int timeoutMs,
    const std::atomic<bool> *cancel, QByteArray *contentType)
{
    // Must stay a named local: the request and curl only point to it.
    const QByteArray body = formBody(fields);
    Request r;
    r.url = url;
    r.connectTimeoutMs = timeoutMs;
    r.readTimeoutMs = timeoutMs;
    r.cancel = cancel;
    r.formBody = &body;
    Response response = perform(r);
    if (contentType)
        *contentType = response.contentType;
    return response.body;
}

// Keeps the order of the fields and any duplicates. ("q", "a b") and ("x", "1&2") give
// "q=a+b&x=1%262".
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    // A literal "+" has already become "%2B" when the spaces are replaced, so the two cannot be
    // confused.
    auto encode = [](const QString &s) {
        // Spaces become "+"; everything but letters, digits and "-._~" is percent-encoded.
        return QUrl::toPercentEncoding(s, " ").replace(' ', '+');
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // Even a field with an empty name and value adds "=", so an empty body really means the
        // first field.
        if (!body.isEmpty())
            body.append('&');
        body.append(encode(name)).append('=').append(encode(value));
    }
    return body;
}

// Guesses the encoding from the bytes alone, from the strictest test to the loosest. The last step
// accepts any bytes, so there is always a result.
QString decodeText(const QByteArray &body)
{
    // Replies are nearly always plain ASCII, which Latin-1 copies much faster than a UTF-8 decoder.
    if (isAscii(body))
        return QString::fromLatin1(body);
    if (std::optional<QString> text = DecodeUtf8Strictly(body))
        return *text;
    const auto b = [&](int i) { return quint8(body.at(i)); };
    // Neither 0xFF nor 0xFE can occur in valid UTF-8, so testing that first does not hide a UTF-16
    // mark.
    if (body.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return fromUtf16(QByteArrayView(body).sliced(2), true);
    if (body.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return fromUtf16(QByteArrayView(body).sliced(2), false);
    // A UTF-8 byte-order mark still names the encoding: damaged sequences become U+FFFD.
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(body).sliced(3));
    return fromWindows1252(body);
}

// Trusts the charset label if it is one of those handled here; a missing or unknown one falls back
// to decodeText. If the label occurs twice, the last one counts.
QString decodeDeclared(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "").toLower();
    }
    if (charset == "utf-8" || charset == "utf8") {
        // With a declared encoding, damaged sequences become U+FFFD instead of sending the whole
        // text to another decoder.
        QStringDecoder utf8(QStringConverter::Utf8);
        return utf8(body);
    }
    if (charset == "iso-8859-1" || charset == "latin1")
        return QString::fromLatin1(body);
    // Windows reads US-ASCII labels as Windows-1252 too.
    if (charset == "windows-1252" || charset == "cp1252" || charset == "us-ascii")
        return fromWindows1252(body);
    if (charset == "utf-16le" || charset == "utf-16be")
        return fromUtf16(body, charset == "utf-16le");
    if (charset == "utf-16") {
        // The byte-order mark decides; big-endian without one.
        const bool le = body.startsWith("\xFF\xFE");
        // The mark is cut off before decoding: FF FE 41 00 leaves 41 00, read as little-endian
        // "A".
        const bool bom = le || body.startsWith("\xFE\xFF");
        return fromUtf16(QByteArrayView(body).sliced(bom ? 2 : 0), le);
    }
    return decodeText(body);
}

// Ends every line with CR LF, whether it came with LF, CR or CR LF: "a\nb\r\nc" becomes
// "a\r\nb\r\nc\r\n". Empty text stays empty.
QString decodeTextLines(const QByteArray &body)
{
    QString text = decodeText(body);
    if (text.isEmpty())
        return text;
    const QStringView view(text);
    qsizetype nextLf = view.indexOf(u'\n');
    qsizetype nextCr = view.indexOf(u'\r');
    if (nextLf < 0 && nextCr < 0) {
        // One line, the usual JSON reply: no second copy of a large text.
        text.append(u"\r\n");
        return text;
    }
    QString out;
    // Room for one extra character in 16 plus a final line end; text with shorter lines just makes
    // the string grow.
    out.reserve(text.size() + text.size() / 16 + 2);
    qsizetype lineStart = 0;
    while (nextLf >= 0 || nextCr >= 0) {
        const qsizetype brk = nextLf < 0 ? nextCr : nextCr < 0 ? nextLf : std::min(nextLf, nextCr);
        out.append(view.sliced(lineStart, brk - lineStart)).append(u"\r\n");
        // A CR directly followed by LF is one break, so both are skipped; otherwise CR LF would
        // yield an extra empty line.
        lineStart = brk + (view[brk] == u'\r' && nextLf == brk + 1 ? 2 : 1);
        // Searches again only once the found position has been passed. Text with a single kind of
        // break is thus not rescanned for the other kind at every line.
        if (nextLf >= 0 && nextLf < lineStart)
            nextLf = view.indexOf(u'\n', lineStart);
        if (nextCr >= 0 && nextCr < lineStart)
            nextCr = view.indexOf(u'\r', lineStart);
    }
    // Only a last line without a break is left here; "a\n" gets no additional empty line.
    if (lineStart < view.size())
        out.append(view.sliced(lineStart)).append(u"\r\n");
    return out;
}

} // namespace HttpClient
