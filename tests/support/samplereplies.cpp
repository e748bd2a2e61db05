/*
 * Builds JSON replies in the form of CoinGecko's market chart, coin list and markets answers out
 * of seeded pseudo-random numbers; the time is passed in, so equal arguments give equal bytes.
 * Charts start as a random walk over timestamps in generate(), which demoSeries() rescales to a
 * coin's familiar price and supply before toJson() writes it. Markets rows read their figures off
 * the same rescaled 7-day walk, then are sorted by market cap and cut into pages. Coin lists are
 * drawn from syllable tables, made unique and sorted before they are written. Nothing changes
 * between calls: each walk or list seeds its own generator and the shared tables are constant, so
 * calls may come in any order.
 */
#include "samplereplies.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrlQuery>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace SampleReplies {

namespace {

constexpr qint64 MinuteMs = 60 * 1000;
constexpr qint64 HourMs = 60 * MinuteMs;
// The constants are 64-bit because multiples of a day soon leave the range of int: 400 * DayMs is
// 34,560,000,000.
constexpr qint64 DayMs = 24 * HourMs;

// splitmix64: the same numbers for a seed on every platform and library.
class Random
{
public:
    // The seed is the whole state, so the order and number of draws decide every later value: an
    // added or removed draw changes all the data after it.
    explicit Random(quint64 seed)
        : m_state(seed)
    { }
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53: the result is
    // at least 0 and below 1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // n must be positive; the result runs from 0 to n - 1.
    int below(int n) { return int(next() % quint64(n)); }
    double normal()
    {
        // Box-Muller turns two uniform draws into one normal one. The lower bound keeps log() away
        // from 0, which uniform() can return. Drawing u1 in a statement of its own also fixes the
        // order of the two draws.
        const double u1 = std::max(uniform(), 1e-300);
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * uniform());
    }

private:
    quint64 m_state;
};

quint64 fnv1a(const QByteArray &bytes)
{
    quint64 h = 0xCBF29CE484222325ULL;
    // The cast to quint8 makes bytes from 0x80 up hash alike whether char is signed or not, so
    // seeds made from non-ASCII text stay the same across platforms.
    for (const char c : bytes)
        h = (h ^ quint8(c)) * 0x100000001B3ULL;
    return h;
}

// A number as the service spells it: shortest round-trip digits, "e-05" style for small values and
// ".0" on whole numbers.
void appendNumber(QByteArray &out, double v)
{
    char buf[64];
    // Without a format argument to_chars picks the shorter of plain and scientific notation: 5
    // gives "5" and then "5.0" below, while 100000 gives "1e+05", which already has an "e" and
    // stays as it is.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    const std::string_view text(buf, size_t(res.ptr - buf));
    out.append(text.data(), qsizetype(text.size()));
    if (text.find_first_of(".e") == std::string_view::npos && text.find("inf") == std::string_view::npos)
        out.append(".0");
}

// Parallel vectors of equal length, oldest point first; index i is the same moment in all of them.
struct Series
{
    std::vector<qint64> times;
    std::vector<double> prices, caps, volumes;
};

// Must agree with naturalPointCount(), which counts these steps: 288 of 5 minutes in a day, 24 an
// hour apart for each day up to 90, then one a day.
qint64 gridStep(int days)
{
    if (days <= 1)
        return 5 * MinuteMs;
    if (days <= 90)
        return HourMs;
    return DayMs;
}

// Draws come in a fixed order: the jitters, the starting supply, then the price, supply and volume
// of each point. Times come first because the size of each price move depends on the gap before
// it.
Series generate(int points, int days, double startPrice, double sigmaPerDay, quint64 seed, qint64 endMs)
{
    points = std::max(points, 1);
    days = std::max(days, 1);
    Random rnd(seed);
    Series s;
    s.times.resize(size_t(points));
    // The last point is the "now" point, set here for both branches below, which fill only the
    // points before it.
    s.times.back() = endMs;

    if (points <= naturalPointCount(days)) {
        const qint64 step = gridStep(days);
        // The newest grid point lies strictly before "now".
        const qint64 lastGrid = ((endMs - 1) / step) * step;
        // Filled from the newest slot backwards, so fewer points than the grid holds keep its
        // recent end. With 3 points, k = 0 fills index 1 and k = 1 fills index 0.
        for (int k = 0; k < points - 1; ++k) {
            const qint64 grid = lastGrid - qint64(k) * step;
            // Daily points sit exactly at 00:00 UTC; finer ones arrive a little after their slot.
            qint64 jitter = step == DayMs ? 0 : qint64(rnd.next() % quint64(step / 12));
            // The jitter is under a twelfth of a step (25 s on the 5-minute grid), so slots never
            // overtake each other. This limit also keeps the newest slot before endMs when endMs
            // falls just after it; grid is at most endMs - 1, so the limit is never negative.
            jitter = std::min(jitter, endMs - grid - 1);
            s.times[size_t(points - 2 - k)] = grid + jitter;
        }
    } else {
        const qint64 span = qint64(days) * DayMs;
        // Multiplies before dividing, so that the integer division loses less than a millisecond
        // per point instead of adding up an error. This branch needs more points than the natural
        // count, so points - 1 cannot be 0.
        for (int i = 0; i < points - 1; ++i)
            s.times[size_t(i)] = endMs - span + span * i / (points - 1);
    }

    s.prices.resize(size_t(points));
    s.caps.resize(size_t(points));
    s.volumes.resize(size_t(points));
    double price = startPrice;
    // Between 10 million and 10 billion units, evenly spread over the powers of ten.
    double supply = 1e7 * std::pow(10.0, 3.0 * rnd.uniform());
    for (int i = 0; i < points; ++i) {
        if (i > 0) {
            const double dtDays = double(s.times[size_t(i)] - s.times[size_t(i - 1)]) / double(DayMs);
            // The spread grows with the square root of the elapsed time, so the volatility per day
            // is the same on every grid: 0.03 a day makes about 0.006 for an hourly step. The
            // exponential keeps the price positive.
            price *= std::exp(sigmaPerDay * std::sqrt(std::max(dtDays, 0.0)) * rnd.normal());
            supply *= 1.0 + 1e-5 * rnd.uniform();
        }
        s.prices[size_t(i)] = price;
        s.caps[size_t(i)] = price * supply;
        // Volume is 1 to 8 percent of the market cap at that point.
        s.volumes[size_t(i)] = price * supply * (0.01 + 0.07 * rnd.uniform());
    }
    return s;
}

QByteArray toJson(const Series &s)
{
    QByteArray out;
    // An estimate of 36 bytes for each [time,value] pair in the three arrays, to avoid repeated
    // reallocation; longer output still fits, as the array grows.
    out.reserve(qsizetype(s.times.size()) * 3 * 36 + 64);
    // Takes each time from s.times by the index of the value, so values must not be longer than
    // times.
    auto array = [&](const char *name, const std::vector<double> &values) {
        out.append('"').append(name).append("\":[");
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                out.append(',');
            out.append('[').append(QByteArray::number(s.times[i])).append(',');
            appendNumber(out, values[i]);
            out.append(']');
        }
        out.append(']');
    };
    out.append('{');
    array("prices", s.prices);
    out.append(',');
    array("market_caps", s.caps);
    out.append(',');
    array("total_volumes", s.volumes);
    out.append('}');
    return out;
}

// The service escapes "&", "<" and ">" and writes other characters as UTF-8.
void appendJsonString(QByteArray &out, const QString &text)
{
    out.append('"');
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '&':
            out.append("\\u0026");
            break;
        case '<':
            out.append("\\u003c");
            break;
        case '>':
            out.append("\\u003e");
            break;
        default:
            if (quint8(c) < 0x20)
                out.append(QByteArray("\\u00") + QByteArray::number(quint8(c), 16).rightJustified(2, '0'));
            else
                out.append(c);
        }
    }
    out.append('"');
}

// Indexed by random draws: adding, removing or moving an entry here or in the tables below changes
// the coins that a given seed yields.
const char *const Syllables[] = { "ba", "zen", "to", "ri", "ka", "mon", "lu", "vex", "na", "qui", "dra", "po", "sol",
    "tar", "fi", "ne", "xo", "ly", "mar", "gon", "ve", "ra", "chi", "tu", "bit", "coi", "fla", "do", "sha", "ion", "ze",
    "pha", "gra", "kle", "um", "op" };
const char *const Suffixes[]
    = { "Token", "Finance", "Protocol", "Network", "Inu", "Swap", "DAO", "AI", "Chain", "Coin" };
const char *const CopiedSymbols[] = { "btc", "eth", "usdt", "doge", "pepe", "sol" };
// Paired by index with NonAsciiIds: specialCoin() draws one index from the size of this table and
// uses it for both, so they must keep the same length and order.
const char *const NonAsciiPrefixes[] = { "Ökosystem", "Café", "Señor", "Łódź", "Ελληνικό", "日本", "Crème" };
const char *const NonAsciiIds[] = { "okosystem", "cafe", "senor", "lodz", "elliniko", "nihon", "creme" };

QString capitalised(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

// Keeps a-z and 0-9, turns spaces and hyphens into a hyphen and drops the rest, so "Bato & Co"
// becomes "bato-co". The result is empty for a name with none of these characters.
QString idFromName(const QString &name)
{
    QString id;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            id += c;
        else if (c == u' ' || c == u'-')
            id += u'-';
    }
    // Repeated because one pass only shortens a run: four hyphens become two, then one.
    while (id.contains(QLatin1String("--")))
        id.replace(QLatin1String("--"), QLatin1String("-"));
    return id;
}

// Two to four syllables make the word; about one coin in three gets a suffix. The symbol is the
// word's first 3 to 5 letters, or the whole word if it is shorter than that.
Coin regularCoin(Random &rnd)
{
    QString word;
    const int syllables = 2 + rnd.below(3);
    for (int i = 0; i < syllables; ++i)
        word += QLatin1String(Syllables[rnd.below(int(std::size(Syllables)))]);
    QString name = capitalised(word);
    if (rnd.below(3) == 0)
        name += u' ' + QLatin1String(Suffixes[rnd.below(int(std::size(Suffixes)))]);
    QString symbol = word.left(3 + rnd.below(3));
    return { idFromName(name), symbol, name };
}

// Every seventh coin is one of the awkward kinds the real list holds.
Coin specialCoin(int kind, int serial, Random &rnd)
{
    // A regular coin is drawn first for every kind, and the cases then replace parts of it. Where
    // a case changes the name it sets a matching id too, since ids are derived from names.
    Coin c = regularCoin(rnd);
    const QString n = QString::number(serial);
    switch (kind) {
    case 0: {
        const QString number = QString::number(10000 + rnd.below(9000));
        c.name = QStringLiteral("RealT - %1 Somerset Ave, Detroit, MI 48224").arg(number);
        c.id = QStringLiteral("realt-token-%1-somerset-ave-detroit-mi").arg(number);
        c.symbol = QStringLiteral("REALTOKEN-S-%1-SOMERSET-AVE-DETROIT-MI").arg(number);
        break;
    }
    case 1: {
        // Only the first word is used, so a suffix from regularCoin() is dropped: "Bato Finance"
        // becomes "Bato's Inu" with the id "batos-inu".
        const QString word = c.name.section(u' ', 0, 0);
        c.name = word + QStringLiteral("'s Inu");
        c.id = idFromName(word + QStringLiteral("s inu"));
        break;
    }
    case 2: {
        const QString word = c.name.section(u' ', 0, 0);
        c.name = word + QStringLiteral(" & Co");
        c.id = idFromName(word) + QStringLiteral("-co");
        break;
    }
    case 3: {
        const int i = rnd.below(int(std::size(NonAsciiPrefixes)));
        c.name = QString::fromUtf8(NonAsciiPrefixes[i]) + u' ' + c.name;
        c.id = QLatin1String(NonAsciiIds[i]) + u'-' + c.id;
        break;
    }
    case 4:
        c.name += QString::fromUtf8(" 🚀");
        c.id += QStringLiteral("-rocket");
        break;
    // An empty symbol is written as an empty string in the JSON, not left out.
    case 5:
        c.symbol.clear();
        break;
    case 6:
        c.symbol += QStringLiteral(" v2");
        break;
    // Takes the ticker of a well-known coin, so a search by symbol finds several coins.
    case 7:
        c.symbol = QLatin1String(CopiedSymbols[rnd.below(int(std::size(CopiedSymbols)))]);
        break;
    case 8: {
        // Bridged tokens: brackets and several words in the name.
        const QString word = c.name.section(u' ', 0, 0);
        c.name = QStringLiteral("Bridged %1 (%2 Chain)").arg(word, capitalised(c.symbol));
        c.id = idFromName(QStringLiteral("bridged %1 %2 chain").arg(word, c.symbol));
        break;
    }
    // coinRecords() reaches this kind first at serial 66 and next at 136, so the limit of 70
    // leaves one such id in a list. Later coins of this kind stay regular.
    case 9:
        // Real ids can hold a space; the list has very few of them.
        if (serial < 70)
            c.id = c.id + u' ' + n;
        break;
    }
    return c;
}

void sortTheServiceWay(QList<Coin> &coins)
{
    struct Keyed
    {
        QString key;
        Coin coin;
    };
    // The hyphen-free keys are built once per coin rather than in every comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(coins.size()));
    // The key is copied from the id before the coin is moved from; the braces guarantee this
    // left-to-right order.
    for (Coin &c : coins)
        keyed.push_back({ QString(c.id).remove(u'-'), std::move(c) });
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int c = QString::compare(a.key, b.key);
        // Ids that differ only in hyphens share a key, as "ab-c" and "abc" do, and the full id
        // then decides. With unique ids the order is thus fully determined, although std::sort is
        // not stable.
        return c != 0 ? c < 0 : a.coin.id < b.coin.id;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        coins[qsizetype(i)] = std::move(keyed[i].coin);
}

struct Known
{
    const char *id;
    double usd;
};
const Known KnownPrices[] = {
    { "avalanche-2", 36.4 },
    { "binancecoin", 312.7 },
    { "bitcoin", 43012.5 },
    { "cardano", 0.5521 },
    { "dogecoin", 0.08543 },
    { "ethereum", 2291.8 },
    { "ethereum-classic", 26.3 },
    { "litecoin", 72.15 },
    { "polkadot", 7.21 },
    { "ripple", 0.6183 },
    { "solana", 98.4 },
    { "tether", 1.0002 },
    { "usd-coin", 0.9998 },
};

} // namespace

// One more than the number of grid steps, for the "now" point: 7 days give 169, 90 days 2161 and
// 365 days 366. Values below 1 count as one day.
int naturalPointCount(int days)
{
    days = std::max(days, 1);
    if (days <= 1)
        return 288 + 1;
    if (days <= 90)
        return days * 24 + 1;
    return days + 1;
}

QByteArray marketChart(int points, int days, double startPrice, quint64 seed, qint64 endMs)
{
    // The walk moves by about 3 percent a day, the same volatility demoSeries() uses for coins
    // other than the stablecoins.
    return toJson(generate(points, days, startPrice, 0.03, seed, endMs));
}

QList<Coin> coinRecords(int coins, quint64 seed)
{
    Random rnd(seed);
    QList<Coin> list;
    QSet<QString> ids;
    list.reserve(coins);
    for (int i = 0; i < coins; ++i) {
        // Special coins sit at 3, 10, 17 and so on, and their ten kinds take turns, so each kind
        // returns every 70 coins. Coin i depends only on the draws before it: a longer list with
        // the same seed holds the same coins as a shorter one, before sorting.
        Coin c = i % 7 == 3 ? specialCoin((i / 7) % 10, i, rnd) : regularCoin(rnd);
        if (c.id.isEmpty())
            c.id = QStringLiteral("coin");
        // Like the service: a clash gets "-2", "-3"...
        const QString base = c.id;
        // Suffixes are added to the base, so they do not pile up: after "bato" and "bato-2" comes
        // "bato-3". The name and symbol stay repeated.
        for (int k = 2; ids.contains(c.id); ++k)
            c.id = base + u'-' + QString::number(k);
        ids.insert(c.id);
        list.append(c);
    }
    sortTheServiceWay(list);
    return list;
}

QByteArray coinListJson(const QList<Coin> &coins)
{
    QByteArray out;
    out.reserve(coins.size() * 80 + 2);
    out.append('[');
    for (qsizetype i = 0; i < coins.size(); ++i) {
        if (i)
            out.append(',');
        out.append("{\"id\":");
        appendJsonString(out, coins[i].id);
        out.append(",\"symbol\":");
        appendJsonString(out, coins[i].symbol);
        out.append(",\"name\":");
        appendJsonString(out, coins[i].name);
        out.append('}');
    }
    out.append(']');
    return out;
}

QByteArray coinList(int coins, quint64 seed)
{
    return coinListJson(coinRecords(coins, seed));
}

// The same ids are the keys of KnownPrices and of the supply and rank tables below. A coin added
// here alone gets a price, supply and rank derived from its id.
QList<Coin> defaultFavorites()
{
    return {
        { "avalanche-2", "avax", "Avalanche" },
        { "binancecoin", "bnb", "BNB" },
        { "bitcoin", "btc", "Bitcoin" },
        { "cardano", "ada", "Cardano" },
        { "dogecoin", "doge", "Dogecoin" },
        { "ethereum", "eth", "Ethereum" },
        { "ethereum-classic", "etc", "Ethereum Classic" },
        { "litecoin", "ltc", "Litecoin" },
        { "polkadot", "dot", "Polkadot" },
        { "ripple", "xrp", "XRP" },
        { "solana", "sol", "Solana" },
        { "tether", "usdt", "Tether" },
        { "usd-coin", "usdc", "USD Coin" },
    };
}

QList<Coin> demoCoinRecords()
{
    const QList<Coin> favorites = defaultFavorites();
    QSet<QString> taken;
    for (const Coin &c : favorites)
        taken.insert(c.id);
    QList<Coin> all = favorites;
    // Generated coins that share an id with a favourite are dropped, so the favourite's own record
    // wins and the total is 17,000 or slightly less.
    for (const Coin &c : coinRecords(17000 - int(favorites.size()), 20231114)) {
        if (!taken.contains(c.id))
            all.append(c);
    }
    // The favourites were put in front, so the combined list needs sorting again.
    sortTheServiceWay(all);
    return all;
}

QByteArray demoCoinList()
{
    return coinListJson(demoCoinRecords());
}

double typicalUsdPrice(const QString &coinId)
{
    for (const Known &k : KnownPrices) {
        if (coinId == QLatin1String(k.id))
            return k.usd;
    }
    // Anything from a millionth of a dollar to a thousand dollars.
    Random rnd(fnv1a(coinId.toUtf8()));
    // The hash of the id is the seed, so a coin keeps its price level in every call.
    return std::pow(10.0, -6.0 + 9.0 * rnd.uniform());
}

double currencyPerUsd(const QString &vsCurrency)
{
    // The btc and bnb rates repeat the dollar prices in KnownPrices; change them together, or
    // bitcoin quoted in btc no longer comes out at about 1. Keys are lower case.
    static const QHash<QString, double> rates = {
        { "usd", 1.0 },
        { "eur", 0.92 },
        { "gbp", 0.79 },
        { "cad", 1.36 },
        { "try", 30.5 },
        { "btc", 1.0 / 43012.5 },
        { "bnb", 1.0 / 312.7 },
    };
    return rates.value(vsCurrency, 1.0);
}

namespace {

// Coins in circulation: the default favourites' usual supply, others' derived from the id.
double typicalSupply(const QString &coinId)
{
    static const QHash<QString, double> supplies = {
        { "bitcoin", 19.6e6 },
        { "ethereum", 120.2e6 },
        { "tether", 95e9 },
        { "binancecoin", 150e6 },
        { "solana", 440e6 },
        { "ripple", 54e9 },
        { "usd-coin", 25e9 },
        { "cardano", 35e9 },
        { "dogecoin", 142e9 },
        { "avalanche-2", 370e6 },
        { "polkadot", 1.3e9 },
        { "litecoin", 74e6 },
        { "ethereum-classic", 147e6 },
    };
    if (const auto it = supplies.constFind(coinId); it != supplies.cend())
        return *it;
    // The XOR gives another seed than typicalUsdPrice() uses. With the same seed both would draw
    // the same number, and dear coins would always have the largest supplies. The result lies
    // between a million and 100 billion units.
    Random rnd(fnv1a(coinId.toUtf8()) ^ 0x5EED);
    return std::pow(10.0, 6.0 + 5.0 * rnd.uniform());
}

Series demoSeries(const QString &coinId, const QString &vsCurrency, int days, qint64 endMs)
{
    days = std::max(days, 1);
    const bool stable = coinId == QLatin1String("tether") || coinId == QLatin1String("usd-coin");
    // Currency and range are part of the seed, so each combination has a walk of its own: a 7-day
    // and a 30-day chart of a coin differ in their past but end at the same price. The time is not
    // part of it.
    const quint64 seed = fnv1a((coinId + u'|' + vsCurrency + u'|' + QString::number(days)).toUtf8());
    Series s = generate(naturalPointCount(days), days, 1.0, stable ? 0.002 : 0.03, seed, endMs);
    // The walk ends at the coin's usual price, so the title shows a familiar figure, and at its usual supply,
    // so that market caps (and the watchlist's order by them) look familiar too.
    const double scale = typicalUsdPrice(coinId) * currencyPerUsd(vsCurrency) / s.prices.back();
    // The quotient of the last cap and price is the supply the walk ended with; dividing by it
    // puts the usual supply in its place. Bitcoin in dollars ends at 43012.5 * 19.6 million, about
    // 843 billion. Volumes take the same factor and so keep their share of the cap.
    const double capScale = scale * typicalSupply(coinId) / (s.caps.back() / s.prices.back());
    for (size_t i = 0; i < s.prices.size(); ++i) {
        s.prices[i] *= scale;
        s.caps[i] *= capScale;
        s.volumes[i] *= capScale;
    }
    return s;
}

// The usual market-cap ranks of the default favourites; others get one from their id.
int knownRank(const QString &coinId)
{
    static const QHash<QString, int> ranks = {
        { "bitcoin", 1 },
        { "ethereum", 2 },
        { "tether", 3 },
        { "binancecoin", 4 },
        { "solana", 5 },
        { "ripple", 6 },
        { "usd-coin", 7 },
        { "cardano", 8 },
        { "dogecoin", 9 },
        { "avalanche-2", 10 },
        { "polkadot", 13 },
        { "litecoin", 19 },
        { "ethereum-classic", 27 },
    };
    // Returns 0 for an id not in the table; marketsRow() reads that as "no known rank" and derives
    // one from 100 up.
    return ranks.value(coinId);
}

QByteArray isoTime(qint64 ms)
{
    // The Z in the format is plain text, so the time has to be converted as UTC for it to be true.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1();
}

// Keeps the cap beside the finished JSON, so that marketsReply() can sort rows without parsing
// them.
struct MarketsRow
{
    double marketCap = 0;
    QByteArray json;
};

// The price i points back from the last one, or the first when the walk is shorter.
double priceBack(const Series &s, qint64 ms)
{
    // Walks back from the newest point to the first one that is at least ms old. With points at 0,
    // 60 and 130 minutes and ms of one hour, the target is 70 and the point at 60 is taken.
    const qint64 target = s.times.back() - ms;
    size_t i = s.times.size() - 1;
    while (i > 0 && s.times[i] > target)
        --i;
    return s.prices[i];
}

MarketsRow marketsRow(const Coin &coin, const MarketsRequest &request, qint64 nowMs)
{
    const Series s = demoSeries(coin.id, request.vsCurrency, 7, nowMs);
    const quint64 h = fnv1a(coin.id.toUtf8());
    const double price = s.prices.back();
    const double cap = s.caps.back();
    const double supply = cap / price;
    // Both start from the price now, so the range always contains it.
    double high = price, low = price;
    for (size_t i = 0; i < s.times.size(); ++i) {
        if (s.times[i] >= nowMs - DayMs) {
            high = std::max(high, s.prices[i]);
            low = std::min(low, s.prices[i]);
        }
    }
    const double change24h = price - priceBack(s, DayMs);
    const double percent24h = 100.0 * (price / priceBack(s, DayMs) - 1.0);
    // Real pages hold nulls: some ranks, 1 h changes, 24 h and 7 d changes, supplies and valuations.
    const bool noRank = knownRank(coin.id) == 0 && h % 11 == 5;
    // The null fields follow from the hash of the id, so a coin lacks the same fields in every
    // reply. The 24 h flag covers the plain fields and the "_in_currency" one alike, so they are
    // null together.
    const bool no1h = h % 7 == 3;
    const bool no24h = h % 17 == 9;
    const bool no7d = h % 19 == 4;
    const bool noMaxSupply = h % 3 != 0;
    const int rank = knownRank(coin.id) ? knownRank(coin.id) : 100 + int(h % 9000);

    QByteArray out;
    // Writes a comma before the name, so the first field, the id, has to be written by hand.
    const auto key = [&](const char *name) { out.append(",\"").append(name).append("\":"); };
    const auto number = [&](const char *name, double v, bool known = true) {
        key(name);
        if (known)
            appendNumber(out, v);
        else
            out.append("null");
    };
    // Rounds to an integer without ".0", unlike number(), for the amounts written as whole
    // numbers.
    const auto whole = [&](const char *name, double v, bool known = true) {
        key(name);
        out.append(known ? QByteArray::number(qint64(std::llround(v))) : QByteArray("null"));
    };
    out.append("{\"id\":");
    appendJsonString(out, coin.id);
    out.append(",\"symbol\":");
    appendJsonString(out, coin.symbol);
    out.append(",\"name\":");
    appendJsonString(out, coin.name);
    key("image");
    out.append("\"https://coin-images.coingecko.com/coins/images/" + QByteArray::number(1 + h % 40000) + "/large/"
        + QUrl::toPercentEncoding(coin.id) + ".png?1696501400\"");
    number("current_price", price);
    whole("market_cap", cap);
    key("market_cap_rank");
    out.append(noRank ? QByteArray("null") : QByteArray::number(rank));
    whole("fully_diluted_valuation", cap * 1.2, !noMaxSupply);
    whole("total_volume", s.volumes.back());
    number("high_24h", high);
    number("low_24h", low);
    number("price_change_24h", change24h, !no24h);
    number("price_change_percentage_24h", percent24h, !no24h);
    whole("market_cap_change_24h", cap * percent24h / 100.0, !no24h);
    number("market_cap_change_percentage_24h", percent24h * 0.98, !no24h);
    number("circulating_supply", supply);
    number("total_supply", supply * 1.1);
    number("max_supply", supply * 1.2, !noMaxSupply);
    number("ath", price * 1.8);
    // Follows from the factor 1.8 above: falling from 1.8 to 1 is a change of -44.4 percent.
    // Likewise a rise from 0.01 to 1 is the 9900 percent below. Change factor and percentage
    // together.
    number("ath_change_percentage", -100.0 / 1.8 * 0.8);
    key("ath_date");
    out.append("\"" + isoTime(nowMs - 400 * DayMs) + "\"");
    number("atl", price * 0.01);
    number("atl_change_percentage", 9900.0);
    key("atl_date");
    out.append("\"" + isoTime(nowMs - 2000 * DayMs) + "\"");
    key("roi");
    if (h % 5 == 0) {
        out.append("{\"times\":");
        appendNumber(out, 12.5 + double(h % 100));
        out.append(",\"currency\":\"usd\",\"percentage\":");
        appendNumber(out, 1250.0 + double(h % 10000));
        out.append('}');
    } else {
        out.append("null");
    }
    key("last_updated");
    // Up to two minutes before now, differing by coin.
    out.append("\"" + isoTime(nowMs - qint64(h % 120000)) + "\"");
    if (request.sparkline) {
        // The hourly grid points of the last 7 days, without the "now" point.
        out.append(",\"sparkline_in_7d\":{\"price\":[");
        // The 7-day walk has 169 points, so from is 0 and the loop, which stops before the last
        // point, writes 168 prices.
        const size_t from = s.prices.size() > 169 ? s.prices.size() - 169 : 0;
        for (size_t i = from; i + 1 < s.prices.size(); ++i) {
            if (i > from)
                out.append(',');
            appendNumber(out, s.prices[i]);
        }
        out.append("]}");
    }
    QStringList windows = request.windows;
    // Sorts a copy, as the request is const; as text, "1h" comes before "24h" and "7d".
    windows.sort();
    for (const QString &w : std::as_const(windows)) {
        // A window other than the three below adds no field to the row.
        const QByteArray name = "price_change_percentage_" + w.toLatin1() + "_in_currency";
        if (w == QLatin1String("1h"))
            number(name.constData(), 100.0 * (price / priceBack(s, HourMs) - 1.0), !no1h);
        else if (w == QLatin1String("24h"))
            number(name.constData(), percent24h, !no24h);
        else if (w == QLatin1String("7d"))
            number(name.constData(), 100.0 * (price / s.prices.front() - 1.0), !no7d);
    }
    out.append('}');
    return { cap, out };
}

} // namespace

QByteArray demoMarketChart(const QString &coinId, const QString &vsCurrency, int days, qint64 endMs)
{
    // The last price and cap depend on the coin and currency alone, up to rounding, so a chart of
    // any range ends at the figures marketsReply() shows.
    return toJson(demoSeries(coinId, vsCurrency, days, endMs));
}

MarketsRequest parseMarketsQuery(const QString &query)
{
    const QUrlQuery q(query);
    MarketsRequest request;
    // Split before decoding: an encoded comma belongs to its id.
    for (const QString &id :
        q.queryItemValue(QStringLiteral("ids"), QUrl::PrettyDecoded).split(u',', Qt::SkipEmptyParts))
        request.ids << QUrl::fromPercentEncoding(id.toUtf8());
    // Lower case, because the currency tables are keyed that way. The value is not checked here;
    // demoMarkets() refuses unknown ones.
    request.vsCurrency = q.queryItemValue(QStringLiteral("vs_currency"), QUrl::FullyDecoded).toLower();
    bool ok = false;
    // Text that is not a number keeps the default of 100, while numbers are forced into range: 0
    // becomes 1 and 1000 becomes 250.
    const int perPage = q.queryItemValue(QStringLiteral("per_page")).toInt(&ok);
    if (ok)
        request.perPage = std::clamp(perPage, 1, 250);
    const int page = q.queryItemValue(QStringLiteral("page")).toInt(&ok);
    if (ok)
        request.page = std::max(page, 1);
    request.sparkline = q.queryItemValue(QStringLiteral("sparkline")) == QLatin1String("true");
    request.windows = q.queryItemValue(QStringLiteral("price_change_percentage"), QUrl::FullyDecoded)
                          .split(u',', Qt::SkipEmptyParts);
    return request;
}

QByteArray marketsReply(const QList<Coin> &coins, const MarketsRequest &request, qint64 nowMs)
{
    std::vector<MarketsRow> rows;
    rows.reserve(size_t(coins.size()));
    // Every row is built before paging, since the order is known only once all caps are. Each row
    // generates a whole 7-day walk, so the cost grows with the number of coins, not with the page
    // size.
    for (const Coin &coin : coins)
        rows.push_back(marketsRow(coin, request, nowMs));
    std::stable_sort(
        rows.begin(), rows.end(), [](const MarketsRow &a, const MarketsRow &b) { return a.marketCap > b.marketCap; });
    // Both ends are limited to the number of rows. With 120 coins and 50 per page, page 3 holds
    // rows 100 to 119 and page 4 is an empty array. Page numbers start at 1.
    const size_t from = std::min(rows.size(), size_t(request.page - 1) * size_t(request.perPage));
    const size_t to = std::min(rows.size(), from + size_t(request.perPage));
    QByteArray out = "[";
    for (size_t i = from; i < to; ++i) {
        if (i > from)
            out.append(',');
        out.append(rows[i].json);
    }
    out.append(']');
    return out;
}

MarketsAnswer demoMarkets(const QString &query, const QHash<QString, Coin> &catalogue, qint64 nowMs)
{
    const MarketsRequest request = parseMarketsQuery(query);
    if (request.vsCurrency.isEmpty())
        return { 400, R"({"error":"Missing parameter vs_currency"})" };
    // The same currencies as in currencyPerUsd(); one added only here would be priced as if it
    // were the dollar.
    static const QSet<QString> currencies = { "usd", "eur", "gbp", "cad", "try", "btc", "bnb" };
    if (!currencies.contains(request.vsCurrency))
        return { 400, R"({"error":"invalid vs_currency"})" };
    QList<Coin> coins;
    QSet<QString> asked;
    for (const QString &id : request.ids) {
        const auto it = catalogue.constFind(id);
        // Unknown and repeated ids are skipped without an error, so a query with no known id is
        // answered with 200 and an empty array.
        if (it != catalogue.cend() && !asked.contains(id)) {
            asked.insert(id);
            coins << *it;
        }
    }
    return { 200, marketsReply(coins, request, nowMs) };
}

} // namespace SampleReplies
