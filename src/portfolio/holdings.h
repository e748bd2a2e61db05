#pragma once

#include "transaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/// One coin's position by the average-cost method.
struct CoinPosition
{
    double amount = 0;
    double cost = 0; ///< what the amount held cost, fees included
    double realisedProfit = 0; ///< of the sells so far: proceeds less fees less the average cost they took out
    double largestAmount = 0; ///< the most held since the position was last empty
};

/// Applies one transaction of the position's coin: a buy adds amount × price + fee to the cost; a sell takes
/// out the average cost of what it sells and adds its proceeds less its fee against that cost to the
/// realised profit; a transfer in adds its amount at no cost; a transfer out takes its amount away with its
/// share of the cost, realising nothing. A sell or transfer out beyond what is held is not applied: false.
/// Amounts within a ten-billionth of the largest amount held count as equal (binary fractions can't hold
/// 0.1 or 0.2 exactly, and selling 0.3 of 0.1 + 0.2 must empty the position, not be refused).
bool ApplyTransaction(CoinPosition &position, const Transaction &transaction);

/// The transactions' positions in the list in time order; equal times keep the list's order (the entry order).
std::vector<qsizetype> TimeOrder(const QList<Transaction> &transactions);

/// One coin's holding, from all its transactions.
struct Holding
{
    QString coin;
    double amount = 0;
    /// Cost of what is held, its average per coin and the realised profit, in the currency asked: known
    /// only when every buy and sell of the coin was in it (no exchange rates are made up).
    std::optional<double> cost;
    std::optional<double> averageCost; ///< also unknown while nothing is held
    std::optional<double> realisedProfit;
    QString costUnknownReason; ///< why cost is unknown
};

/// The holding of every coin of the transactions, in coin id order, costs in currency. A sell or transfer
/// out beyond what was held at its time (see HoldingProblems()) is left out.
QList<Holding> ComputeHoldings(const QList<Transaction> &transactions, const QString &currency);

/// A sell or transfer out beyond what was held at its time.
struct HoldingProblem
{
    qsizetype index; ///< in the list
    QString reason; ///< "the sell of 2 bitcoin on 2024-03-01T14:30:00Z is more than the 1.5 held then"
};

/// Every sell and transfer out beyond what is held at its time, in time order (equal times in list order);
/// each is left out when the later ones are judged.
QList<HoldingProblem> HoldingProblems(const QList<Transaction> &transactions);

/// Why the portfolio can't go from before to after (an added, edited or removed transaction): the reasons of
/// the sells and transfers out beyond holdings in after that are new or changed, or that fitted in before.
/// Ids identify a transaction in both lists. Empty when the change keeps every sell within the holdings.
QStringList NewHoldingProblems(const QList<Transaction> &before, const QList<Transaction> &after);

/// Why candidate can't be added to transactions, or put in place of the one whose id is replacing: its own
/// faults (TransactionProblems()), then the sells and transfers out beyond holdings that it would make
/// (NewHoldingProblems()). Empty when it can. For a dialog that checks before it saves.
QStringList CheckTransaction(
    const QList<Transaction> &transactions, const Transaction &candidate, qint64 replacing = 0);
