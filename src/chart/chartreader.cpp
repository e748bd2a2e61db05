#include "chartreader.h"

#include "core/localeformats.h"
#include "formatprice.h"
#include "timestamptotext.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

namespace od = simdjson::ondemand;

// The most arrays and objects open at once in a usable reply (simdjson's own default).
constexpr int MaxNesting = 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ---------------------------------------------------------------------------------------- numbers

/// The high bit of each byte of `eight` that is no digit.
uint64_t nonDigits(uint64_t eight)
{
    const uint64_t x = eight ^ 0x3030303030303030; // digits become 0..9
    // A byte of 0x80 or more has the bit already; one below reaches 0x80 with 0x76 added exactly when it is
    // 10 or more. Added to 7 bits, nothing carries into the next byte.
    return (((x & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | x) & 0x8080808080808080;
}

/// The end of the run of digits in s that starts at i. Numbers are most of a reply, so s is looked at eight
/// bytes at a time, the last eight of it when fewer are left.
size_t digitsEnd(std::string_view s, size_t i)
{
    static_assert(std::endian::native == std::endian::little, "the first byte of eight is the lowest");
    const size_t n = s.size();
    if (n < 8) {
        while (i < n && isDigit(s[i]))
            ++i;
        return i;
    }
    while (i < n) {
        const size_t at = std::min(i, n - 8);
        uint64_t eight = 0;
        std::memcpy(&eight, s.data() + at, 8);
        const uint64_t stops = nonDigits(eight) >> (8 * (i - at)); // the bytes before i are digits
        if (stops)
            return i + size_t(std::countr_zero(stops)) / 8;
        i = at + 8;
    }
    return n;
}

/// How a text spells a number. The grammar is the C library's strtod read in full with "." as the
/// separator: a sign, digits with an optional point (or a point and digits), an optional exponent; no
/// blanks, hex, inf or nan. JSON's numbers are the part of it without "+", leading zeros, or a point
/// that lacks digits on either side.
struct Spelling
{
    bool number = false;
    bool json = false;
};

Spelling spellingOf(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    bool json = true;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        json = s[i] == '-';
        ++i;
    }
    const size_t intStart = i;
    i = digitsEnd(s, i);
    const size_t intDigits = i - intStart;
    json = json && intDigits > 0 && (intDigits == 1 || s[intStart] != '0');
    size_t fracDigits = 0;
    if (i < n && s[i] == '.') {
        ++i;
        const size_t fracStart = i;
        i = digitsEnd(s, i);
        fracDigits = i - fracStart;
        json = json && fracDigits > 0;
    }
    if (intDigits + fracDigits == 0)
        return {};
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        const size_t expStart = i;
        while (i < n && isDigit(s[i]))
            ++i;
        if (i == expStart)
            return {};
    }
    if (i != n)
        return {};
    return { true, json };
}

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

/// s read as a number by the grammar above, into a finite double (a value too small for a double reads as
/// zero, as strtod reads it). False for any other text and for values beyond the double range.
bool readNumber(std::string_view s, double &value)
{
    if (!spellingOf(s).number)
        return false;
    const std::string_view digits = s.front() == '+' ? s.substr(1) : s;
    double v = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (error == std::errc::result_out_of_range) {
        // Beyond the range either way: strtod tells an overflow (infinite) from an underflow (zero).
        const std::string text(digits);
        v = strtod_l(text.c_str(), nullptr, cLocale());
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

/// Whether a number token is spelled as JSON's numbers are; the spelling without the blanks after it goes to
/// `spelling`. Only the spelling is looked at: a number whose value nobody needs is not converted.
bool jsonSpelling(od::value &v, std::string_view &spelling)
{
    spelling = v.raw_json_token();
    while (!spelling.empty() && isBlank(spelling.back()))
        spelling.remove_suffix(1);
    return spellingOf(spelling).json;
}

// ------------------------------------------------------------------------------------------ the walk

/// One series: "prices", "market_caps" or "total_volumes".
struct Series
{
    bool seen = false;
    bool isArray = false;
    size_t elements = 0;
    bool complete = true; ///< no element stopped the reading
    int dropped = 0; ///< points left out for their time
    std::vector<double> *xs = nullptr;
    std::vector<double> *ys = nullptr;
    bool rounded = false; ///< Y is RoundedPrice of the value
    std::vector<double> *values = nullptr; ///< the values as read, when Y is rounded
    bool lastFromText = false; ///< the last point read came from a string element
    std::string lastText; ///< that element's value text
    double lastValue = 0; ///< the last point's value, as read
};

enum class Element { Skipped, Point, Stop, Malformed };

/// Walks a reply once: every value is checked to be JSON down to its last byte, and the elements of the top
/// object's first "prices", "market_caps" and "total_volumes" arrays are read on the way.
///
/// depth counts the arrays and objects around a value: a container at depth MaxNesting is refused before it
/// is entered, which keeps the recursion (and simdjson's own depth bookkeeping) bounded.
class Walk
{
public:
    Walk(Series &prices, Series &caps, Series &volumes)
        : m_prices(prices)
        , m_caps(caps)
        , m_volumes(volumes)
    { }

    /// Walks v to its end; false when any of it is not JSON.
    bool value(od::value v, int depth)
    {
        od::json_type type;
        if (v.type().get(type))
            return false;
        switch (type) {
        case od::json_type::array: {
            od::array a;
            size_t items = 0;
            return depth < MaxNesting && !v.get_array().get(a) && array(a, depth, items);
        }
        case od::json_type::object: {
            od::object o;
            size_t members = 0;
            return depth < MaxNesting && !v.get_object().get(o) && object(o, depth, members);
        }
        case od::json_type::number: {
            std::string_view spelling;
            return jsonSpelling(v, spelling);
        }
        case od::json_type::string: {
            std::string_view s;
            return !v.get_string().get(s);
        }
        case od::json_type::boolean: {
            bool b = false;
            return !v.get_bool().get(b);
        }
        case od::json_type::null: {
            bool isNull = false;
            return !v.is_null().get(isNull) && isNull;
        }
        }
        return false;
    }

    /// The items of an array entered at depth, counted.
    bool array(od::array a, int depth, size_t &items)
    {
        for (auto item : a) {
            od::value inner;
            if (item.get(inner))
                return false;
            // Arrays of numbers are the bulk of a reply: a number, told by its first character as simdjson
            // tells it, is checked without a call of value().
            const std::string_view token = inner.raw_json_token();
            if (token.empty())
                return false;
            std::string_view spelling;
            bool good = false;
            if (token[0] == '-' || isDigit(token[0])) {
                good = jsonSpelling(inner, spelling);
            } else if (token[0] == '[') {
                // Arrays of arrays (the [time, value] pairs) come next; entered without asking for the type.
                od::array nested;
                size_t count = 0;
                good = depth + 1 < MaxNesting && !inner.get_array().get(nested) && array(nested, depth + 1, count);
            } else {
                good = value(inner, depth + 1);
            }
            if (!good)
                return false;
            ++items;
        }
        return true;
    }

    /// The members of an object entered at depth, counted; at depth 0 (the top object) the series are read.
    bool object(od::object o, int depth, size_t &members)
    {
        for (auto member : o) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key))
                return false;
            ++members;
            // Members are taken by exact (unescaped) name, the first of each name.
            Series *series = nullptr;
            if (depth == 0 && key == "prices" && !m_prices.seen)
                series = &m_prices;
            else if (depth == 0 && key == "market_caps" && !m_caps.seen)
                series = &m_caps;
            else if (depth == 0 && key == "total_volumes" && !m_volumes.seen)
                series = &m_volumes;
            if (!(series ? seriesMember(field.value(), *series) : value(field.value(), depth + 1)))
                return false;
        }
        return true;
    }

private:
    // A series' elements lie inside the top object and the series' array.
    static constexpr int ElementDepth = 2;

    bool seriesMember(od::value v, Series &series)
    {
        series.seen = true;
        od::array a;
        const simdjson::error_code error = v.get_array().get(a);
        if (error == simdjson::INCORRECT_TYPE)
            return value(v, 1);
        if (error)
            return false;
        series.isArray = true;
        for (auto item : a) {
            od::value e;
            if (item.get(e))
                return false;
            ++series.elements;
            // After an element has stopped the reading, the rest is only checked.
            if (!series.complete) {
                if (!value(e, ElementDepth))
                    return false;
                continue;
            }
            double x = 0, y = 0;
            std::string_view text;
            switch (element(e, x, y, text)) {
            case Element::Skipped:
                break;
            case Element::Point:
                if (!IsChartTime(x)) {
                    ++series.dropped;
                    break;
                }
                series.xs->push_back(x);
                series.ys->push_back(series.rounded ? RoundedPrice(y) : y);
                if (series.values)
                    series.values->push_back(y);
                series.lastValue = y;
                series.lastFromText = !text.empty(); // never empty when read: it is a number
                if (series.lastFromText)
                    series.lastText.assign(text);
                break;
            case Element::Stop:
                series.complete = false;
                break;
            case Element::Malformed:
                return false;
            }
        }
        return true;
    }

    /// One element walked to its end (Malformed when any of it is not JSON), by the rule on its compact JSON
    /// text, worked out per kind of element without building the text. A point read from a string gives its
    /// value text in `text`.
    /// - an array's text is "[" + its items' texts joined by "," + "]". Items that are not numbers begin with
    ///   '"', '[', '{', 't', 'f' or 'n', which no number does, so it reads exactly when it holds two numbers;
    ///   "[]" is skipped; any other array stops.
    /// - an object's text "{...}" is skipped when empty; otherwise its first part begins with '"' and stops.
    /// - a string's text is its value in quotes, escaped; characters that need escaping are no number
    ///   characters, so the rule applies to the value itself ("1,2" reads; "" is skipped).
    /// - a number's text is its spelling, which holds no comma: 1 or 2 characters are skipped, longer stops.
    /// - true, false and null stop.
    Element element(od::value e, double &x, double &y, std::string_view &text)
    {
        // Arrays come first: nearly every element is one.
        od::array a;
        const simdjson::error_code notArray = e.get_array().get(a);
        od::json_type type = od::json_type::array;
        if (notArray && (notArray != simdjson::INCORRECT_TYPE || e.type().get(type)))
            return Element::Malformed;
        switch (type) {
        case od::json_type::array: {
            size_t items = 0;
            bool numbers = true;
            for (auto item : a) {
                od::value v;
                if (item.get(v))
                    return Element::Malformed;
                // Numbers within the double range, the points' stuff, are converted right away; the rest
                // (other values, numbers beyond the range) is walked as any value.
                double d = 0;
                if (v.get_double().get(d) == simdjson::SUCCESS) {
                    if (items == 0)
                        x = d;
                    else if (items == 1)
                        y = d;
                } else if (value(v, ElementDepth + 1)) {
                    numbers = false;
                } else {
                    return Element::Malformed;
                }
                ++items;
            }
            if (items == 0)
                return Element::Skipped;
            return items == 2 && numbers ? Element::Point : Element::Stop;
        }
        case od::json_type::object: {
            od::object o;
            size_t members = 0;
            if (e.get_object().get(o) || !object(o, ElementDepth, members))
                return Element::Malformed;
            return members == 0 ? Element::Skipped : Element::Stop;
        }
        case od::json_type::string: {
            std::string_view s;
            if (e.get_string().get(s))
                return Element::Malformed;
            if (s.empty())
                return Element::Skipped;
            const size_t comma = s.find(',');
            if (comma == std::string_view::npos || !readNumber(s.substr(0, comma), x)
                || !readNumber(s.substr(comma + 1), y))
                return Element::Stop;
            text = s.substr(comma + 1);
            return Element::Point;
        }
        case od::json_type::number: {
            std::string_view spelling;
            if (!jsonSpelling(e, spelling))
                return Element::Malformed;
            return spelling.size() <= 2 ? Element::Skipped : Element::Stop;
        }
        case od::json_type::boolean:
        case od::json_type::null:
            return value(e, ElementDepth) ? Element::Stop : Element::Malformed;
        }
        return Element::Malformed;
    }

    Series &m_prices;
    Series &m_caps;
    Series &m_volumes;
};

QString shortestText(double value)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

/// Nothing but blanks after the top-level value.
bool atEnd(od::document &doc)
{
    const char *where = nullptr;
    return doc.current_location().get(where) == simdjson::OUT_OF_BOUNDS;
}

enum class Root { Container, Scalar };

/// The reply as read, by the one rule of what makes it usable: it is JSON, and either its top level is no
/// object (nothing is shown) or the object's first "prices" is an array with at least one element.
ChartReply readDocument(od::parser &parser, const simdjson::padded_string_view &input, Root kind)
{
    ChartReply reply;
    // A point takes about 25 bytes per array and a reply has three arrays of them.
    const size_t expectedPoints = input.length() / 80 + 16;
    reply.priceX.reserve(expectedPoints);
    reply.priceY.reserve(expectedPoints);
    reply.capX.reserve(expectedPoints);
    reply.capY.reserve(expectedPoints);
    Series prices;
    prices.xs = &reply.priceX;
    prices.ys = &reply.priceY;
    prices.rounded = true;
    reply.priceValues.reserve(expectedPoints);
    prices.values = &reply.priceValues;
    Series caps;
    caps.xs = &reply.capX;
    caps.ys = &reply.capY;
    Series volumes;
    volumes.xs = &reply.volumeX;
    volumes.ys = &reply.volumeY;

    od::document doc;
    od::json_type type;
    Walk walk(prices, caps, volumes);
    if (parser.iterate(input).get(doc) || doc.type().get(type))
        return {};
    od::array array;
    od::object object;
    size_t items = 0;
    const bool json = (type == od::json_type::object ? !doc.get_object().get(object) && walk.object(object, 0, items)
                                                     : !doc.get_array().get(array) && walk.array(array, 0, items))
        && atEnd(doc)
        // A lone scalar came wrapped as the one item of an array.
        && (kind == Root::Container || items == 1);
    if (!json)
        return {};
    if (type != od::json_type::object) {
        reply = {};
        reply.status = ChartReply::Status::NotAnObject;
        return reply;
    }
    if (!prices.isArray || prices.elements == 0)
        return {};

    reply.status = ChartReply::Status::Read;
    reply.pricesComplete = prices.complete;
    reply.droppedPrices = prices.dropped;
    if (!reply.priceX.empty())
        reply.lastPriceText = prices.lastFromText ? QString::fromUtf8(prices.lastText) : shortestText(prices.lastValue);
    reply.hasVolumes = prices.complete && volumes.isArray && volumes.elements > 0;
    if (reply.hasVolumes) {
        reply.droppedVolumes = volumes.dropped;
    } else {
        reply.volumeX.clear();
        reply.volumeY.clear();
    }
    if (!prices.complete || !caps.isArray || caps.elements == 0) {
        // A stopped price list leaves the market caps (and the labels) as they were; a missing or empty
        // "market_caps" leaves the market caps but lets the labels be set.
        reply.capX.clear();
        reply.capY.clear();
        reply.marketCapsComplete = prices.complete;
        return reply;
    }
    reply.hasMarketCaps = true;
    reply.marketCapsComplete = caps.complete;
    reply.droppedCaps = caps.dropped;
    return reply;
}

} // namespace

struct ChartReader::Buffers
{
    od::parser parser;
    // The reply with simdjson's padding after it, when its own buffer has no room for that.
    std::vector<char> copy;
};

ChartReader::ChartReader()
    : d(std::make_unique<Buffers>())
{ }

ChartReader::~ChartReader() = default;

namespace {

/// Reads UTF-8 bytes. `spare` is how many bytes after them may be read (not written): simdjson reads up
/// to SIMDJSON_PADDING bytes past the end, which it never lets change the result of an array or object.
ChartReply readUtf8(od::parser &parser, std::vector<char> &copy, const char *data, size_t length, qsizetype spare)
{
    size_t first = 0;
    while (first < length && isBlank(data[first]))
        ++first;
    if (first == length)
        return {};
    // The depth room is one more than the nesting allowed, as simdjson's checked builds count it.
    if (parser.max_depth() != MaxNesting + 1 && parser.allocate(length, MaxNesting + 1))
        return {};
    const size_t padding = simdjson::SIMDJSON_PADDING;
    if (data[first] != '{' && data[first] != '[') {
        // A lone scalar. simdjson's code for those judged what follows the value by the bytes past the end
        // of the input, so it is read here as the one item of an array instead: "[" + input + "]".
        if (copy.size() < length + 2 + padding)
            copy.resize(length + 2 + padding);
        copy[0] = '[';
        std::memcpy(copy.data() + 1, data, length);
        copy[length + 1] = ']';
        std::memset(copy.data() + length + 2, 0, padding);
        return readDocument(parser, simdjson::padded_string_view(copy.data(), length + 2, copy.size()), Root::Scalar);
    }
    if (spare >= qsizetype(padding))
        return readDocument(parser, simdjson::padded_string_view(data, length, length + padding), Root::Container);
    if (copy.size() < length + padding)
        copy.resize(length + padding);
    std::memcpy(copy.data(), data, length);
    std::memset(copy.data() + length, 0, padding);
    return readDocument(parser, simdjson::padded_string_view(copy.data(), length, copy.size()), Root::Container);
}

} // namespace

ChartReply ChartReader::read(const QByteArray &utf8)
{
    const char *data = utf8.constData();
    size_t length = size_t(utf8.size());
    // Bytes may start with one byte-order mark; a second is a character, which no JSON text starts with.
    if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        length -= 3;
    }
    // The array's spare room after its end can stand in for the padding. data_ptr() is only offered
    // non-const; asking for the free space changes nothing.
    const qsizetype spare = const_cast<QByteArray &>(utf8).data_ptr().freeSpaceAtEnd();
    return readUtf8(d->parser, d->copy, data, length, spare);
}

ChartReply ChartReader::read(const QString &text)
{
    // A text has no byte-order mark (decoding dropped it): a leading U+FEFF is a character, as it is for
    // the bytes after their mark.
    const QByteArray utf8 = text.toUtf8();
    return readUtf8(d->parser, d->copy, utf8.constData(), size_t(utf8.size()),
        const_cast<QByteArray &>(utf8).data_ptr().freeSpaceAtEnd());
}

ChartReply ReadChartReply(const QByteArray &utf8)
{
    return ChartReader().read(utf8);
}

ChartReply ReadChartReply(const QString &text)
{
    return ChartReader().read(text);
}

QString ChartTitle(
    const QString &coinText, const QString &lastPriceText, const QString &currencyText, const LocaleFormats &locale)
{
    const std::optional<double> price = LastPriceValue(lastPriceText);
    return price ? ChartTitleText(coinText, FormatPrice(*price, locale), currencyText) : QString();
}

std::optional<double> LastPriceValue(const QString &lastPriceText)
{
    double value = 0;
    if (lastPriceText.isEmpty() || !readNumber(lastPriceText.toStdString(), value))
        return std::nullopt;
    return value;
}

QString ChartTitleText(const QString &coinText, const QString &priceShown, const QString &currencyText)
{
    return coinText + QStringLiteral(": ") + priceShown + u' ' + currencyText;
}
