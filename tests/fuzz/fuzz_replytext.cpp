// The decoding of reply bytes into text: the strict UTF-8 decoder against a plain validity check of its
// own, the Windows-1252 fallback character by character, and the CR LF line joining against a plain
// rewrite. The first byte picks a declared character set for decodeDeclared().

#include "core/utf8.h"
#include "fuzzcheck.h"
#include "net/httpclient.h"

namespace {

// Windows-1252 as published by Microsoft (bestfit1252); the five bytes it leaves undefined keep their
// Latin-1 code point.
char16_t windows1252(quint8 b)
{
    static const char16_t high[32]
        = { u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F, 0x90, u'‘',
              u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ' };
    return b >= 0x80 && b <= 0x9F ? high[b - 0x80] : char16_t(b);
}

QString plainLines(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += QStringLiteral("\r\n");
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    if (!text.isEmpty() && !out.endsWith(QStringLiteral("\r\n")))
        out += QStringLiteral("\r\n");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView content = QByteArrayView(bytes).sliced(bom ? 3 : 0);
    const bool valid = FuzzValidUtf8(content);

    const std::optional<QString> strict = DecodeUtf8Strictly(bytes);
    FUZZ_REQUIRE(strict.has_value() == valid);
    if (strict)
        FUZZ_REQUIRE(strict->toUtf8() == content);

    const QString text = HttpClient::decodeText(bytes);
    if (valid) {
        FUZZ_REQUIRE(text == *strict);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        FUZZ_REQUIRE(text.size() <= (bytes.size() - 2) / 2 + 1);
    } else if (bom) {
        FUZZ_REQUIRE(text == QString::fromUtf8(content));
    } else {
        FUZZ_REQUIRE(text.size() == bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            FUZZ_REQUIRE(text[i].unicode() == windows1252(quint8(bytes[i])));
    }

    FUZZ_REQUIRE(HttpClient::decodeTextLines(bytes) == plainLines(text));

    static const QByteArray declared[] = { "text/html; charset=utf-8", "text/plain;charset=\"ISO-8859-1\"",
        "text/html; charset=windows-1252", "text/plain; charset=utf-16", "text/plain; charset=utf-16le",
        "application/json", "text/html; charset=unknown", "" };
    const QByteArray &contentType = declared[size > 0 ? quint8(bytes[0]) % std::size(declared) : 0];
    const QString declaredText = HttpClient::decodeDeclared(bytes, contentType);
    if (contentType.contains("8859-1"))
        FUZZ_REQUIRE(declaredText == QString::fromLatin1(bytes));
    if (contentType == "application/json" || contentType.isEmpty())
        FUZZ_REQUIRE(declaredText == text);
    return 0;
}
