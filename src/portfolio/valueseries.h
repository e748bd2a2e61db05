#pragma once

#include "transaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

/// A price as a market chart gives it: the time in milliseconds since 1970 UTC.
struct PricePoint
{
    qint64 timeMs = 0;
    double price = 0;
};

/// The portfolio at one time.
struct ValuePoint
{
    qint64 timeMs = 0;
    double value = 0; ///< Σ amount held × the coin's last price at or before the time
    std::optional<double> cost; ///< cost of what is held; unknown while a coin held was traded in another currency
    qint32 missingBegin = 0; ///< the coins held without a price yet: ValueSeries::missing[missingBegin, missingEnd)
    qint32 missingEnd = 0;
};

struct ValueSeries
{
    QStringList coins; ///< every coin of the transactions, in id order
    std::vector<ValuePoint> points; ///< in ascending time
    std::vector<qint32> missing; ///< positions in coins, ranges of it belong to the points

    /// The coins held at the point's time that had no price yet (counted as 0 in its value).
    QStringList coinsWithoutPrice(size_t point) const;
};

/// The portfolio's value and cost basis over time. The times are those of the held coin with the most
/// points in prices (the first by id of equal ones), in ascending order; coins in prices without
/// transactions are left out. At each time t, the transactions up to and including t count (in time
/// order, equal times in list order, by ApplyTransaction()); a coin's amount is valued at its last price at
/// or before t, never a later one; a coin held with no price yet counts 0 and the point names it. Costs are
/// in currency. Each coin's points may come in any order (the last of equal times wins); they are sorted
/// where they lie, so a caller that has no more use for them moves them in. The work is one sort of each
/// input and one sweep: O(n log n + times × coins).
ValueSeries PortfolioValueSeries(
    const QList<Transaction> &transactions, std::map<QString, std::vector<PricePoint>> prices, const QString &currency);
