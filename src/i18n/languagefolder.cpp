/*
 * Finds the folder of the language files and keeps the user's language choice in the settings.
 */
#include "languagefolder.h"

#include "core/inifile.h"
#include "i18n/languagestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString SectionName = QStringLiteral("Language");
const QString KeyName = QStringLiteral("File");

} // namespace

QString LanguageFolderBeside(const QString &programFolder)
{
    const QString portable = QDir::cleanPath(programFolder + QStringLiteral("/Languages"));
    if (QFileInfo(portable).isDir())
        return portable;
    // cleanPath works on the text alone: "/usr/bin" gives "/usr/share/pricelume/Languages".
    // Whether that folder exists is left to ChooseLanguageFile.
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/pricelume/Languages"));
}

QString ProgramLanguageFolder()
{
    return LanguageFolderBeside(QCoreApplication::applicationDirPath());
}

QString StoredLanguageChoice(const IniFile &settings)
{
    return settings.readString(SectionName, KeyName, QString());
}

void StoreLanguageChoice(IniFile &settings, const QString &fileName)
{
    // An empty name would read back as no choice, and ChooseLanguageFile would go by the interface
    // language instead.
    settings.writeString(SectionName, KeyName, fileName.isEmpty() ? BuiltInEnglish() : fileName);
}
