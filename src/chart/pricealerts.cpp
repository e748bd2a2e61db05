/*
 * Keeps sets of alert prices, turns them to and from settings text, and finds those a price
 * movement passes. Prices enter a set only through isAlertPrice, and the vector stays ascending
 * without duplicates, which the binary searches in add, remove, between and CrossedAlerts rely on.
 * Loading runs from the settings value through fromText and parseEntry; storing goes back through
 * toText and priceText. AlertWatch holds the previous price between updates and leaves the
 * comparison to CrossedAlerts.
 */
#include "pricealerts.h"

#include "core/inifile.h"

#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isAlertPrice(double v)
{
    // NaN fails the first comparison and infinity the second.
    return v > 0 && v <= std::numeric_limits<double>::max();
}

/// One entry of the list: a plain C-locale number with nothing around it but blanks.
std::optional<double> parseEntry(QStringView entry)
{
    entry = entry.trimmed();
    // from_chars takes no leading plus, so one is removed here; "++5" still fails there.
    if (entry.startsWith(u'+'))
        entry = entry.mid(1);
    // The length limit also keeps the copy below inside buf.
    if (entry.isEmpty() || entry.size() > 64)
        return std::nullopt;
    char buf[64];
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        // Digits, ".", an exponent and its sign; from_chars would also take "inf" and "nan".
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'-' || c == u'+'))
            return std::nullopt;
        buf[i] = char(c);
    }
    double v = 0;
    const auto res = std::from_chars(buf, buf + entry.size(), v, std::chars_format::general);
    // The parse must reach the end of the entry: "1.2.3" passes the character filter, but would
    // otherwise be read as 1.2.
    if (res.ec != std::errc() || res.ptr != buf + entry.size() || !isAlertPrice(v))
        return std::nullopt;
    return v;
}

QString priceText(double v)
{
    // Fixed notation where it stays short, so that a hand editor reads plain prices.
    char buf[400];
    const bool plain = v >= 1e-12 && v < 1e15;
    const auto res = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                           : std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, res.ptr - buf);
}

void sortUnique(std::vector<double> &v)
{
    // Filtering comes first because a NaN would break the ordering that std::sort requires.
    std::erase_if(v, [](double p) { return !isAlertPrice(p); });
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

double pow10(int e)
{
    return std::pow(10.0, e);
}

} // namespace

PriceAlertSet::PriceAlertSet(std::vector<double> prices)
    : m_prices(std::move(prices))
{
    sortUnique(m_prices);
}

PriceAlertSet PriceAlertSet::fromText(const QString &text)
{
    std::vector<double> prices;
    for (const QStringView entry : QStringView(text).tokenize(u';')) {
        if (const auto v = parseEntry(entry))
            prices.push_back(*v);
    }
    PriceAlertSet set;
    set.m_prices = std::move(prices);
    sortUnique(set.m_prices);
    return set;
}

QString PriceAlertSet::toText() const
{
    QString out;
    for (const double p : m_prices) {
        if (!out.isEmpty())
            out += u';';
        out += priceText(p);
    }
    return out;
}

bool PriceAlertSet::add(double price)
{
    if (!isAlertPrice(price))
        return false;
    // One search gives both the duplicate test and the insertion place that keeps the vector
    // sorted.
    const auto it = std::lower_bound(m_prices.begin(), m_prices.end(), price);
    if (it != m_prices.end() && *it == price)
        return false;
    m_prices.insert(it, price);
    return true;
}

bool PriceAlertSet::remove(double price)
{
    const auto it = std::lower_bound(m_prices.begin(), m_prices.end(), price);
    if (it == m_prices.end() || *it != price)
        return false;
    m_prices.erase(it);
    return true;
}

std::pair<int, int> PriceAlertSet::between(double lo, double hi) const
{
    // A NaN bound fails this comparison too and gives the empty range.
    if (!(lo <= hi))
        return { 0, 0 };
    const auto first = std::lower_bound(m_prices.begin(), m_prices.end(), lo);
    // upper_bound makes hi inclusive: with alerts 10, 20, 30, between(10, 20) gives { 0, 2 }.
    const auto past = std::upper_bound(first, m_prices.end(), hi);
    return { int(first - m_prices.begin()), int(past - m_prices.begin()) };
}

QString PriceAlertKey(const QString &coinId, const QString &currencyCode)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(coinId)) + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(currencyCode));
}

PriceAlertSet LoadPriceAlerts(const IniFile &ini, const QString &coinId, const QString &currencyCode)
{
    return PriceAlertSet::fromText(
        ini.readString(QString::fromLatin1(kAlertsSection), PriceAlertKey(coinId, currencyCode), QString()));
}

void StorePriceAlerts(IniFile &ini, const QString &coinId, const QString &currencyCode, const PriceAlertSet &alerts)
{
    ini.writeString(QString::fromLatin1(kAlertsSection), PriceAlertKey(coinId, currencyCode), alerts.toText());
}

double AlertPriceAt(double value, double valuePerPixel)
{
    if (!isAlertPrice(value))
        return std::numeric_limits<double>::quiet_NaN();
    // The finest place shown: the hundredths from 1 up, the sixth significant digit below.
    const int finest = value >= 1 ? -2 : int(std::floor(std::log10(value))) - 5;
    if (finest < -300) // 10^-finest is no longer a finite double
        return value;
    // Starts at the pixel's decimal place unless that is finer than finest: 45123.456 at 25 per
    // pixel has place 1 and becomes 45120.
    int place = finest;
    if (valuePerPixel > 0 && std::isfinite(valuePerPixel))
        place = std::max(finest, int(std::floor(std::log10(valuePerPixel))));
    // Round at that place, and finer while the rounding would leave nothing.
    for (; place >= finest; --place) {
        // Negative places scale by a whole power of ten, such as 100, because 0.01 has no exact
        // double.
        const double rounded = place < 0 ? std::round(value * pow10(-place)) / pow10(-place)
                                         : std::round(value / pow10(place)) * pow10(place);
        // A value of 3 at 100 per pixel rounds to 0 at places 2 and 1, then to 3 at place 0.
        if (isAlertPrice(rounded))
            return rounded;
    }
    // Reached, for instance, when value * 100 overflows, so that no rounded result is finite.
    return value;
}

std::vector<AlertCrossing> CrossedAlerts(const PriceAlertSet &alerts, double previous, double latest)
{
    std::vector<AlertCrossing> out;
    if (!std::isfinite(previous) || !std::isfinite(latest) || previous == latest)
        return out;
    const auto &p = alerts.prices();
    if (latest > previous) {
        // From 100 to 120, upper_bound at both ends leaves out an alert at 100 and counts one at
        // 120.
        const auto first = std::upper_bound(p.begin(), p.end(), previous);
        const auto past = std::upper_bound(first, p.end(), latest);
        for (auto it = first; it != past; ++it)
            out.push_back({ *it, CrossDirection::Up });
    } else {
        // Downwards the bounds mirror: lower_bound at both ends counts an alert at latest and
        // leaves out one at previous.
        const auto first = std::lower_bound(p.begin(), p.end(), latest);
        const auto past = std::lower_bound(first, p.end(), previous);
        // Walks back from past, which may be end(), so the element read is the one before it.
        for (auto it = past; it != first; --it)
            out.push_back({ *(it - 1), CrossDirection::Down });
    }
    return out;
}

std::vector<AlertCrossing> AlertWatch::update(const QString &key, double latest, const PriceAlertSet &alerts)
{
    // Returning before the members change keeps the last finite price as the base across a gap in
    // the data.
    if (!std::isfinite(latest))
        return {};
    std::vector<AlertCrossing> crossed;
    if (key == m_key && m_previous)
        crossed = CrossedAlerts(alerts, *m_previous, latest);
    // Stored for a new key as well, so this price becomes the base of the next call.
    m_key = key;
    m_previous = latest;
    return crossed;
}

void AlertWatch::forget()
{
    // The key may stay: update compares nothing while m_previous is empty.
    m_previous.reset();
}
