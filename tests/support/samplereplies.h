#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

/// Generated CoinGecko replies for tests, benchmarks and the demo server: deterministic for a seed,
/// shaped and spelled like the real service's replies.
namespace SampleReplies {

struct Coin
{
    QString id;
    QString symbol;
    QString name;
};

/// A market_chart reply: "prices", "market_caps" and "total_volumes" on the same whole-millisecond
/// timestamps, values in shortest round-trip form (small ones like 8.942189806384498e-05). The first
/// points-1 points lie on the service's grid for `days` (about 5 minutes for 1 day, about hourly up to
/// 90 days, daily at 00:00 UTC beyond) ending before endMs, the last one is endMs itself. When more
/// points are asked than the grid holds, they are spaced evenly over the days instead. The first price
/// is startPrice.
QByteArray marketChart(int points, int days, double startPrice, quint64 seed, qint64 endMs);

/// How many points the service sends for `days` (grid points plus the "now" point).
int naturalPointCount(int days);

/// A coins/list reply of `coins` coins with the service's variety (commas, apostrophes, "&" sent as
/// \u0026, non-ASCII letters, emoji, empty symbols, a symbol with a space, repeated symbols); ids are
/// unique and sorted the service's way (by id, ignoring hyphens).
QByteArray coinList(int coins, quint64 seed);
/// The coins of coinList(coins, seed), in the same order.
QList<Coin> coinRecords(int coins, quint64 seed);
/// A coins/list reply of the given coins, in the given order, written as the service writes it.
QByteArray coinListJson(const QList<Coin> &coins);

/// The 13 default favourites (avalanche-2 ... usd-coin), in id order.
QList<Coin> defaultFavorites();
/// The demo's catalogue: about 17,000 coins including the default favourites, in the service's order.
QList<Coin> demoCoinRecords();
/// coinListJson(demoCoinRecords()).
QByteArray demoCoinList();

/// A plausible US-dollar price level for a coin id (known coins at their usual level, others derived
/// from the id).
double typicalUsdPrice(const QString &coinId);
/// Units of the currency per US dollar for the program's currencies ("usd", "eur", ... "btc", "bnb"),
/// 1 for others.
double currencyPerUsd(const QString &vsCurrency);
/// The demo's market_chart reply for a coin, currency and range, ending at endMs.
QByteArray demoMarketChart(const QString &coinId, const QString &vsCurrency, int days, qint64 endMs);

/// A coins/markets request as CoinGecko reads its query.
struct MarketsRequest
{
    QStringList ids; ///< from "ids", split at its commas, each decoded
    QString vsCurrency;
    int perPage = 100; ///< "per_page": 100 unless asked, at most 250
    int page = 1;
    bool sparkline = false;
    QStringList windows; ///< "price_change_percentage": 1h, 24h, 7d...
};
/// The query of a coins/markets request, as CoinGecko reads it.
MarketsRequest parseMarketsQuery(const QString &query);

/// A coins/markets reply for the coins, shaped as CoinGecko's: every field of a real row in the service's
/// order, numbers from the same walk as demoMarketChart(id, currency, 7, nowMs) (the price now, the 1 h, 24 h
/// and 7 d changes, the 24 h high and low, the 168 hourly prices of the 7-day line), and a few fields null
/// as real pages hold them (some ranks, 1 h changes, supplies, roi). Rows come by market cap, largest first,
/// page `page` of perPage rows; the asked "_in_currency" changes come in alphabetical order.
QByteArray marketsReply(const QList<Coin> &coins, const MarketsRequest &request, qint64 nowMs);

/// The demo's answer to a coins/markets query: the rows of the asked ids that `catalogue` knows, paged as
/// CoinGecko pages them; 400 with an error object for a missing or unknown vs_currency.
struct MarketsAnswer
{
    int status = 200;
    QByteArray body;
};
MarketsAnswer demoMarkets(const QString &query, const QHash<QString, Coin> &catalogue, qint64 nowMs);

} // namespace SampleReplies
