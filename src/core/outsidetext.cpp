/*
 * Makes foreign text harmless for XML and for a terminal. The two XML functions share one walk
 * over whole characters, because XML's rules are about code points and not UTF-16 units. The
 * terminal function can go unit by unit: all that it escapes lies below U+00A0, and surrogates are
 * copied in their order.
 */
#include "outsidetext.h"

bool IsXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

/// Calls take(c, from, length) for each character of text: a surrogate pair is one character, a surrogate
/// without its pair is the character it stands for alone (which XML does not allow).
template <typename Take> void forEachCharacter(QStringView text, Take take)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // U+1F600 is stored as D83D DE00 and reaches take() once, with length 2; the extra ++i
        // steps over its second half. A high surrogate at the end of the text has no partner and
        // is passed on alone.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            take(QChar::surrogateToUcs4(u, text[i + 1].unicode()), i, 2);
            ++i;
        } else {
            take(char32_t(u), i, 1);
        }
    }
}

} // namespace

QString XmlText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    forEachCharacter(text, [&](char32_t c, qsizetype from, qsizetype length) {
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            return;
        case u'<':
            out += QLatin1String("&lt;");
            return;
        case u'>':
            out += QLatin1String("&gt;");
            return;
        case u'"':
            out += QLatin1String("&quot;");
            return;
        case u'\'':
            out += QLatin1String("&apos;");
            return;
        // A parser turns a literal tab or line feed in an attribute value into a blank, and a
        // literal carriage return into a line feed. Character references escape that
        // normalisation.
        case u'\t':
            out += QLatin1String("&#9;");
            return;
        case u'\n':
            out += QLatin1String("&#10;");
            return;
        case u'\r':
            out += QLatin1String("&#13;");
            return;
        default:
            if (IsXmlCharacter(c) && !(c >= 0xD800 && c <= 0xDFFF))
                out += text.mid(from, length);
        }
    });
    return out;
}

QByteArray XmlCharactersOnly(QByteArrayView utf8)
{
    // Decoding replaces malformed bytes with U+FFFD, which XML allows, so the filter below leaves
    // these marks in.
    const QString text = QString::fromUtf8(utf8);
    QString kept;
    kept.reserve(text.size());
    forEachCharacter(text, [&](char32_t c, qsizetype from, qsizetype length) {
        if (IsXmlCharacter(c) && !(c >= 0xD800 && c <= 0xDFFF))
            kept += QStringView(text).mid(from, length);
    });
    return kept.toUtf8();
}

QString TerminalText(QStringView text, TerminalLineBreaks lineBreaks)
{
    static const char Hex[] = "0123456789abcdef";
    const bool keep = lineBreaks == TerminalLineBreaks::Kept;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Doubling the backslash keeps the output unambiguous: a typed "\n" comes out as "\\n", a
        // real line feed as "\n".
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c == u'\n') {
            out += keep ? QLatin1String("\n") : QLatin1String("\\n");
        } else if (c == u'\r') {
            // A lone carriage return is escaped even when line breaks are kept, since it would
            // send the cursor back to the line's start and let later text overwrite what was
            // shown.
            out += keep && i + 1 < n && text[i + 1] == u'\n' ? QLatin1String("\r") : QLatin1String("\\r");
        } else if (c < 0x20 || c == 0x7F) {
            // The two hex digits come from the high and low four bits: 0x1B gives 1 and 11, hence
            // "\x1b".
            out += QLatin1String("\\x") + QLatin1Char(Hex[c >> 4]) + QLatin1Char(Hex[c & 0xF]);
        } else if (c >= 0x80 && c <= 0x9F) {
            out += QLatin1String("\\u00") + QLatin1Char(Hex[c >> 4]) + QLatin1Char(Hex[c & 0xF]);
        } else {
            out += QChar(c);
        }
    }
    return out;
}
