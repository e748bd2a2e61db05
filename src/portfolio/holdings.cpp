/*
 * Replays transactions in time order to work out what is held of each coin, and which sells and
 * transfers out exceed it. ApplyTransaction() is the single step that both ComputeHoldings() and
 * HoldingProblems() repeat, so a transaction refused in one is left out in the other. It must see
 * one coin's transactions from the oldest on, which TimeOrder() provides. NewHoldingProblems()
 * compares two such replays, and CheckTransaction() builds the changed list for it.
 */
#include "holdings.h"

#include "portfoliotext.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace {

constexpr double AmountTolerance = 1e-10;

QString BeyondHoldingsReason(const Transaction &t, double held)
{
    return QStringLiteral("the %1 of %2 %3 on %4 is more than the %5 held then")
        .arg(t.kind == TransactionKind::Sell ? QStringLiteral("sell") : QStringLiteral("transfer out"),
            ShortestNumberText(t.amount), VisibleText(t.coin), UtcDateText(t.timeMs), ShortestNumberText(held));
}

} // namespace

bool ApplyTransaction(CoinPosition &p, const Transaction &t)
{
    switch (t.kind) {
    case TransactionKind::Buy:
    case TransactionKind::TransferIn:
        p.amount += t.amount;
        if (t.kind == TransactionKind::Buy)
            p.cost += t.amount * t.price.value_or(0) + t.fee.value_or(0);
        p.largestAmount = std::max(p.largestAmount, p.amount);
        return true;
    case TransactionKind::Sell:
    case TransactionKind::TransferOut: {
        // Scaled by the largest amount since the position was last empty, because rounding errors
        // left by large sums outlast the sells that shrink it: after holding 1000, the tolerance
        // stays 1e-7 even when 1 is left.
        const double tolerance = AmountTolerance * std::max(p.largestAmount, t.amount);
        if (t.amount > p.amount + tolerance)
            return false;
        const bool emptied = t.amount >= p.amount - tolerance;
        // Emptying takes the entire cost, so no remainder stays behind, and avoids dividing by a
        // zero amount. Otherwise the average cost is kept: of 4 held at a cost of 100, selling 1
        // at 30 with a fee of 2 takes out 25, realises 3 and leaves 3 costing 75.
        const double costOut = emptied ? p.cost : p.cost * (t.amount / p.amount);
        if (t.kind == TransactionKind::Sell)
            p.realisedProfit += t.amount * t.price.value_or(0) - t.fee.value_or(0) - costOut;
        // Exact zeros, not a rounding residue; the next position then starts with a tolerance of
        // its own scale.
        if (emptied) {
            p.amount = 0;
            p.cost = 0;
            p.largestAmount = 0;
        } else {
            p.amount -= t.amount;
            p.cost -= costOut;
        }
        return true;
    }
    }
    return false;
}

// Returns indexes and leaves the list as it is, so that HoldingProblem::index refers to the
// caller's list. Times 30, 10, 10 give 1, 2, 0.
std::vector<qsizetype> TimeOrder(const QList<Transaction> &transactions)
{
    std::vector<qsizetype> order(size_t(transactions.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return transactions[a].timeMs < transactions[b].timeMs; });
    return order;
}

QList<Holding> ComputeHoldings(const QList<Transaction> &transactions, const QString &currency)
{
    struct State
    {
        CoinPosition position;
        std::set<QString> otherCurrencies;
    };
    // Ordered by key, which gives the result its coin order.
    std::map<QString, State> coins;
    for (const qsizetype i : TimeOrder(transactions)) {
        const Transaction &t = transactions[i];
        State &state = coins[t.coin];
        // The result can be ignored: a refused transaction leaves the position unchanged.
        ApplyTransaction(state.position, t);
        // Transfers are passed over, as they bring in no price. One trade in another currency is
        // enough to leave the coin's cost figures unset, while its amount is still given.
        if (IsTrade(t.kind) && t.currency != currency)
            state.otherCurrencies.insert(t.currency);
    }

    QList<Holding> holdings;
    holdings.reserve(qsizetype(coins.size()));
    for (const auto &[coin, state] : coins) {
        Holding holding;
        holding.coin = coin;
        holding.amount = state.position.amount;
        if (state.otherCurrencies.empty()) {
            holding.cost = state.position.cost;
            holding.realisedProfit = state.position.realisedProfit;
            if (holding.amount > 0)
                holding.averageCost = state.position.cost / holding.amount;
        } else {
            QStringList others(state.otherCurrencies.begin(), state.otherCurrencies.end());
            holding.costUnknownReason = QStringLiteral("Bought or sold in %1, not only in %2: costs in another "
                                                       "currency are not converted.")
                                            .arg(others.join(QStringLiteral(", ")), currency);
        }
        // A coin sold out entirely stays in the list with amount 0, which keeps its realised
        // profit.
        holdings.append(holding);
    }
    return holdings;
}

QList<HoldingProblem> HoldingProblems(const QList<Transaction> &transactions)
{
    QList<HoldingProblem> problems;
    QHash<QString, CoinPosition> positions;
    for (const qsizetype i : TimeOrder(transactions)) {
        const Transaction &t = transactions[i];
        CoinPosition &position = positions[t.coin];
        const double held = position.amount;
        if (!ApplyTransaction(position, t))
            problems.append({ i, BeyondHoldingsReason(t, held) });
    }
    return problems;
}

QStringList NewHoldingProblems(const QList<Transaction> &before, const QList<Transaction> &after)
{
    // Points into before, which must not change while this is in use.
    QHash<qint64, const Transaction *> earlier;
    earlier.reserve(before.size());
    for (const Transaction &t : before)
        earlier.insert(t.id, &t);
    std::set<qint64> badBefore;
    for (const HoldingProblem &problem : HoldingProblems(before))
        badBefore.insert(before[problem.index].id);

    QStringList reasons;
    for (const HoldingProblem &problem : HoldingProblems(after)) {
        const Transaction &t = after[problem.index];
        const Transaction *old = earlier.value(t.id);
        // A problem that was there already, on an unchanged transaction, is not reported, so a
        // list with an old fault can still be edited elsewhere.
        if (!old || !(*old == t) || !badBefore.contains(t.id))
            reasons.append(problem.reason);
    }
    return reasons;
}

QStringList CheckTransaction(const QList<Transaction> &transactions, const Transaction &candidate, qint64 replacing)
{
    QStringList problems = TransactionProblems(candidate);
    QList<Transaction> after = transactions;
    Transaction changed = candidate;
    // A replacing of 0 matches nothing; an id that isn't found also leads to adding.
    const auto replaced = std::find_if(
        after.begin(), after.end(), [&](const Transaction &t) { return replacing != 0 && t.id == replacing; });
    if (replaced != after.end()) {
        // Keeping the id lets NewHoldingProblems() compare the candidate with the transaction it
        // replaces.
        changed.id = replacing;
        *replaced = changed;
    } else {
        // An id that no other has, so that it counts as new.
        qint64 lowest = 0;
        for (const Transaction &t : transactions)
            lowest = std::min(lowest, t.id);
        // Always negative, as the search starts at 0: ids 5 and 7 give -1, ids -3 and 5 give -4.
        // Appended last, it comes after existing transactions of the same time.
        changed.id = lowest - 1;
        after.append(changed);
    }
    return problems + NewHoldingProblems(transactions, after);
}
