#pragma once

#include "holdings.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

/// A coin held now, valued at its price now.
struct HoldingValue
{
    Holding holding;
    std::optional<double> price; ///< unknown when no price was given for the coin
    std::optional<double> value; ///< amount × price
    std::optional<double> profit; ///< value less the cost of what is held (unknown with the cost or the value)
    std::optional<double> profitPercent; ///< profit against that cost, in per cent (unknown at a cost of 0)
    std::optional<double> share; ///< of the total value, in per cent (unknown while the total is)
};

/// The holdings valued at the prices now. A total is known only when every coin held has what it needs:
/// a sum over the coins that have it would pass a part for the whole.
struct PortfolioValuation
{
    QList<HoldingValue> rows; ///< the coins held now (amount above 0), in coin id order
    std::optional<double> totalValue;
    std::optional<double> totalCost;
    std::optional<double> totalProfit;
    std::optional<double> totalProfitPercent;
    QStringList coinsWithoutPrice; ///< held, but no price was given
    QStringList coinsWithoutCost; ///< held, bought or sold in another currency
};

/// Values the holdings (of ComputeHoldings(), in the prices' currency) at pricesNow (coin id to price per
/// coin). A missing, negative or non-finite price leaves that coin's value unknown.
PortfolioValuation ValuePortfolio(const QList<Holding> &holdings, const QHash<QString, double> &pricesNow);
