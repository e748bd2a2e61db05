#include "languagefiles.h"

#include "platform/inifile.h"
#include "platform/utf8.h"

#include <QStringDecoder>

namespace {

const QString InfoTranslatedBy = QStringLiteral("INFO:Translated By");

// Windows-1252 at 0x80-0x9F; the five unassigned bytes keep their own code points, as Windows does.
constexpr char16_t Windows1252High[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = (b >= 0x80 && b <= 0x9F) ? Windows1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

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
    QString lowered = text;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

QString LanguageNameOf(const QString &fileName)
{
    const qsizetype end = fileName.indexOf(QLatin1String(".lang.txt"));
    return end < 0 ? QString() : fileName.first(end);
}
