/*
 * Reads language files and the code table in two stages: the Decode functions turn bytes into
 * lines, and the lookups then scan those lines from the top, the first match winning. No index or
 * state is kept, so each lookup costs a pass over the lines. A language file with bad UTF-8 is
 * refused as a whole, while the code table falls back to Windows-1252 when it has no byte-order
 * mark.
 */
#include "languagefiles.h"

#include "core/inifile.h"
#include "core/utf8.h"
#include "core/windows1252.h"

#include <QStringDecoder>

namespace {

const QString InfoTranslatedBy = QStringLiteral("INFO:Translated By");

// Stateless, so an incomplete character at the end counts as an error now instead of being held
// back for a further call.
QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

bool BeginsWith(QByteArrayView bytes, QByteArrayView prefix)
{
    return bytes.size() >= prefix.size() && bytes.first(prefix.size()) == prefix;
}

} // namespace

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // Takes CR LF as one line end; otherwise the LF would add an empty line. "a\r\n\nb" gives
        // "a", "" and "b".
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QStringList> DecodeLanguageFile(QByteArrayView bytes)
{
    const std::optional<QString> text = DecodeUtf8Strictly(bytes);
    if (!text)
        return std::nullopt;
    return SplitTextLines(*text);
}

QStringList DecodeCodeTable(QByteArrayView bytes)
{
    if (BeginsWith(bytes, "\xEF\xBB\xBF"))
        return SplitTextLines(Decode(QStringConverter::Utf8, bytes.sliced(3)));
    if (BeginsWith(bytes, "\xFF\xFE"))
        return SplitTextLines(Decode(QStringConverter::Utf16LE, bytes.sliced(2)));
    if (BeginsWith(bytes, "\xFE\xFF"))
        return SplitTextLines(Decode(QStringConverter::Utf16BE, bytes.sliced(2)));
    return SplitTextLines(DecodeWindows1252(bytes));
}

QString CodeTableFile(const QStringList &lines, const QString &code)
{
    for (const QString &line : lines) {
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        // Compared as text, not as numbers: "01031" doesn't match "1031".
        if (TrimIniText(line.first(comma)) == code)
            return TrimIniText(line.sliced(comma + 1));
    }
    return {};
}

std::optional<QString> LanguageFileValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        // "{" + key + "}" at the start; the value follows the line's first "}", which is the key's
        // closing brace unless the key itself holds one.
        if (line.size() < key.size() + 2 || line.at(0) != u'{' || line.at(key.size() + 1) != u'}'
            || QStringView(line).sliced(1, key.size()) != key)
            continue;
        // For the key "a}b", the line "{a}b}c" matches but gives "b}c", as the cut is at the first
        // brace.
        return line.sliced(line.indexOf(u'}') + 1);
    }
    return std::nullopt;
}

QString LookUpText(const QStringList &lines, const QString &key)
{
    const std::optional<QString> value = LanguageFileValue(lines, key);
    return value && !value->isEmpty() ? *value : key;
}

QStringList TranslatorsOf(const QStringList &lines)
{
    // Only a missing line falls back to the key; a present but empty value stays empty. It needs
    // the check below because splitting an empty text would give one empty entry.
    const QString credit = LanguageFileValue(lines, InfoTranslatedBy).value_or(InfoTranslatedBy);
    if (credit.isEmpty())
        return {};
    QStringList names = credit.split(u',');
    for (QString &name : names)
        name = TrimIniText(name);
    return names;
}

QString LowerAsciiLetters(const QString &text)
{
    // QString::toLower() would also change letters outside ASCII, such as "Ä".
    QString lowered = text;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

QString LanguageNameOf(const QString &fileName)
{
    // The search is case-sensitive and ignores what follows the match: "German.lang.txt" gives
    // "German", "German.LANG.TXT" an empty text.
    const qsizetype end = fileName.indexOf(QLatin1String(".lang.txt"));
    return end < 0 ? QString() : fileName.first(end);
}
