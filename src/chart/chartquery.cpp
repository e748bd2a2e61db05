/*
 * Turns settings text and query values into the lists and the request address the charts use.
 * Favourites are split by position, so an empty part must keep its place for the three lists to
 * stay in step. The address is joined from parts encoded one by one, while the base goes in as
 * given.
 */
#include "chartquery.h"

#include <QUrl>

QStringList SplitFavorites(const QString &text)
{
    // Splitting "" with empty parts kept would give one empty entry instead of none.
    if (text.isEmpty())
        return {};
    return text.split(u',', Qt::KeepEmptyParts);
}

FavoriteLists FavoriteLists::build(const QString &ids, const QString &names, const QString &symbols)
{
    FavoriteLists lists;
    lists.ids = SplitFavorites(ids);
    lists.names = SplitFavorites(names);
    lists.symbols = SplitFavorites(symbols);
    return lists;
}

QStringList FavoriteLists::itemTexts() const
{
    QStringList items;
    items.reserve(ids.size());
    // value() gives "" past the end: ids "a,b" with names "A,B" and symbols "x" give "A (x)" and
    // "B ()".
    for (qsizetype i = 0; i < ids.size(); ++i)
        items << names.value(i) + QStringLiteral(" (") + symbols.value(i) + u')';
    return items;
}

const QList<Currency> &Currencies()
{
    static const QList<Currency> currencies = {
        { QStringLiteral("USD"), QStringLiteral("usd") },
        { QStringLiteral("EUR"), QStringLiteral("eur") },
        { QStringLiteral("GBP"), QStringLiteral("gbp") },
        { QStringLiteral("CAD"), QStringLiteral("cad") },
        { QStringLiteral("TRY"), QStringLiteral("try") },
        { QStringLiteral("Bitcoin (Btc)"), QStringLiteral("btc") },
        { QStringLiteral("BNB (Bnb)"), QStringLiteral("bnb") },
    };
    return currencies;
}

QString DaysTextFor(int value)
{
    return value == 0 ? QStringLiteral("1") : QString::number(value);
}

QString ChartRequestUrl(
    const QString &apiBase, const QString &coinId, const QString &vsCurrency, const QString &daysText)
{
    const auto encode = [](const QString &part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); };
    // "." and ".." as a path segment would be taken as a step within the path (to /api/v3/market_chart):
    // their dots are encoded, so that they stay an id.
    const bool dotSegment = coinId == u"." || coinId == u"..";
    // Percent-encoding leaves dots alone, so they are replaced by hand; encoding the result again
    // would turn "%2E" into "%252E". Another id such as "a/b" becomes "a%2Fb".
    const QString coinSegment = dotSegment ? QString(coinId).replace(u'.', QLatin1String("%2E")) : encode(coinId);
    return apiBase + QStringLiteral("/api/v3/coins/") + coinSegment + QStringLiteral("/market_chart?vs_currency=")
        + encode(vsCurrency) + QStringLiteral("&days=") + encode(daysText);
}
