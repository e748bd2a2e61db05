#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/// One coin of a coins/markets reply. A field the reply lacks or sends as null is unknown (nullopt, or an
/// empty text), never 0; numbers are the doubles the reply spells, correctly rounded.
struct MarketRow
{
    QString id;
    QString symbol; ///< as the reply gives it ("eth")
    QString name;
    std::optional<double> price; ///< current_price
    std::optional<double> marketCap;
    std::optional<int> rank; ///< market_cap_rank: a whole number from 1
    std::optional<double> volume24h; ///< total_volume, a rolling 24-hour volume
    std::optional<double> high24h;
    std::optional<double> low24h;
    std::optional<double> change1h; ///< per cent: price_change_percentage_1h_in_currency
    /// per cent: price_change_percentage_24h_in_currency, else price_change_percentage_24h
    std::optional<double> change24h;
    std::optional<double> change7d; ///< per cent: price_change_percentage_7d_in_currency
    QString lastUpdated; ///< last_updated as the reply has it (ISO text); empty when unknown
    /// sparkline_in_7d.price: hourly prices of the last 7 days, oldest first; items that are no number are
    /// left out. Empty when unknown.
    std::vector<double> sparkline;
};

/// The rows of one or more replies in reply order, each id once: a row whose id came before (the same coin
/// on two pages) is left out.
std::vector<MarketRow> UniqueMarketRows(std::vector<MarketRow> rows);

/// The words the watchlist shows for a favourite that the reply does not name.
QString NotFoundOnCoinGeckoText();

/// One favourite of the watchlist and its row; no row: "not found on CoinGecko".
struct WatchlistLine
{
    QString id;
    std::optional<MarketRow> row;
};

/// The rows lined up with the asked ids: one line per id, in the ids' order (the favourites'), each with the
/// first row of that id. Linear in rows and ids.
std::vector<WatchlistLine> LineUpWithFavorites(const std::vector<MarketRow> &rows, const QStringList &ids);

/// The ids that no row names, in the asked order, each once; empty ids (a blank favourite) are no coin and left out.
QStringList IdsNotFound(const std::vector<MarketRow> &rows, const QStringList &ids);
