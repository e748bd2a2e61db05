#pragma once

#include "holdings.h"
#include "valuation.h"
#include "valueseries.h"

#include <QHash>
#include <QList>
#include <QString>
#include <map>
#include <vector>

/// What the portfolio's figures are worked out from: the transactions, the currency asked, the prices now and
/// each coin's price history in that currency.
struct PortfolioInputs
{
    QList<Transaction> transactions;
    QString currency;
    QHash<QString, double> pricesNow;
    std::map<QString, std::vector<PricePoint>> histories;
};

/// Everything the Portfolio window shows, worked out at once.
struct PortfolioFigures
{
    QString currency; ///< of the inputs
    QList<Holding> holdings; ///< every coin of the transactions (ComputeHoldings())
    PortfolioValuation valuation; ///< the coins held now, at the prices now
    ValueSeries series; ///< value and cost basis over the histories' times
    /// Why the holdings leave a transaction out, by its id: a sell beyond holdings already in the file (another
    /// program wrote it).
    QHash<qint64, QString> leftOut;
};

/// Works out holdings, valuation and the value series from the inputs (the histories are moved into the series'
/// sort). O(n log n) in the transactions and the points, as PortfolioValueSeries().
PortfolioFigures ComputePortfolioFigures(PortfolioInputs inputs);

/// A measure of the work ComputePortfolioFigures() has with the inputs: transactions plus price points.
qsizetype PortfolioWorkSize(const PortfolioInputs &inputs);
