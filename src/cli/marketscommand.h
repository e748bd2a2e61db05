#pragma once

#include "net/httpclient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <optional>

/// A watchlist reply kept by the local store: the reply's bytes and when they were downloaded.
struct StoredMarketsReply
{
    QByteArray reply;
    QDateTime fetched;
};

/// What `pricelume-cli markets` works with besides its arguments.
struct MarketsCommandContext
{
    QString apiBase; ///< the CoinGecko API address (--api overrides it)
    HttpOptions http; ///< the download's options (the Demo API key)
    QString settingsPath; ///< settings.ini, whose favourites are asked for when no id is given; empty: the defaults
    /// The stored reply for a currency, for --offline; null or nullopt: nothing is stored.
    std::function<std::optional<StoredMarketsReply>(const QString &vsCurrency)> stored;
    bool terminal = false; ///< the output goes to a terminal: its control characters are made visible
};

/// `pricelume-cli markets [ID...] [--vs CUR] [--from-file FILE] [--offline] [--format csv|json] [--api URL]`:
/// the watchlist's rows as CSV (the default) or JSON, in the reply's order. Without ids the favourites of
/// settings.ini are asked for, one request per 250 ids; ids CoinGecko doesn't name are reported on err as
/// "not found on CoinGecko". --from-file prints every row of a saved reply. Exit 0 on success, 1 when the reply
/// is unusable, 2 when the download fails (an error object included) or, offline, nothing is stored, 64 for a
/// usage error.
int RunMarketsCommand(const QStringList &args, FILE *out, FILE *err, const MarketsCommandContext &context);

QString MarketsCommandHelp();
