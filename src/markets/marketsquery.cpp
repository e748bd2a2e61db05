/*
 * Builds the request URLs in two passes: the ids are first filtered and encoded, then cut into
 * batches, so blanks and repeats take no place in a batch.
 */
#include "marketsquery.h"

#include <QSet>
#include <QUrl>

QStringList MarketsRequestUrls(const QString &apiBase, const QStringList &ids, const QString &vsCurrency)
{
    QStringList asked;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        asked << QString::fromLatin1(QUrl::toPercentEncoding(id));
    }
    const QString head = apiBase + QStringLiteral("/api/v3/coins/markets?vs_currency=")
        + QString::fromLatin1(QUrl::toPercentEncoding(vsCurrency)) + QStringLiteral("&ids=");
    // arg() runs on the tail alone, since it could take an encoded "%2C" for a place marker.
    const QString tail = QStringLiteral("&sparkline=true&price_change_percentage=1h,24h,7d&precision=full&per_page=%1"
                                        "&page=1")
                             .arg(MarketsIdsPerRequest);
    QStringList urls;
    // 600 ids give batches of 250, 250 and 100.
    for (qsizetype from = 0; from < asked.size(); from += MarketsIdsPerRequest)
        urls << head + asked.mid(from, MarketsIdsPerRequest).join(u',') + tail;
    return urls;
}
