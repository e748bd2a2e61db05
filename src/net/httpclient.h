#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <stdexcept>

/// A failed download: no network, a refused or timed-out connection, a TLS failure, an HTTP error
/// status, a reply that was cut off, came too slowly or is too large, or a cancelled transfer. message()
/// is what the status line or the error box shows.
class HttpError : public std::runtime_error
{
public:
    enum class Kind { Network, Timeout, Tls, HttpStatus, Cancelled };
    HttpError(Kind kind, const QString &message, int httpStatus = 0);
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    /// The HTTP status of an HttpStatus error, else 0.
    int httpStatus() const { return m_status; }
    /// The value of the reply's Retry-After header (an HttpStatus error), empty when it had none.
    QByteArray retryAfter() const { return m_retryAfter; }
    void setRetryAfter(const QByteArray &value) { m_retryAfter = value; }

private:
    Kind m_kind;
    QString m_message;
    int m_status;
    QByteArray m_retryAfter;
};

/// The limits of one exchange. Every limit holds for every caller: a server that never answers, stalls,
/// trickles or sends without end is given up on.
struct HttpOptions
{
    bool acceptCompressed = false; ///< offer gzip and deflate and decode the body
    int connectTimeoutMs = 3000; ///< name lookup, connection and TLS handshake
    int readTimeoutMs = 3000; ///< the longest wait for further data once connected
    int totalTimeoutMs = 30000; ///< the whole exchange, from the start to the last byte
    /// Once connected, a transfer that gets fewer than lowSpeedBytesPerSecond bytes a second (headers and
    /// body as sent) over a span of lowSpeedTimeMs is given up on.
    int lowSpeedBytesPerSecond = 1024;
    int lowSpeedTimeMs = 10000;
    /// The largest body accepted, counted after decoding (so a small compressed bomb can't fill memory).
    qint64 maxBodyBytes = 32 * 1024 * 1024;
    /// Set from another thread to abandon the transfer; checked at least every 25 ms.
    const std::atomic<bool> *cancel = nullptr;
    /// Header lines ("Name: value") that a request to the URL carries besides the client's own; asked
    /// once a request, as redirects are never followed. Null: none. A service's key goes here, so that the
    /// service decides which addresses may see it.
    std::function<QList<QByteArray>(const QString &url)> headersFor;
};

/// Blocking HTTP(S) on libcurl: TLS 1.2 or newer, certificates always verified. Safe to use from any
/// thread; each call has a client of its own.
namespace HttpClient {

/// GET: the body of a 2xx reply. Throws HttpError on any failure: an error status (its message is the
/// status line in HTTP/1.1 form, statusLine()), a body shorter than its declared length or a compressed
/// body that doesn't end ("The reply was cut off"), a limit of the options passed ("The server sent too
/// slowly ...", "The reply is too large ..."), and every failure to connect.
QByteArray get(const QString &url, const HttpOptions &options = {});

/// POST of name=value form fields (percent-encoded, in the given order), with "Connection: close";
/// timeoutMs is the connect time-out and the read time-out, and twice it the limit for the whole
/// exchange. Throws
/// HttpError as get() does. When contentType is given it receives the reply's Content-Type header (empty
/// when there was none).
QByteArray postForm(const QString &url, const QList<QPair<QString, QString>> &fields, int timeoutMs,
    const std::atomic<bool> *cancel = nullptr, QByteArray *contentType = nullptr);

/// An HTTP status as the status line of HTTP/1.1, whatever protocol carried it: "HTTP/1.1 429 Too Many
/// Requests". The reason phrase is the standard one; for a status without one, the server's own phrase
/// (printable ASCII, at most 80 characters) when it sent one, else none ("HTTP/1.1 599").
QString statusLine(int status, QByteArrayView serverReason = {});

/// The application/x-www-form-urlencoded body of the fields: UTF-8, percent-encoded, spaces as "+",
/// name=value pairs joined by "&" in the given order.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);

/// Bytes of a reply as text: UTF-8 (a byte-order mark skipped) when valid; otherwise UTF-16 when a
/// UTF-16 byte-order mark starts it, else Windows-1252.
QString decodeText(const QByteArray &body);

/// Bytes of a reply as text by the character set its Content-Type declares ("text/html; charset=utf-8"):
/// UTF-8, UTF-16, ISO-8859-1, Windows-1252 and US-ASCII are known; without a known charset, decodeText().
QString decodeDeclared(const QByteArray &body, const QByteArray &contentType);

/// decodeText() with its lines joined by CR LF and a final CR LF; an empty body gives an empty text.
QString decodeTextLines(const QByteArray &body);

} // namespace HttpClient
