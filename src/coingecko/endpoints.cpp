/*
 * Reads the service addresses and the optional key from endpoints.ini over built-in defaults, then
 * hands the key to the request options or explains why it can't be used.
 */
#include "endpoints.h"

#include "core/inifile.h"
#include "demokey.h"

namespace {

void ReadAddress(const IniFile &ini, const QString &key, QString &address)
{
    QString value = TrimIniText(ini.readString(QStringLiteral("Endpoints"), key, QString()));
    while (value.endsWith(u'/'))
        value.chop(1);
    // A value of nothing but slashes is empty by now and keeps the default too.
    if (!value.isEmpty())
        address = value;
}

} // namespace

Endpoints Endpoints::load(const QString &dataFolder)
{
    Endpoints endpoints;
    // An empty folder stays empty, giving a relative path; adding the slash would point at the
    // root.
    const QString folder = dataFolder.isEmpty() || dataFolder.endsWith(u'/') ? dataFolder : dataFolder + u'/';
    IniFile ini(folder + QStringLiteral("endpoints.ini"));
    if (!ini.load())
        return endpoints; // unreadable: the defaults, and the file is left alone
    ReadAddress(ini, QStringLiteral("CoinGeckoApi"), endpoints.coinGeckoApi);
    ReadAddress(ini, QStringLiteral("MakerSite"), endpoints.makerSite);
    endpoints.demoApiKey = TrimIniText(ini.readString(QStringLiteral("Endpoints"), QStringLiteral("DemoApiKey"), {}));
    return endpoints;
}

HttpOptions Endpoints::coinGeckoOptions(HttpOptions base) const
{
    return WithDemoKey(std::move(base), demoApiKey, coinGeckoApi);
}

QString Endpoints::demoKeyNotice() const
{
    if (demoApiKey.isEmpty())
        return QString();
    QString why = DemoKeyProblem(demoApiKey);
    // The address is compared with itself, so this fails just when its own scheme or form rules
    // the key out.
    if (why.isEmpty() && !MaySendDemoKey(coinGeckoApi + QStringLiteral("/api/v3/ping"), coinGeckoApi))
        why = QStringLiteral("it goes only to a CoinGecko API address with https");
    return why.isEmpty() ? QString() : QStringLiteral("The Demo API key in endpoints.ini is not used: %1.").arg(why);
}
