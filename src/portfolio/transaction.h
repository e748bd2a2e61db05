#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

enum class TransactionKind { Buy, Sell, TransferIn, TransferOut };

/// One entry of the portfolio, as the user gave it. Transactions are the truth: holdings, costs and values
/// are always derived from them.
struct Transaction
{
    /// The store's row id, which is also the entry order: 0 for one not in a store, below 0 for one
    /// waiting to be saved (see PortfolioStore).
    qint64 id = 0;
    qint64 timeMs = 0; ///< when, in milliseconds since 1970 UTC
    QString coin; ///< CoinGecko coin id
    TransactionKind kind = TransactionKind::Buy;
    double amount = 0; ///< coins, above 0
    std::optional<double> price; ///< per coin, in currency; buys and sells only
    QString currency; ///< code of price and fee ("usd"); buys and sells only
    std::optional<double> fee; ///< in currency; buys and sells only
    QString note;

    bool operator==(const Transaction &) const = default;
};

/// The kind as the CSV file writes it: "buy", "sell", "transfer_in", "transfer_out".
QLatin1StringView TransactionKindName(TransactionKind kind);

/// The kind a CSV field names, letter case ignored; nullopt for any other text.
std::optional<TransactionKind> ParseTransactionKind(QStringView text);

/// Buys and sells carry a price and a currency; transfers carry neither.
inline bool IsTrade(TransactionKind kind)
{
    return kind == TransactionKind::Buy || kind == TransactionKind::Sell;
}

/// Whether the two describe the same record, whatever their ids.
bool SameRecord(const Transaction &a, const Transaction &b);

/// Why the transaction can't be kept on its own, one reason a fault; empty when it can. Whether a sell
/// or transfer out fits the holdings is CheckTransaction()'s question (portfolio/holdings.h).
QStringList TransactionProblems(const Transaction &transaction);

/// Whether text is a currency code as CoinGecko's vs_currency takes it: 1 to 10 lower-case letters or digits.
bool IsCurrencyCode(QStringView text);
