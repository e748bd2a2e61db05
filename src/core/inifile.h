#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/// An INI document held in memory and written back whole.
///
/// Reading: lines (CR LF, LF or CR) are trimmed of blanks and control characters; empty lines and lines
/// starting with ";" are skipped; "[name]" opens a section (name trimmed); in a section, "name=value"
/// gives a key (the name is the text before the first "=", trimmed at its end; the value is everything
/// after it, trimmed at its start). Lines before the first section and lines without "=" are ignored.
/// Section and key names match without regard to case. A section that appears twice is merged into
/// its first appearance; a key that appears twice in a section keeps its first value and its first
/// place, and the later lines are dropped from the document.
///
/// Writing: UTF-8 with a byte-order mark, CR LF line ends, sections and keys in the order in which they
/// first entered the document (a key keeps the spelling it entered with), an empty line after each
/// section. Integers are written in decimal and read as decimal or as hexadecimal after "0x" or "$".
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path);

    /// Reads the file at path(). A missing file gives an empty document. Returns false (and leaves
    /// the document empty) when the file can't be read or is not valid UTF-8.
    bool load();
    /// Parses document text (UTF-8 bytes, an optional byte-order mark), replacing the document.
    /// False (and an empty document) when the bytes are not valid UTF-8.
    bool parse(const QByteArray &bytes);

    /// Writes the whole document atomically (a temporary file beside it, then a rename).
    /// Returns false with errorString() set when the file can't be written; the document stays.
    bool flush();
    QString errorString() const { return m_error; }

    /// The document as flush() writes it.
    QByteArray serialize() const;

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    bool contains(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    /// The key's value as an integer (see ParseIniInteger); defaultValue when absent or not an integer.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    /// Sets a key, appending the section and the key when new. Line breaks in the value become
    /// spaces, since a value can't span lines and must not smuggle in keys or sections.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    /// Removes a key, when there; the section stays, even when left empty.
    void removeKey(const QString &section, const QString &key);
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void clear();

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    // Beside each ordered list, a hash from the case-folded name to its place, so that reading a file of
    // n keys takes time linear in n.
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, size_t> index;
        Entry *find(const QString &key);
        const Entry *find(const QString &key) const;
        void append(const QString &key, const QString &value);
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Section &addSection(const QString &name);

    QString m_path;
    QString m_error;
    std::vector<Section> m_sections;
    QHash<QString, size_t> m_sectionIndex;
};

/// Parses an integer as the settings store does: decimal, or hexadecimal after "0x"/"0X" or "$";
/// an optional sign; surrounding blanks are not accepted; values outside int's range are rejected.
std::optional<int> ParseIniInteger(const QString &text);

/// Trims characters up to and including the space (blanks and control characters) from both ends.
QString TrimIniText(const QString &text);
