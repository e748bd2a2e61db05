/*
 * Values each holding at its price, then derives the totals. A missing price or cost leaves that
 * row's dependent figures unset and puts the coin in a list, and a total is set only if its list
 * stayed empty.
 */
#include "valuation.h"

#include <cmath>

namespace {

// A whole of 0 gives no percentage instead of a division by zero; a profit of 50 on a cost of 200
// gives 25.
std::optional<double> Percent(double part, double whole)
{
    return whole > 0 ? std::optional<double>(part / whole * 100) : std::nullopt;
}

} // namespace

PortfolioValuation ValuePortfolio(const QList<Holding> &holdings, const QHash<QString, double> &pricesNow)
{
    PortfolioValuation valuation;
    double totalValue = 0;
    double totalCost = 0;
    for (const Holding &holding : holdings) {
        // Written as a negation so that NaN is skipped too.
        if (!(holding.amount > 0))
            continue;
        HoldingValue row;
        row.holding = holding;
        const auto price = pricesNow.constFind(holding.coin);
        if (price != pricesNow.cend() && std::isfinite(*price) && *price >= 0) {
            row.price = *price;
            row.value = holding.amount * *price;
            totalValue += *row.value;
        } else {
            valuation.coinsWithoutPrice.append(holding.coin);
        }
        if (holding.cost)
            totalCost += *holding.cost;
        else
            valuation.coinsWithoutCost.append(holding.coin);
        if (row.value && holding.cost) {
            row.profit = *row.value - *holding.cost;
            row.profitPercent = Percent(*row.profit, *holding.cost);
        }
        valuation.rows.append(row);
    }

    // An empty list means that each row has a value to dereference. Shares need the finished
    // total, hence the second loop: values 30 and 90 give 25 and 75.
    if (valuation.coinsWithoutPrice.isEmpty()) {
        valuation.totalValue = totalValue;
        for (HoldingValue &row : valuation.rows)
            row.share = Percent(*row.value, totalValue);
    }
    if (valuation.coinsWithoutCost.isEmpty())
        valuation.totalCost = totalCost;
    if (valuation.totalValue && valuation.totalCost) {
        valuation.totalProfit = *valuation.totalValue - *valuation.totalCost;
        valuation.totalProfitPercent = Percent(*valuation.totalProfit, *valuation.totalCost);
    }
    return valuation;
}
