// The language-file reader and the text lookup: no crash, strict UTF-8 or nothing, lines split at every
// CR LF, LF and CR, and each key looked up as a plain scan of the lines finds it.

#include "fuzzcheck.h"
#include "i18n/languagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const std::optional<QStringList> lines = DecodeLanguageFile(bytes);
    FUZZ_REQUIRE(lines.has_value() == FuzzValidUtf8(QByteArrayView(bytes).sliced(bom ? 3 : 0)));
    if (!lines)
        return 0;

    // The lines joined again give the text with each line end as "\n", less a last one.
    QString text = QString::fromUtf8(QByteArrayView(bytes).sliced(bom ? 3 : 0));
    if (bom && bytes.size() >= 6 && bytes.sliced(3).startsWith("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF)); // fromUtf8 drops a second mark as if it were the first
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    FUZZ_REQUIRE(lines->join(u'\n') == text || (lines->isEmpty() && text.isEmpty()));
    for (const QString &line : *lines)
        FUZZ_REQUIRE(!line.contains(u'\r') && !line.contains(u'\n'));

    // Keys taken from the file's own lines, and one that no line gives.
    QStringList keys = { QStringLiteral("ERROR"), QStringLiteral("INFO:Translated By") };
    for (qsizetype i = 0; i < std::min<qsizetype>(lines->size(), 40); ++i) {
        const QString &line = lines->at(i);
        const qsizetype close = line.lastIndexOf(u'}');
        if (line.startsWith(u'{') && close > 0)
            keys.append(line.mid(1, close - 1));
    }
    for (const QString &key : keys) {
        std::optional<QString> plain;
        for (const QString &line : *lines) {
            if (line.startsWith(u'{' + key + u'}')) {
                plain = line.mid(line.indexOf(u'}') + 1);
                break;
            }
        }
        FUZZ_REQUIRE(LanguageFileValue(*lines, key) == plain);
        FUZZ_REQUIRE(LookUpText(*lines, key) == (plain && !plain->isEmpty() ? *plain : key));
    }
    const QStringList translators = TranslatorsOf(*lines);
    const QString credit = LanguageFileValue(*lines, QStringLiteral("INFO:Translated By"))
                               .value_or(QStringLiteral("INFO:Translated By"));
    FUZZ_REQUIRE(translators.size() == (credit.isEmpty() ? 0 : credit.count(u',') + 1));
    return 0;
}
