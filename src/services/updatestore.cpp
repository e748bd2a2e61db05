#include "updatestore.h"

#include "platform/inifile.h"

#include <QDir>

namespace {

const QString Section = QStringLiteral("Settings");
const QString ShowUpdateKey = QStringLiteral("ShowUpdate");
const QString LastUpdateCheckKey = QStringLiteral("LastUpdateCheck");
const QString LastUpdateCheckCountKey = QStringLiteral("LastUpdateCheckCount");

} // namespace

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
    return QDir().mkpath(m_folder) && ini.flush();
}

bool UpdateStore::writeShowUpdate(int value)
{
    IniFile ini(m_path);
    ini.load();
    ini.writeInteger(Section, ShowUpdateKey, value);
    return QDir().mkpath(m_folder) && ini.flush();
}
