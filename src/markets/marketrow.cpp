/*
 * Joins market rows to coin ids through hash lookups, so the work grows linearly with both lists.
 * Ids are compared exactly, and the first row of an id wins wherever duplicates occur.
 */
#include "marketrow.h"

#include <QHash>
#include <QSet>

std::vector<MarketRow> UniqueMarketRows(std::vector<MarketRow> rows)
{
    QSet<QString> seen;
    seen.reserve(qsizetype(rows.size()));
    std::vector<MarketRow> unique;
    unique.reserve(rows.size());
    for (MarketRow &row : rows) {
        if (seen.contains(row.id))
            continue;
        // The id is noted before the move below, after which row.id can no longer be relied on.
        seen.insert(row.id);
        unique.push_back(std::move(row));
    }
    return unique;
}

QString NotFoundOnCoinGeckoText()
{
    return QStringLiteral("not found on CoinGecko");
}

std::vector<WatchlistLine> LineUpWithFavorites(const std::vector<MarketRow> &rows, const QStringList &ids)
{
    QHash<QString, size_t> first;
    first.reserve(qsizetype(rows.size()));
    // QHash::insert replaces: walking backwards, the first row of an id is the one left.
    for (size_t i = rows.size(); i-- > 0;)
        first.insert(rows[i].id, i);
    std::vector<WatchlistLine> lines;
    lines.reserve(size_t(ids.size()));
    for (const QString &id : ids) {
        WatchlistLine line { id, std::nullopt };
        // The row is copied, not moved: an id asked twice gets two full lines. An id without a row
        // keeps nullopt.
        if (const auto it = first.constFind(id); it != first.cend())
            line.row = rows[*it];
        lines.push_back(std::move(line));
    }
    return lines;
}

QStringList IdsNotFound(const std::vector<MarketRow> &rows, const QStringList &ids)
{
    QSet<QString> named;
    named.reserve(qsizetype(rows.size()));
    for (const MarketRow &row : rows)
        named.insert(row.id);
    QStringList missing;
    QSet<QString> told;
    // told drops repeats among the asked ids: a, b, a with only b named gives just a.
    for (const QString &id : ids) {
        if (id.isEmpty() || named.contains(id) || told.contains(id))
            continue;
        told.insert(id);
        missing << id;
    }
    return missing;
}
