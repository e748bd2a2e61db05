// The texts of HTTP: status lines, form bodies, and reply bodies decoded to text.

#include "core/utf8.h"
#include "core/windows1252.h"
#include "httpclient.h"

#include <QHash>
#include <QStringDecoder>
#include <QUrl>

#include <cstring>

namespace {

// The caller settles the byte order and cuts off any mark it has recognised; nothing is detected
// here.
QString fromUtf16(QByteArrayView bytes, bool littleEndian)
{
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decoder(bytes);
}

// ORs all the bytes together and tests the top bits once at the end, so the loop has no branch per
// byte. A single byte of 0x80 or more, such as the 0xC3 that starts "é" in UTF-8, leaves its top
// bit set in the result. An empty array counts as ASCII.
bool isAscii(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    quint64 any = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        // Copied rather than read through a cast pointer, since p need not be aligned for a
        // quint64. The machine's byte order doesn't matter, as the mask is the same for each byte.
        std::memcpy(&word, p, 8);
        any |= word;
    }
    // The last bytes, at most seven, go into the lowest byte of the word, which the mask covers
    // too.
    for (; p < end; ++p)
        any |= quint8(*p);
    return (any & 0x8080808080808080ULL) == 0;
}

} // namespace

namespace HttpClient {

QString statusLine(int status, QByteArrayView serverReason)
{
    // Built once, on the first call, and only read afterwards, so that calls from several threads
    // can share it.
    static const QHash<int, const char *> reasons = {
        { 100, "Continue" },
        { 101, "Switching Protocols" },
        { 102, "Processing" },
        { 103, "Early Hints" },
        { 200, "OK" },
        { 201, "Created" },
        { 202, "Accepted" },
        { 203, "Non-Authoritative Information" },
        { 204, "No Content" },
        { 205, "Reset Content" },
        { 206, "Partial Content" },
        { 207, "Multi-Status" },
        { 208, "Already Reported" },
        { 226, "IM Used" },
        { 300, "Multiple Choices" },
        { 301, "Moved Permanently" },
        { 302, "Found" },
        { 303, "See Other" },
        { 304, "Not Modified" },
        { 305, "Use Proxy" },
        { 307, "Temporary Redirect" },
        { 308, "Permanent Redirect" },
        { 400, "Bad Request" },
        { 401, "Unauthorized" },
        { 402, "Payment Required" },
        { 403, "Forbidden" },
        { 404, "Not Found" },
        { 405, "Method Not Allowed" },
        { 406, "Not Acceptable" },
        { 407, "Proxy Authentication Required" },
        { 408, "Request Timeout" },
        { 409, "Conflict" },
        { 410, "Gone" },
        { 411, "Length Required" },
        { 412, "Precondition Failed" },
        { 413, "Content Too Large" },
        { 414, "URI Too Long" },
        { 415, "Unsupported Media Type" },
        { 416, "Range Not Satisfiable" },
        { 417, "Expectation Failed" },
        { 421, "Misdirected Request" },
        { 422, "Unprocessable Content" },
        { 423, "Locked" },
        { 424, "Failed Dependency" },
        { 425, "Too Early" },
        { 426, "Upgrade Required" },
        { 428, "Precondition Required" },
        { 429, "Too Many Requests" },
        { 431, "Request Header Fields Too Large" },
        { 451, "Unavailable For Legal Reasons" },
        { 500, "Internal Server Error" },
        { 501, "Not Implemented" },
        { 502, "Bad Gateway" },
        { 503, "Service Unavailable" },
        { 504, "Gateway Timeout" },
        { 505, "HTTP Version Not Supported" },
        { 506, "Variant Also Negotiates" },
        { 507, "Insufficient Storage" },
        { 508, "Loop Detected" },
        { 510, "Not Extended" },
        { 511, "Network Authentication Required" },
    };
    QString line = QStringLiteral("HTTP/1.1 %1").arg(status);
    // A status missing from the table gives a null pointer, and only then is the server's phrase
    // looked at.
    if (const char *reason = reasons.value(status)) {
        line += u' ' + QLatin1String(reason);
        return line;
    }
    QString own;
    // The phrase ends at the first control or non-ASCII byte and keeps what came before: "Slow" CR
    // LF "X" gives "Slow". Where char is signed, bytes from 0x80 up are negative and the first
    // test catches them; where it is unsigned, the second does.
    for (const char c : serverReason.first(std::min<qsizetype>(serverReason.size(), 80))) {
        if (c < 0x20 || c > 0x7E)
            break;
        own += QLatin1Char(c);
    }
    // A phrase of nothing but spaces counts as none, so the line gets no trailing blank.
    own = own.trimmed();
    if (!own.isEmpty())
        line += u' ' + own;
    return line;
}

// The fields "a b" = "1&2" and "c" = "" give "a+b=1%262&c=".
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    // The order matters: a "+" in the text has become "%2B" before the remaining spaces turn into
    // "+", so the two stay distinct.
    auto encode = [](const QString &s) {
        // Spaces become "+"; everything but letters, digits and "-._~" is percent-encoded.
        return QUrl::toPercentEncoding(s, " ").replace(' ', '+');
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // An empty body marks the first pair reliably, because each pair adds at least its "=",
        // even with an empty name and value.
        if (!body.isEmpty())
            body.append('&');
        body.append(encode(name)).append('=').append(encode(value));
    }
    return body;
}

QString decodeText(const QByteArray &body)
{
    // Replies are nearly always plain ASCII, which Latin-1 copies much faster than a UTF-8 decoder.
    if (isAscii(body))
        return QString::fromLatin1(body);
    // Tried before the UTF-16 marks without hiding them: the bytes 0xFF and 0xFE never occur in
    // valid UTF-8.
    if (std::optional<QString> text = DecodeUtf8Strictly(body))
        return *text;
    // Unsigned, because a plain char of 0xFF may be -1 and would then never equal 0xFF.
    const auto b = [&](int i) { return quint8(body.at(i)); };
    // The mark is cut off so that it doesn't end up in the text: FF FE 41 00 gives "A".
    if (body.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return fromUtf16(QByteArrayView(body).sliced(2), true);
    if (body.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return fromUtf16(QByteArrayView(body).sliced(2), false);
    // A UTF-8 byte-order mark still names the encoding: damaged sequences become U+FFFD.
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(body).sliced(3));
    return DecodeWindows1252(body);
}

// Each part of the header between semicolons is tried, and a later charset replaces an earlier
// one. Case and quotes don't matter: "text/html; Charset="UTF-8"" yields utf-8.
QString decodeDeclared(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "").toLower();
    }
    // A declared UTF-8 is final: malformed bytes become U+FFFD instead of sending the body on to
    // the guesses of decodeText().
    if (charset == "utf-8" || charset == "utf8") {
        QStringDecoder utf8(QStringConverter::Utf8);
        return utf8(body);
    }
    if (charset == "iso-8859-1" || charset == "latin1")
        return QString::fromLatin1(body);
    // Windows reads US-ASCII labels as Windows-1252 too.
    if (charset == "windows-1252" || charset == "cp1252" || charset == "us-ascii")
        return DecodeWindows1252(body);
    if (charset == "utf-16le" || charset == "utf-16be")
        return fromUtf16(body, charset == "utf-16le");
    if (charset == "utf-16") {
        // The byte-order mark decides; big-endian without one.
        const bool le = body.startsWith("\xFF\xFE");
        const bool bom = le || body.startsWith("\xFE\xFF");
        // FE FF 00 41 loses its mark and gives "A"; 00 41 without a mark is read whole, also
        // big-endian, and gives "A" too.
        return fromUtf16(QByteArrayView(body).sliced(bom ? 2 : 0), le);
    }
    // Reached with an empty header, one without a charset, or a name not listed above.
    return decodeText(body);
}

// CR LF, a lone LF and a lone CR each count as one line break, so "a\r\nb\rc" becomes
// "a\r\nb\r\nc\r\n".
QString decodeTextLines(const QByteArray &body)
{
    QString text = decodeText(body);
    if (text.isEmpty())
        return text;
    const QStringView view(text);
    qsizetype nextLf = view.indexOf(u'\n');
    qsizetype nextCr = view.indexOf(u'\r');
    // Appending may move the text's buffer and leave view dangling, so this branch has to return
    // without using view again.
    if (nextLf < 0 && nextCr < 0) {
        // One line, the usual JSON reply: no second copy of a large text.
        text.append(u"\r\n");
        return text;
    }
    QString out;
    // Each lone LF or CR grows by one character; the extra sixteenth covers lines of 16 characters
    // or more, and the 2 the final CR LF. Shorter lines merely cost a reallocation.
    out.reserve(text.size() + text.size() / 16 + 2);
    qsizetype lineStart = 0;
    while (nextLf >= 0 || nextCr >= 0) {
        const qsizetype brk = nextLf < 0 ? nextCr : nextCr < 0 ? nextLf : std::min(nextLf, nextCr);
        out.append(view.sliced(lineStart, brk - lineStart)).append(u"\r\n");
        // A CR directly followed by the next LF is passed as a pair: in "a\r\nb" the break is at 1
        // and the LF at 2, so the next line starts at 3. Otherwise one character is skipped, which
        // keeps the empty line in "a\n\nb".
        lineStart = brk + (view[brk] == u'\r' && nextLf == brk + 1 ? 2 : 1);
        // Each position is searched again only once it has been passed, and -1 stays -1. A text
        // without any CR is therefore not scanned to its end for each line.
        if (nextLf >= 0 && nextLf < lineStart)
            nextLf = view.indexOf(u'\n', lineStart);
        if (nextCr >= 0 && nextCr < lineStart)
            nextCr = view.indexOf(u'\r', lineStart);
    }
    // A text that ends in a line break has nothing left here and gets no additional empty line.
    if (lineStart < view.size())
        out.append(view.sliced(lineStart)).append(u"\r\n");
    return out;
}

} // namespace HttpClient
