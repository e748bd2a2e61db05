#pragma once

#include "net/httpclient.h"

#include <QString>

/// The addresses of the services the program talks to, so that tests and the offline demo can point
/// them at 127.0.0.1.
struct Endpoints
{
    QString coinGeckoApi = QStringLiteral("https://api.coingecko.com");
    QString makerSite = QStringLiteral("https://quorvel.example");
    /// An optional CoinGecko Demo API key; it goes to the CoinGecko API address and nowhere else.
    QString demoApiKey;

    /// Reads the optional dataFolder + "endpoints.ini" (section "Endpoints", keys "CoinGeckoApi",
    /// "MakerSite" and "DemoApiKey"). Trailing "/" of the addresses are stripped; a missing file, key or
    /// blank value keeps the default.
    static Endpoints load(const QString &dataFolder);

    /// The options of a request to the CoinGecko API: base with the Demo API key, if any.
    HttpOptions coinGeckoOptions(HttpOptions base = {}) const;

    /// When a Demo API key is given but can't be sent, the sentence that says so and why, without the
    /// key ("The Demo API key in endpoints.ini is not used: it holds a blank or a control character.");
    /// else empty.
    QString demoKeyNotice() const;
};
