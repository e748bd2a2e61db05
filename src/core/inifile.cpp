/*
 * Parses INI text into ordered sections and entries, answers lookups by name, and writes the whole
 * document back. Order lives in vectors, while hashes map the folded names to positions in them,
 * so code that adds or removes an element must keep both in step. load() reads the bytes and
 * leaves the rest to parse(); the write methods change memory alone until flush() is called.
 * Pointers from the find methods can go stale once an element is added to or removed from the
 * vector they point into.
 */
#include "inifile.h"
#include "savefile.h"
#include "utf8.h"

#include <QFile>
#include <limits>
#include <utility>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QString TrimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString TrimStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && IsBlank(text.at(start)))
        ++start;
    return text.mid(start);
}

// Names match without regard to case: two names are the same when their case-folded forms are.
QString NameKey(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

QString TrimIniText(const QString &text)
{
    return TrimStart(TrimEnd(text));
}

std::optional<int> ParseIniInteger(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" fails at the minus sign.
    if (i < text.size() && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix without digits, like empty text, is no number.
    if (i == text.size())
        return std::nullopt;

    // The magnitude may reach 2^31 for the most negative int.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so magnitude is at most 2^31 before the next multiplication
        // and can't overflow 64 bits. "2147483648" is refused, "-2147483648" passes.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{ }

IniFile::Entry *IniFile::Section::find(const QString &key)
{
    const auto it = index.constFind(NameKey(key));
    return it == index.constEnd() ? nullptr : &entries[*it];
}

const IniFile::Entry *IniFile::Section::find(const QString &key) const
{
    // The non-const lookup changes nothing, so casting const away just spares a second copy of it.
    return const_cast<Section *>(this)->find(key);
}

void IniFile::Section::append(const QString &key, const QString &value)
{
    // The size before the push is the new entry's position. Callers look the key up first; a
    // second insert of the same name would redirect the hash to the later entry.
    index.insert(NameKey(key), entries.size());
    entries.push_back({ key, value });
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(NameKey(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
}

IniFile::Section &IniFile::addSection(const QString &name)
{
    // The returned reference points into m_sections, so adding another section can invalidate it.
    m_sectionIndex.insert(NameKey(name), m_sections.size());
    m_sections.push_back({ name, {}, {} });
    return m_sections.back();
}

bool IniFile::load()
{
    // Emptied before the first check, so that no early return leaves the previous content behind.
    clear();
    m_error.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading breaks off, so the error state tells a short
    // read from a whole file.
    if (file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        return false;
    }
    if (!parse(bytes)) {
        m_error = QStringLiteral("The file is not valid UTF-8 text");
        return false;
    }
    return true;
}

bool IniFile::parse(const QByteArray &bytes)
{
    clear();
    const std::optional<QString> decoded = DecodeUtf8Strictly(bytes);
    if (!decoded)
        return false;
    const QString &text = *decoded;

    Section *current = nullptr;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QString line = TrimIniText(text.mid(pos, end - pos));
        // For a last line without a line break this is one past the size, which ends the loop.
        pos = end + 1;
        if (end < text.size() && text.at(end) == u'\r' && pos < text.size() && text.at(pos) == u'\n')
            ++pos;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // The test comes before the search for "=", so "[a=b]" opens a section named a=b.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            const QString name = TrimIniText(line.mid(1, line.size() - 2));
            current = findSection(name);
            if (!current)
                current = &addSection(name);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        const QString key = TrimEnd(line.left(eq));
        if (current->find(key))
            continue; // the first occurrence wins
        current->append(key, TrimStart(line.mid(eq + 1)));
    }
    return true;
}

QByteArray IniFile::serialize() const
{
    QByteArray out = Utf8Bom;
    for (const Section &s : m_sections) {
        out += '[' + s.name.toUtf8() + "]\r\n";
        for (const Entry &e : s.entries)
            out += e.key.toUtf8() + '=' + e.value.toUtf8() + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool IniFile::flush()
{
    // Cleared first so that errorString() tells of this attempt and not an earlier one.
    m_error.clear();
    return SaveFileAtomically(m_path, serialize(), &m_error);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && s->find(key);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *s = findSection(section);
    const Entry *e = s ? s->find(key) : nullptr;
    return e ? e->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Section *s = findSection(section);
    const Entry *e = s ? s->find(key) : nullptr;
    if (!e)
        return defaultValue;
    return ParseIniInteger(e->value).value_or(defaultValue);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString clean = value;
    // CR LF pairs go first so that each becomes one space; replaced singly they would leave two.
    clean.replace(QLatin1String("\r\n"), QLatin1String(" "));
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');

    Section *s = findSection(section);
    if (!s)
        s = &addSection(section);
    if (Entry *e = s->find(key))
        e->value = clean;
    else
        s->append(key, clean);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s || !s->find(key))
        return;
    // take() drops the hash entry and yields the position to erase. Entries behind it move up by
    // one, so their stored positions must follow: with a, b and c at 0, 1 and 2, removing b leaves
    // a at 0 and moves c to 1.
    const size_t at = s->index.take(NameKey(key));
    s->entries.erase(s->entries.begin() + qsizetype(at));
    for (auto it = s->index.begin(); it != s->index.end(); ++it) {
        if (*it > at)
            --*it;
    }
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries)
            names << e.key;
    }
    return names;
}

void IniFile::clear()
{
    // Both go together, since the hash holds positions in the vector. Path and error text stay.
    m_sections.clear();
    m_sectionIndex.clear();
}
