#pragma once

#include <QString>

/// The addresses of the services the program talks to, so that tests and the offline demo can point
/// them at 127.0.0.1.
struct Endpoints
{
    QString coinGeckoApi = QStringLiteral("https://api.coingecko.com");
    QString makerSite = QStringLiteral("https://quorvel.example");

    /// Reads the optional dataFolder + "endpoints.ini" (section "Endpoints", keys "CoinGeckoApi" and
    /// "MakerSite"). Trailing "/" are stripped; a missing file, key or blank value keeps the default.
    static Endpoints load(const QString &dataFolder);
};
