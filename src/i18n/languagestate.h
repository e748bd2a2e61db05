#pragma once

#include "core/textlookup.h"

#include <QString>
#include <QStringList>
#include <memory>

/// The name under which settings.ini keeps the choice of the built-in English, so that a language
/// file named English.lang.txt stays a choice of its own.
inline QString BuiltInEnglish()
{
    return QStringLiteral("English");
}

/// The program's language state: the language folder, the language files in it, and the one in use,
/// whose lines the text lookup reads. Filled once at start-up by ChooseLanguageFile and only read
/// afterwards, so a lookup may be handed to any window that lives shorter than the state.
class LanguageState
{
public:
    /// Fills the state from languageFolder. preferred is a language file name chosen by the user, or
    /// BuiltInEnglish for no file at all; an empty name, or one that is not a language file of the
    /// folder (a file since removed, or a name with a path in it), leaves the choice to the code table
    /// "LanguageCodes.csv" and the user's interface language uiLanguageId (a Windows LANGID).
    /// Returns the reason when the chosen file can't be read or is not valid UTF-8: the file counts as
    /// in use, but has no lines, so every text stays English. Otherwise returns an empty text.
    QString ChooseLanguageFile(const QString &preferred, const QString &languageFolder, int uiLanguageId);

    /// Appends the names of the entries of folder that match "*lang.txt" and are not folders (hidden
    /// ones too), in name order.
    void FindLanguageFiles(const QString &folder);

    /// The text lookup: the key's translation in the language file in use, else the key.
    QString lookup(const QString &key) const;

    /// The folder that was searched, without a trailing "/".
    const QString &LanguageFolder() const { return m_languageFolder; }
    const QStringList &LanguageFiles() const { return m_languageFiles; }
    /// The language in use ("German"); empty when none is.
    const QString &LanguageName() const { return m_languageName; }
    /// The full path of the language file in use; empty when no text is translated.
    const QString &LanguageFilePath() const { return m_languageFilePath; }
    const QStringList &LanguageLines() const { return m_languageLines; }

private:
    QString m_languageFolder;
    QStringList m_languageFiles;
    QString m_languageName;
    QString m_languageFilePath;
    QStringList m_languageLines;
};

/// A text lookup bound to the state; it keeps the state alive as long as it exists.
TextLookup LookupOf(std::shared_ptr<const LanguageState> state);
