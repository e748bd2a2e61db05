/*
 * Keeps the settings in memory as text and merges them into an ini file that other programs may
 * change too. One table gives each key its name and default text, which the getters fall back on.
 * Two documents carry the state: m_ini holds the current values and m_base the file as last read
 * or written, so their difference is what still has to be written. The store calls change m_ini
 * and go through write(), which leaves the merge to flush() and adds a retry and the report. Call
 * open() first, since it fills both documents.
 */
#include "settings.h"

#include "app/datafolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <iterator>

namespace {

// The three default lists run in parallel: the same position in each describes one coin, such as
// the tenth with ripple, XRP and xrp. Add, remove or reorder entries in all three together.
const char DefaultIds[] = "avalanche-2,binancecoin,bitcoin,cardano,dogecoin,ethereum,ethereum-classic,litecoin,"
                          "polkadot,ripple,solana,tether,usd-coin";
const char DefaultNames[] = "Avalanche,BNB,Bitcoin,Cardano,Dogecoin,Ethereum,Ethereum Classic,Litecoin,Polkadot,XRP,"
                            "Solana,Tether,USD Coin";
const char DefaultSymbols[] = "avax,bnb,btc,ada,doge,eth,etc,ltc,dot,xrp,sol,usdt,usdc";

struct KeyInfo
{
    SettingKey key;
    const char *name;
    const char *defaultText;
};

// In enum order, so that a key indexes its row.
constexpr KeyInfo Keys[] = {
    { SettingKey::Days, "Days", "365" },
    { SettingKey::Cryptocurrency, "Cryptocurrency", "Bitcoin (btc)" },
    { SettingKey::Price, "Price", "" },
    { SettingKey::FavoriteIds, "FavoriteIds", DefaultIds },
    { SettingKey::FavoriteNames, "FavoriteNames", DefaultNames },
    { SettingKey::FavoriteSymbols, "FavoriteSymbols", DefaultSymbols },
    { SettingKey::Theme, "Theme", "Auto" },
    { SettingKey::StayOnTop, "StayOnTop", "OFF" },
    { SettingKey::View3D, "3D", "OFF" },
    { SettingKey::Points, "Points", "ON" },
    { SettingKey::MarketCapitalization, "MarketCapitalization", "ON" },
    { SettingKey::MinimizeToSystemTray, "MinimizeToSystemTray", "OFF" },
    { SettingKey::AutoRefresh, "AutoRefresh", "OFF" },
    { SettingKey::AutoRefreshInterval, "AutoRefreshInterval", "60" },
    { SettingKey::Left, "Left", "0" },
    { SettingKey::Top, "Top", "0" },
    { SettingKey::Width, "Width", "0" },
    { SettingKey::Height, "Height", "0" },
    { SettingKey::WindowState, "WindowState", "Normal" },
    { SettingKey::Crosshair, "Crosshair", "ON" },
    { SettingKey::TimeAxis, "TimeAxis", "OFF" },
    { SettingKey::LogarithmicScale, "LogarithmicScale", "OFF" },
    { SettingKey::FullPrecisionPrices, "FullPrecisionPrices", "OFF" },
    { SettingKey::ChartType, "ChartType", "Line" },
    { SettingKey::LowerChart, "LowerChart", "MarketCapitalization" },
    { SettingKey::MovingAverages, "MovingAverages", "OFF" },
    { SettingKey::MovingAverageDays1, "MovingAverageDays1", "7" },
    { SettingKey::MovingAverageDays2, "MovingAverageDays2", "30" },
    { SettingKey::MovingAverageCandles1, "MovingAverageCandles1", "20" },
    { SettingKey::MovingAverageCandles2, "MovingAverageCandles2", "50" },
    { SettingKey::CompareWith, "CompareWith", "" },
};

// The count goes by the last enumerator, so a key added after CompareWith must take its place
// here; otherwise a forgotten row would go unnoticed and Info() would index past the table.
static_assert(std::size(Keys) == static_cast<size_t>(SettingKey::CompareWith) + 1);

constexpr bool TableInEnumOrder()
{
    for (size_t i = 0; i < std::size(Keys); ++i) {
        if (static_cast<size_t>(Keys[i].key) != i)
            return false;
    }
    return true;
}
static_assert(TableInEnumOrder());

const KeyInfo &Info(SettingKey key)
{
    return Keys[static_cast<size_t>(key)];
}

QString Section()
{
    return QString::fromLatin1(Settings::SectionName);
}

} // namespace

Settings::Settings(const QString &filePath)
    : m_ini(filePath)
{ }

void Settings::open()
{
    if (!m_ini.load()) {
        // An unreadable or garbled file is dropped; the run starts with defaults.
        QFile::remove(m_ini.path());
        if (!m_ini.load())
            m_ini.clear(); // still unreadable (e.g. a folder of that name): run on the in-memory document
    }
    m_base = m_ini;
}

QString Settings::keyName(SettingKey key)
{
    return QString::fromLatin1(Info(key).name);
}

QString Settings::defaultText(SettingKey key)
{
    return QString::fromUtf8(Info(key).defaultText);
}

bool Settings::contains(SettingKey key) const
{
    return m_ini.contains(Section(), keyName(key));
}

QString Settings::text(SettingKey key) const
{
    return m_ini.readString(Section(), keyName(key), defaultText(key));
}

int Settings::integer(SettingKey key) const
{
    // The default is parsed from its text: an absent Days gives 365, and a default that doesn't
    // parse gives 0.
    return m_ini.readInteger(Section(), keyName(key), ParseIniInteger(defaultText(key)).value_or(0));
}

bool Settings::isOn(SettingKey key) const
{
    const QString value = m_ini.readString(Section(), keyName(key), QString());
    // Any other text falls to the default side, as does an absent key: Points is on by default, so
    // "off" in small letters still reads as on, while "on" for StayOnTop reads as off.
    if (defaultText(key) == QLatin1String("ON"))
        return value != QLatin1String("OFF");
    return value == QLatin1String("ON");
}

QString Settings::favorites(SettingKey key) const
{
    const QString value = m_ini.readString(Section(), keyName(key), QString());
    return TrimIniText(value).isEmpty() ? defaultText(key) : value;
}

void Settings::setText(SettingKey key, const QString &value)
{
    m_ini.writeString(Section(), keyName(key), value);
}

void Settings::setInteger(SettingKey key, int value)
{
    m_ini.writeInteger(Section(), keyName(key), value);
}

void Settings::setOn(SettingKey key, bool on)
{
    setText(key, on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void Settings::remove(SettingKey key)
{
    m_ini.removeKey(Section(), keyName(key));
}

bool Settings::storeRemoved(SettingKey key)
{
    remove(key);
    return write();
}

bool Settings::storeText(SettingKey key, const QString &value)
{
    setText(key, value);
    return write();
}

bool Settings::storeInteger(SettingKey key, int value)
{
    setInteger(key, value);
    return write();
}

bool Settings::storeOn(SettingKey key, bool on)
{
    setOn(key, on);
    return write();
}

bool Settings::storeTogether(const std::function<void(Settings &)> &change)
{
    // The copy includes changes left over from earlier failed writes, so they stay pending after a
    // rollback. Let change use only the set* calls and remove(): a store* call inside it would
    // write the file halfway, and restoring m_ini doesn't undo that.
    const IniFile before = m_ini;
    change(*this);
    if (write())
        return true;
    m_ini = before;
    return false;
}

bool Settings::write()
{
    if (flush())
        return true;
    QString reason = m_error;
    // When the folder is missing its reason (say, a permission) is the one that counts, not the file's
    // "No such file or directory".
    const QString folder = QFileInfo(m_ini.path()).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        QString folderError;
        if (CreateFolder(folder, &folderError) && flush())
            return true;
        // An empty folderError points to the retried flush(), whose reason has replaced the first
        // one in m_error.
        reason = folderError.isEmpty() ? m_error : folderError;
    }
    if (m_writeFailure)
        m_writeFailure(m_ini.path(), reason);
    return false;
}

bool Settings::flush()
{
    // Another writer holds the lock for a moment at most; one that died leaves a stale lock, which is
    // taken over. Without the lock (a folder that is missing or read-only) the write still goes ahead
    // and fails or works as it would.
    QLockFile lock(m_ini.path() + QStringLiteral(".lock"));
    // Both times are in milliseconds: the caller may block for up to 5 seconds, and a lock older
    // than 10 seconds counts as stale. Once taken, the lock is held until the function returns, so
    // reading, merging and writing form one turn.
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);

    IniFile merged(m_ini.path());
    if (!merged.load())
        merged.clear(); // unreadable or garbled: nothing of others' to keep
    for (const QString &section : m_ini.sections()) {
        for (const QString &key : m_ini.keys(section)) {
            const QString value = m_ini.readString(section, key, QString());
            // With Days 365 in m_base and 30 in m_ini, 30 is written, while a Theme that only
            // another program changed is left alone. If both changed Days, this store's value
            // wins. The contains() test catches a new key with empty text, which would otherwise
            // equal the empty fallback.
            if (!m_base.contains(section, key) || m_base.readString(section, key, QString()) != value)
                merged.writeString(section, key, value);
        }
    }
    // A key counts as removed only if m_base had it; one that another program has added since is
    // in neither document and stays.
    for (const QString &section : m_base.sections()) {
        for (const QString &key : m_base.keys(section)) {
            if (!m_ini.contains(section, key))
                merged.removeKey(section, key);
        }
    }
    if (!merged.flush()) {
        // m_ini and m_base are untouched at this point, so the next try finds the same changes
        // again.
        m_error = merged.errorString();
        return false;
    }
    m_error.clear();
    // Taking over the merged result brings in what others wrote, so getters may answer differently
    // after a write. With both documents equal, nothing is pending.
    m_ini = merged;
    m_base = merged;
    return true;
}

QString Settings::defaultFavoriteIds()
{
    return QString::fromLatin1(DefaultIds);
}

QString Settings::defaultFavoriteNames()
{
    return QString::fromLatin1(DefaultNames);
}

QString Settings::defaultFavoriteSymbols()
{
    return QString::fromLatin1(DefaultSymbols);
}
