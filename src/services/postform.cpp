/*
 * Decides where a form may be sent, sends it and decodes the reply. PostForm asks IsPostAllowed
 * before it touches the network. That check and MakerPageUrl both rely on IsLoopbackHost, so they
 * make the same exception to https.
 */
#include "postform.h"

#include "net/httpclient.h"

#include <QUrl>

bool IsLoopbackHost(const QString &host)
{
    QString h = host.toLower();
    // One final dot only marks a fully qualified name, so "localhost." counts as "localhost".
    if (h.endsWith(u'.'))
        h.chop(1);
    if (h == QLatin1String("localhost") || h == QLatin1String("::1"))
        return true;
    // QUrl writes IPv4 hosts in their canonical dotted form ("127.1" becomes "127.0.0.1").
    const QStringList parts = h.split(u'.');
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // An empty part fails toInt, and the length limit turns down "0001" although its value is
        // 1.
        if (!ok || value < 0 || value > 255 || part.size() > 3)
            return false;
    }
    return true;
}

bool IsPostAllowed(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(u.host()));
}

QString PostForm(const QString &url, const FormFields &fields, int timeLimitMs, const std::atomic<bool> *cancel)
{
    if (!IsPostAllowed(url)) {
        // The message names the host alone when there is one, which keeps the path and query out
        // of it.
        throw HttpError(HttpError::Kind::Tls,
            QStringLiteral("Refused to send to %1 without https")
                .arg(QUrl(url).host().isEmpty() ? url : QUrl(url).host()));
    }
    QByteArray contentType;
    const QByteArray body = HttpClient::postForm(url, fields, timeLimitMs, cancel, &contentType);
    return HttpClient::decodeDeclared(body, contentType);
}

QString MakerPageUrl(const QString &makerSite, const QString &path)
{
    QUrl url(makerSite);
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && !IsLoopbackHost(url.host()))
        url.setScheme(QStringLiteral("https"));
    QString base = url.toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + path;
}
