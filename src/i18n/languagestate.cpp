/*
 * Picks the language file, loads its lines and answers text lookups from them. ChooseLanguageFile
 * lists the folder, takes the user's choice or else the file that the code table gives for the
 * interface language, and decodes it; lookup then reads the stored lines. Where no file is chosen
 * the path stays empty, and lookup hands back the key itself.
 */
#include "languagestate.h"

#include "core/inifile.h"
#include "i18n/languagefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString CodeTableName = QStringLiteral("LanguageCodes.csv");

} // namespace

QString LanguageState::ChooseLanguageFile(const QString &preferred, const QString &languageFolder, int uiLanguageId)
{
    m_languageFolder = QDir::cleanPath(languageFolder);
    // FindLanguageFiles appends, so without this a second call would list the files twice.
    m_languageFiles.clear();
    m_languageName.clear();
    m_languageFilePath.clear();
    m_languageLines.clear();
    if (!QFileInfo(m_languageFolder).isDir())
        return {};
    FindLanguageFiles(m_languageFolder);

    QString chosen = TrimIniText(preferred);
    // The file list is already filled here, so the language window can still offer the other
    // languages.
    if (chosen == BuiltInEnglish())
        return {};
    // Only a plain name of the folder's own files is opened, never a path that a hand-edited
    // settings file could point elsewhere.
    if (!m_languageFiles.contains(chosen))
        chosen.clear();

    if (chosen.isEmpty()) {
        QFile table(m_languageFolder + u'/' + CodeTableName);
        if (!table.open(QIODevice::ReadOnly))
            return {};
        const QString wanted
            = LowerAsciiLetters(CodeTableFile(DecodeCodeTable(table.readAll()), QString::number(uiLanguageId)));
        if (wanted.isEmpty())
            return {};
        // The table's spelling may differ in case from the file's. The name is taken from the
        // list, since a case-sensitive file system would not find the table's spelling.
        for (const QString &file : std::as_const(m_languageFiles)) {
            if (LowerAsciiLetters(file) == wanted) {
                chosen = file;
                break;
            }
        }
        if (chosen.isEmpty())
            return {};
    }

    // Like a missing file, anything but a file (a folder, a pipe, a broken link) is no language.
    const QString path = m_languageFolder + u'/' + chosen;
    if (!QFileInfo(path).isFile())
        return {};
    // Name and path are set before the file is opened: when that fails they stay, while the lines
    // remain empty.
    m_languageName = LanguageNameOf(chosen);
    m_languageFilePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open the language file \"%1\": %2").arg(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read the language file \"%1\": %2").arg(path, file.errorString());
    std::optional<QStringList> lines = DecodeLanguageFile(bytes);
    if (!lines)
        return QStringLiteral("The language file \"%1\" is not valid UTF-8 text; the program runs in English.")
            .arg(path);
    m_languageLines = std::move(*lines);
    return {};
}

void LanguageState::FindLanguageFiles(const QString &folder)
{
    QDir dir(folder);
    dir.setNameFilters({ QStringLiteral("*lang.txt") });
    // System also lists pipes and broken links; ChooseLanguageFile turns them away with its isFile
    // test.
    dir.setFilter(QDir::Files | QDir::System | QDir::Hidden | QDir::CaseSensitive);
    dir.setSorting(QDir::Name);
    m_languageFiles.append(dir.entryList());
}

QString LanguageState::lookup(const QString &key) const
{
    if (m_languageFilePath.isEmpty())
        return key;
    return LookUpText(m_languageLines, key);
}

TextLookup LookupOf(std::shared_ptr<const LanguageState> state)
{
    // The state must not be null, as each lookup goes through it.
    return [state = std::move(state)](const QString &key) { return state->lookup(key); };
}
