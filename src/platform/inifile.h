#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/// An INI document held in memory and written back whole.
///
/// Reading: lines are trimmed; empty lines and lines starting with ";" are skipped; "[name]" opens a
/// section; "name=value" gives a key (name trimmed at its end, value trimmed at its start). Section and
/// key names match without regard to case. Writing: UTF-8 with a byte-order mark, CR LF line ends,
/// sections and keys in the order in which they first entered the document, an empty line after
/// each section. Integers read as decimal or as hexadecimal after "0x" or "$".
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path);

    /// Reads the file at path(). A missing file gives an empty document. Returns false (and leaves
    /// the document empty) when the file can't be read or is not valid UTF-8.
    bool load();
    /// Parses document text (UTF-8 bytes, an optional byte-order mark). False when not valid UTF-8.
    bool parse(const QByteArray &bytes);

    /// Writes the whole document atomically (a temporary file beside it, then a rename).
    /// Returns false with errorString() set when the file can't be written; the document stays.
    bool flush();
    QString errorString() const { return m_error; }

    QByteArray serialize() const;

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    bool contains(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void clear();

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_path;
    QString m_error;
    std::vector<Section> m_sections;
};

/// Parses an integer as the settings store does: decimal, or hexadecimal after "0x"/"0X" or "$";
/// an optional sign; surrounding blanks are not accepted.
std::optional<int> ParseIniInteger(const QString &text);
