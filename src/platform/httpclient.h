#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <stdexcept>

/// A failed download: no network, a refused or timed-out connection, a TLS failure, an HTTP error
/// status or a cancelled transfer. message() is what the status line or the error box shows.
class HttpError : public std::runtime_error
{
public:
    enum class Kind { Network, Timeout, Tls, HttpStatus, Cancelled };
    HttpError(Kind kind, const QString &message, int httpStatus = 0);
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    /// The HTTP status of an HttpStatus error, else 0.
    int httpStatus() const { return m_status; }

private:
    Kind m_kind;
    QString m_message;
    int m_status;
};

struct HttpOptions
{
    bool acceptCompressed = false; ///< offer gzip and deflate and decode the body
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 3000; ///< the longest wait for further data
    /// Set from another thread to abandon the transfer; checked at least every 100 ms.
    const std::atomic<bool> *cancel = nullptr;
};

/// Blocking HTTP(S) on libcurl: TLS 1.2 or newer, certificates always verified. Safe to use from any
/// thread; each call has a client of its own.
namespace HttpClient {

/// GET: the body of a 2xx reply. Throws HttpError on any failure (an error status included; its message
/// is the reply's status line, e.g. "HTTP/1.1 404 Not Found").
QByteArray get(const QString &url, const HttpOptions &options = {});

/// POST of name=value form fields (percent-encoded, in the given order), with "Connection: close";
/// timeoutMs is both the connect and the read time-out. Throws HttpError as get() does. When contentType
/// is given it receives the reply's Content-Type header (empty when there was none).
QByteArray postForm(const QString &url, const QList<QPair<QString, QString>> &fields, int timeoutMs,
    const std::atomic<bool> *cancel = nullptr, QByteArray *contentType = nullptr);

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
