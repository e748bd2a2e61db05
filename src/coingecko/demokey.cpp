/*
 * Decides whether a key can stand in a request header and whether a given URL may receive it.
 * WithDemoKey joins both checks in a callback stored in the HTTP options; the callback owns copies
 * of the key and the API address and answers for the URL it is given, with an empty list when
 * either check fails.
 */
#include "demokey.h"

#include "net/httpclient.h"

#include <QUrl>

namespace {

bool isLoopback(const QString &host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.front() != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // toInt() takes a leading plus and extra zeros, so the sign and the length are checked
        // apart: "+1" and "0001" are refused, "001" passes.
        if (!ok || value < 0 || value > 255 || part.size() > 3 || part.startsWith(u'+'))
            return false;
    }
    return true;
}

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

bool MaySendDemoKey(const QString &url, const QString &coinGeckoApi)
{
    const QUrl api(coinGeckoApi, QUrl::StrictMode);
    const QUrl request(url, QUrl::StrictMode);
    if (!api.isValid() || !request.isValid() || api.host().isEmpty())
        return false;
    const QString scheme = api.scheme().toLower();
    const QString host = api.host(QUrl::FullyEncoded).toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(host)))
        return false;
    // A missing port counts as the scheme's default, so an https address without a port matches
    // one with :443 but not one with :8443.
    return request.scheme().toLower() == scheme && request.host(QUrl::FullyEncoded).toLower() == host
        && request.port(defaultPort(scheme)) == api.port(defaultPort(scheme));
}

bool IsUsableDemoKey(QStringView key)
{
    return DemoKeyProblem(key).isEmpty();
}

QString DemoKeyProblem(QStringView key)
{
    if (key.isEmpty())
        return QStringLiteral("it is empty");
    if (key.size() > 128)
        return QStringLiteral("it is longer than 128 characters");
    bool notAscii = false;
    for (QChar c : key) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7F)
            return QStringLiteral("it holds a blank or a control character");
        // Only noted here, because a blank further on takes precedence in the answer.
        notAscii = notAscii || c.unicode() > 0x7E;
    }
    return notAscii ? QStringLiteral("it holds a character that is not ASCII") : QString();
}

HttpOptions WithDemoKey(HttpOptions base, const QString &key, const QString &coinGeckoApi)
{
    if (key.isEmpty())
        return base;
    base.headersFor = [key, coinGeckoApi](const QString &url) {
        QList<QByteArray> lines;
        if (IsUsableDemoKey(key) && MaySendDemoKey(url, coinGeckoApi))
            lines.append(QByteArray(DemoKeyHeader) + ": " + key.toLatin1());
        return lines;
    };
    return base;
}
