/*
 * Gathers holdings, valuation, faults and value series from one set of inputs, and estimates that
 * work beforehand. PortfolioCalculator compares the estimate with its limit to choose between its
 * own thread and a worker.
 */
#include "portfoliofigures.h"

#include <algorithm>

PortfolioFigures ComputePortfolioFigures(PortfolioInputs inputs)
{
    PortfolioFigures figures;
    figures.currency = inputs.currency;
    figures.holdings = ComputeHoldings(inputs.transactions, inputs.currency);
    figures.valuation = ValuePortfolio(figures.holdings, inputs.pricesNow);
    for (const HoldingProblem &problem : HoldingProblems(inputs.transactions))
        figures.leftOut.insert(inputs.transactions[problem.index].id, problem.reason);
    figures.series = PortfolioValueSeries(inputs.transactions, std::move(inputs.histories), inputs.currency);
    return figures;
}

qsizetype PortfolioWorkSize(const PortfolioInputs &inputs)
{
    // The sweep visits every coin at each time of the longest history.
    qsizetype size = inputs.transactions.size();
    qsizetype longest = 0;
    for (const auto &[coin, points] : inputs.histories) {
        size += qsizetype(points.size());
        longest = std::max(longest, qsizetype(points.size()));
    }
    // With 10 transactions and histories of 100 and 50 points: 160, plus 100 times 2, gives 360.
    return size + longest * qsizetype(inputs.histories.size());
}
