#pragma once

#include "portfolio/valueseries.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QTextStream;
struct PortfolioValuation;

/// Where the holdings listing and `portfolio value` get their prices. Only coin ids and the currency go out;
/// nothing else of the portfolio does.
struct PortfolioPriceSource
{
    struct Prices
    {
        QHash<QString, double> now; ///< coin id to its price now; a coin without one is left out
        QString error; ///< why there are none (the request failed, or offline nothing is stored)
    };
    struct History
    {
        std::map<QString, std::vector<PricePoint>> series; ///< coin id to its prices over the days asked
        QString error;
    };
    /// The prices now of the coins in the currency (one request for all).
    std::function<Prices(const QStringList &coins, const QString &currency, bool offline)> pricesNow;
    /// Each coin's market chart over the last days.
    std::function<History(const QStringList &coins, const QString &currency, int days, bool offline)> history;
};

/// `pricelume-cli portfolio [--vs CODE] [--offline] [--format csv|json]`, `portfolio import FILE`,
/// `portfolio export FILE` and `portfolio value --days N [--vs CODE] [--offline]`, on the portfolio in
/// dataFolder. Exit 0 on success; 1 when the CSV file or the portfolio can't be read (a bad import names
/// each bad row on err and changes nothing); 2 when prices can't be had; 64 for a usage error; 73 when the
/// portfolio or the export file can't be written.
int RunPortfolioCommand(const QStringList &args, const QString &dataFolder, QTextStream &out, QTextStream &err,
    const PortfolioPriceSource &prices = {});

QString PortfolioCommandHelp();

/// The holdings listing: the line "coin,amount,average_cost,value,profit,profit_pct", one line a coin held,
/// then "total,,,VALUE,PROFIT,PROFIT_PCT". Numbers in their shortest round-trip form; an unknown one is
/// left empty. LF after each line.
QByteArray PortfolioHoldingsCsv(const PortfolioValuation &valuation);

/// The same as one JSON object: {"currency", "holdings": [{"coin", "amount", "average_cost", "value",
/// "profit", "profit_pct"}], "total": {"value", "profit", "profit_pct"}}, null for an unknown number.
QByteArray PortfolioHoldingsJson(const PortfolioValuation &valuation, const QString &currency);

/// The line "time,value,cost", then one line a point: the time in milliseconds since 1970 UTC, the value and
/// the cost basis in their shortest round-trip form (the cost empty where unknown). LF after each line.
QByteArray PortfolioValueCsv(const ValueSeries &series);
