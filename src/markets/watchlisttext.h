#pragma once

#include <QString>
#include <optional>
#include <vector>

struct LocaleFormats;
struct MarketRow;

/// A price as the watchlist shows it, by the chart's number rules: with Full Precision Prices as the title
/// shows it then (FullPrecisionPrice); otherwise two decimals from 1 up and for 0 and below, and two
/// significant digits in between (FormatPrice). Digits of 1 and up are grouped as the locale groups them.
QString WatchlistPriceText(double price, const LocaleFormats &locale, bool fullPrecision);

/// A change in per cent without its sign, to one decimal: "2.3" for -2.34, "1,234.5"; the locale's separators.
/// Halfway rounds away from zero, judged on the value written to 18 significant digits, as prices round.
QString PercentFigureText(double percent, const LocaleFormats &locale);

/// A change in per cent with one decimal and its sign, so that colour is never the only cue: "+2.3%",
/// "-4.1%", "0.0%" for a change that rounds to zero; the locale's separators. Halfway rounds away from zero.
QString SignedPercentText(double percent, const LocaleFormats &locale);

/// A currency as a sentence names it: "US dollars" for usd, "euros", "pounds sterling", "Canadian dollars",
/// "Turkish lira", "bitcoin", "BNB"; any other code in capitals.
QString CurrencySpokenName(const QString &vsCurrency);

/// A row read as one sentence for a screen reader: name, symbol in capitals, price and currency, the 24-hour
/// and the 7-day change. "Ethereum, ETH, 3,012.50 US dollars, up 2.3 per cent in 24 hours, down 4.1 per cent
/// in 7 days"; an unknown part is said as unknown ("price unknown", "change in 24 hours unknown"), a change
/// that rounds to zero as "unchanged in 24 hours". A row without a name is named by its id; an empty symbol
/// is left out.
QString WatchlistRowSentence(
    const MarketRow &row, const QString &vsCurrency, const LocaleFormats &locale, bool fullPrecision);

/// The 7-day line's description: "Last 7 days: from 2,950.10 to 3,012.50 US dollars, low 2,901.00, high
/// 3,050.25"; "No 7-day line" when it has no points.
QString SparklineDescription(
    const std::vector<double> &prices, const QString &vsCurrency, const LocaleFormats &locale, bool fullPrecision);
