#pragma once

#include <QString>

class IniFile;

/// Where the language files are for a program in programFolder: its "Languages" folder when it has one
/// (a portable copy, the build tree), else "../share/pricelume/Languages" beside it (an installed copy).
QString LanguageFolderBeside(const QString &programFolder);

/// The running program's language folder.
QString ProgramLanguageFolder();

/// The language choice kept in settings.ini, section "Language", key "File": a language file name, or
/// "English" for the built-in English; empty when the user has chosen nothing.
QString StoredLanguageChoice(const IniFile &settings);
/// Keeps the choice of fileName, or of the built-in English when fileName is empty. Only the document
/// changes; the caller writes it.
void StoreLanguageChoice(IniFile &settings, const QString &fileName);
