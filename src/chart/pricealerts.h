#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class IniFile;

/// The price alerts of one coin in one quote currency: prices above zero, ascending, each once.
///
/// Kept in settings.ini, section "Alerts", one key per coin and currency (PriceAlertKey, e.g. "bitcoin/usd"),
/// the value a list of prices separated by ";", each written in the C locale (a "." before the decimals, no
/// grouping) in the shortest form that reads back as the same number, in fixed notation from 10^-12 up to
/// 10^15 and with an exponent beyond ("0.000012;42000;45123.5", "1e-20"), so the file reads the same in every
/// locale. Reading forgives hand edits: blanks around entries and empty entries are ignored, and an entry that
/// is not a plain number above zero ("abc", "-5", "0", "inf", "42000,5" with a decimal comma, which could mean
/// 42000.5 or two prices, or anything over 64 characters) is skipped; the others are sorted and duplicates
/// dropped. Sorted, the alerts in view are found by binary search (between()).
class PriceAlertSet
{
public:
    PriceAlertSet() = default;
    explicit PriceAlertSet(std::vector<double> prices);

    /// The set a settings value describes (see above).
    static PriceAlertSet fromText(const QString &text);
    /// The settings value; "" for no alerts.
    QString toText() const;

    /// Adds a price; false when it is not finite and above zero, or already in the set.
    bool add(double price);
    /// Removes a price (exactly equal); false when it was not in the set.
    bool remove(double price);
    void clear() { m_prices.clear(); }

    bool isEmpty() const { return m_prices.empty(); }
    int size() const { return int(m_prices.size()); }
    const std::vector<double> &prices() const { return m_prices; }
    /// The indices [first, past) of the alerts from lo to hi inclusive, for drawing the visible ones only.
    std::pair<int, int> between(double lo, double hi) const;

    bool operator==(const PriceAlertSet &other) const = default;

private:
    std::vector<double> m_prices;
};

/// The section of settings.ini that holds the alerts.
inline constexpr const char *kAlertsSection = "Alerts";

/// The settings key of a coin and a quote currency: coin id + "/" + currency code, each percent-encoded
/// except A-Z a-z 0-9 - . _ ~ (so CoinGecko's ids and codes read as they are, "bitcoin/usd", while a blank, a
/// "/", a "=" or a "[" can't change what the line means).
QString PriceAlertKey(const QString &coinId, const QString &currencyCode);

/// The alerts stored for a coin and currency (none when the key is absent).
PriceAlertSet LoadPriceAlerts(const IniFile &ini, const QString &coinId, const QString &currencyCode);
/// Stores the alerts of a coin and currency in the document (an empty set writes an empty value); the caller
/// flushes the file.
void StorePriceAlerts(IniFile &ini, const QString &coinId, const QString &currencyCode, const PriceAlertSet &alerts);

/// The price an alert set at the pointer gets: the value under it, rounded to the coarsest decimal place that a
/// pixel still tells apart (valuePerPixel), and never finer than FullPrecisionPrice shows (two decimals from 1
/// up, six significant digits below), so the menu's text and the alert's label show the same price. NaN for a
/// value that is not finite and above zero.
double AlertPriceAt(double value, double valuePerPixel);

/// The direction in which the latest price passed an alert.
enum class CrossDirection { Up, Down };

struct AlertCrossing
{
    double price = 0;
    CrossDirection direction = CrossDirection::Up;
    bool operator==(const AlertCrossing &other) const = default;
};

/// The alerts the price passed on its way from `previous` to `latest`: upward those with previous < alert <=
/// latest (ascending), downward those with latest <= alert < previous (descending). Reaching an alert exactly
/// counts, and leaving it afterwards does not, so a touch is reported once. None when either price is not finite.
std::vector<AlertCrossing> CrossedAlerts(const PriceAlertSet &alerts, double previous, double latest);

/// The watch over the latest price of the chart shown: it remembers the last latest price of one coin and
/// currency, and reports the alerts crossed since then, each once per crossing.
class AlertWatch
{
public:
    /// The alerts crossed since the last price seen for the same key (PriceAlertKey); the latest price is then
    /// remembered. The first price of a key (at start, or after a change of coin or currency) crosses nothing.
    /// A price that is not finite crosses nothing and is not remembered.
    std::vector<AlertCrossing> update(const QString &key, double latest, const PriceAlertSet &alerts);
    /// Forgets the last price: the next update crosses nothing.
    void forget();

    QString key() const { return m_key; }
    std::optional<double> previous() const { return m_previous; }

private:
    QString m_key;
    std::optional<double> m_previous;
};
