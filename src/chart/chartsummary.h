#pragma once

#include <QString>
#include <span>

struct LocaleFormats;

/// What a screen reader is told about the price chart beside its title: the coin and currency as the
/// selection bar shows them, the range (days, first and last point's UTC dates), the latest price as the
/// title writes it (latestPrice), the range's high and low, and its change in per cent:
/// "Bitcoin (btc) in USD over 7 days, 11/7/2023 to 11/14/2023 10:13:20 PM UTC. Latest price: 43012.52 USD.
/// High: 44,100.00 USD. Low: 41,020.00 USD. Change: +4.87%." Empty without points.
QString PriceChartDescription(const QString &coinText, const QString &currencyText, const QString &daysText,
    const QString &latestPrice, std::span<const double> xs, std::span<const double> ys, const LocaleFormats &locale);

/// The same for the market-cap chart: "Market capitalization of Bitcoin (btc) in USD. Latest: ... High: ...
/// Low: ..." Empty without points.
QString MarketCapDescription(const QString &coinText, const QString &currencyText, std::span<const double> xs,
    std::span<const double> ys, const LocaleFormats &locale);
/// The same for the volume bars: "24 h volume of Bitcoin (btc) in USD. Latest: ..."
QString VolumeDescription(const QString &coinText, const QString &currencyText, std::span<const double> xs,
    std::span<const double> ys, const LocaleFormats &locale);

/// The read-out's point told in one sentence, from the read-out's text (date, carriage return, price):
/// "Read-out: 11/14/2023 10:13:20 PM UTC, 37,261.55 USD." Empty for an empty text.
QString ReadOutDescription(const QString &readOutText);
