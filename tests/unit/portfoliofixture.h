/*
 * Builds Transaction values for tests in memory. Buy() and Sell() go through Trade(), while
 * Transfer() fills only what a move of coins has. Times come from At(), and Numbered() adds the
 * ids last.
 */
#pragma once

// The portfolio's tests share these: transactions written in one line each, on days from 2024-03-01 UTC.

#include "portfolio/transaction.h"

#include <QList>
#include <QMetaType>

/// 2024-03-01T00:00:00Z
inline constexpr qint64 March1 = 1709251200000;
inline constexpr qint64 HourMs = 3600000;
inline constexpr qint64 DayMs = 24 * HourMs;

/// The time `day` days and `hour` hours after 2024-03-01 began.
inline qint64 At(int day, int hour = 0)
{
    // DayMs and HourMs are 64-bit, so the products don't overflow an int. At(1, 2) is
    // 1709251200000 + 86400000 + 7200000 = 1709344800000.
    return March1 + day * DayMs + hour * HourMs;
}

// Without a fee argument the fee stays unset, which is not the same as a fee of 0.
inline Transaction Trade(TransactionKind kind, const QString &coin, double amount, double price, qint64 time,
    std::optional<double> fee = std::nullopt, const QString &currency = QStringLiteral("usd"))
{
    Transaction t;
    t.timeMs = time;
    t.coin = coin;
    t.kind = kind;
    t.amount = amount;
    t.price = price;
    t.currency = currency;
    t.fee = fee;
    return t;
}

inline Transaction Buy(const QString &coin, double amount, double price, qint64 time,
    std::optional<double> fee = std::nullopt, const QString &currency = QStringLiteral("usd"))
{
    return Trade(TransactionKind::Buy, coin, amount, price, time, fee, currency);
}

inline Transaction Sell(const QString &coin, double amount, double price, qint64 time,
    std::optional<double> fee = std::nullopt, const QString &currency = QStringLiteral("usd"))
{
    return Trade(TransactionKind::Sell, coin, amount, price, time, fee, currency);
}

// Price, currency and fee keep whatever a new Transaction holds.
inline Transaction Transfer(TransactionKind kind, const QString &coin, double amount, qint64 time)
{
    Transaction t;
    t.timeMs = time;
    t.coin = coin;
    t.kind = kind;
    t.amount = amount;
    return t;
}

/// Ids 1, 2, 3... in list order, as a store gives them.
inline QList<Transaction> Numbered(QList<Transaction> transactions)
{
    // The list came by value, so the caller's own keeps its ids.
    for (qsizetype i = 0; i < transactions.size(); ++i)
        transactions[i].id = i + 1;
    return transactions;
}

// Lets a Transaction travel in a QVariant.
Q_DECLARE_METATYPE(Transaction)
