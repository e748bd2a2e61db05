/*
 * Keeps the update settings in an ini file that is loaded anew for each call, so no values are
 * held in memory between calls. The writers must load before they set their keys and flush, so
 * that the keys they don't set stay in the file.
 */
#include "updatestore.h"

#include "core/inifile.h"

#include <QDir>

namespace {

const QString Section = QStringLiteral("Settings");
const QString ShowUpdateKey = QStringLiteral("ShowUpdate");
const QString LastUpdateCheckKey = QStringLiteral("LastUpdateCheck");
const QString LastUpdateCheckCountKey = QStringLiteral("LastUpdateCheckCount");

} // namespace

// m_path is built from m_folder, not from the moved-from parameter, which relies on m_folder being
// declared first in the class.
UpdateStore::UpdateStore(QString folder)
    : m_folder(std::move(folder))
    , m_path(QDir(m_folder).filePath(QStringLiteral("update.ini")))
{ }

UpdateStoreValues UpdateStore::read() const
{
    QDir().mkpath(m_folder);
    IniFile ini(m_path);
    ini.load();
    UpdateStoreValues values;
    // The struct's own defaults serve as the fallbacks, so they are defined in one place.
    values.showUpdate = ini.readInteger(Section, ShowUpdateKey, values.showUpdate);
    values.lastUpdateCheck = ini.readString(Section, LastUpdateCheckKey, values.lastUpdateCheck);
    values.lastUpdateCheckCount = ini.readInteger(Section, LastUpdateCheckCountKey, values.lastUpdateCheckCount);
    return values;
}

bool UpdateStore::writeCount(const QString &date, int count)
{
    IniFile ini(m_path);
    ini.load();
    ini.writeString(Section, LastUpdateCheckKey, date);
    ini.writeInteger(Section, LastUpdateCheckCountKey, count);
    // flush() isn't tried when the folder can't be made.
    return QDir().mkpath(m_folder) && ini.flush();
}

bool UpdateStore::writeShowUpdate(int value, QString *error)
{
    IniFile ini(m_path);
    ini.load();
    ini.writeInteger(Section, ShowUpdateKey, value);
    // A folder that can't be made shows in the write's own reason.
    QDir().mkpath(m_folder);
    if (ini.flush())
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}
