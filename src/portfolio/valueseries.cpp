/*
 * Replays the transactions along the times of one coin's price history and records the value and
 * cost of what is held at each. Transactions and prices are walked forwards once, by positions
 * that never go back, so both must be in time order first. Coins held but not yet priced go into
 * one shared list, of which each point keeps a range.
 */
#include "valueseries.h"

#include "holdings.h"

#include <QHash>
#include <algorithm>

namespace {

struct CoinState
{
    CoinPosition position;
    bool costKnown = true;
    std::vector<PricePoint> points; // sorted by time
    size_t next = 0; // the first point after the current time
};

// Points with equal times keep their order, so the later one gives the price from then on.
void SortByTime(std::vector<PricePoint> &points)
{
    const auto earlier = [](const PricePoint &a, const PricePoint &b) { return a.timeMs < b.timeMs; };
    // A market chart is in order but for its last point, at most.
    if (!std::is_sorted(points.begin(), points.end(), earlier))
        std::stable_sort(points.begin(), points.end(), earlier);
}

} // namespace

QStringList ValueSeries::coinsWithoutPrice(size_t point) const
{
    QStringList names;
    if (point >= points.size())
        return names;
    // The range excludes its end: 2 to 4 names missing[2] and missing[3], and equal bounds name
    // none.
    for (qint32 i = points[point].missingBegin; i < points[point].missingEnd; ++i)
        names.append(coins[missing[size_t(i)]]);
    return names;
}

ValueSeries PortfolioValueSeries(
    const QList<Transaction> &transactions, std::map<QString, std::vector<PricePoint>> prices, const QString &currency)
{
    ValueSeries series;
    std::vector<CoinState> states;
    QHash<QString, qint32> index;
    {
        // The map sorts the ids, and a coin's position there is its index in both series.coins and
        // states.
        std::map<QString, qint32> ids;
        for (const Transaction &t : transactions)
            ids.emplace(t.coin, 0);
        for (auto &[coin, position] : ids) {
            position = qint32(series.coins.size());
            series.coins.append(coin);
            index.insert(coin, position);
        }
    }
    states.resize(size_t(series.coins.size()));
    // Done before the replay, so one trade in another currency makes the coin's cost unknown at
    // earlier points too.
    for (const Transaction &t : transactions) {
        if (IsTrade(t.kind) && t.currency != currency)
            states[size_t(index.value(t.coin))].costKnown = false;
    }

    const std::vector<PricePoint> *timeBase = nullptr;
    for (auto &[coin, points] : prices) {
        const auto found = index.constFind(coin);
        if (found == index.cend())
            continue;
        CoinState &state = states[size_t(*found)];
        state.points = std::move(points);
        SortByTime(state.points);
        // The longest history sets the times; on a tie the first coin id stays. The pointer leads
        // into states, which must not be resized from here on.
        if (!timeBase || state.points.size() > timeBase->size())
            timeBase = &state.points;
    }
    if (!timeBase)
        return series;

    const std::vector<qsizetype> order = TimeOrder(transactions);
    size_t nextTransaction = 0;
    series.points.reserve(timeBase->size());
    for (const PricePoint &at : *timeBase) {
        const qint64 t = at.timeMs;
        // A transaction at exactly t counts at t, and the first point takes in all those before
        // it.
        for (; nextTransaction < order.size() && transactions[order[nextTransaction]].timeMs <= t; ++nextTransaction) {
            const Transaction &transaction = transactions[order[nextTransaction]];
            ApplyTransaction(states[size_t(index.value(transaction.coin))].position, transaction);
        }
        ValuePoint point;
        point.timeMs = t;
        point.missingBegin = qint32(series.missing.size());
        double cost = 0;
        bool costKnown = true;
        for (size_t c = 0; c < states.size(); ++c) {
            CoinState &state = states[c];
            // Stops at the first price after t, so next - 1 is the latest one known: with prices
            // at 10, 20, 30 and t = 25, next is 2 and the price of 20 is used.
            while (state.next < state.points.size() && state.points[state.next].timeMs <= t)
                ++state.next;
            if (!(state.position.amount > 0))
                continue;
            if (state.next == 0)
                series.missing.push_back(qint32(c));
            else
                point.value += state.position.amount * state.points[state.next - 1].price;
            cost += state.position.cost;
            costKnown = costKnown && state.costKnown;
        }
        point.missingEnd = qint32(series.missing.size());
        if (costKnown)
            point.cost = cost;
        series.points.push_back(point);
    }
    return series;
}
