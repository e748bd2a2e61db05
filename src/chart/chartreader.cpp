#include "chartreader.h"

#include "formatprice.h"
#include "platform/localeformats.h"

#include <simdjson.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>
#include <utility>

namespace {

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// A decimal number with "." as separator, as the C library's strtod reads it in full: a sign, digits with an
/// optional point (or a point and digits), an optional exponent. No blanks, no hex, no inf or nan, and
/// nothing beyond the double range.
bool readNumber(std::string_view s, double &value)
{
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const std::string text(s);
    char *end = nullptr;
    const double v = strtod_l(text.c_str(), &end, cLocale());
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

namespace od = simdjson::ondemand;

// The most arrays and objects open at once in a usable reply (simdjson's own default).
constexpr int MaxNesting = 1024;
// The elements of "prices" and "market_caps" lie inside the top object and their array.
constexpr int ElementDepth = 2;

/// A JSON number spelling (RFC 8259), trailing blanks allowed.
bool isJsonNumber(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && s[i] == '-')
        ++i;
    if (i < n && s[i] == '0') {
        ++i;
    } else {
        if (i >= n || !isDigit(s[i]))
            return false;
        while (i < n && isDigit(s[i]))
            ++i;
    }
    if (i < n && s[i] == '.') {
        ++i;
        if (i >= n || !isDigit(s[i]))
            return false;
        while (i < n && isDigit(s[i]))
            ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i >= n || !isDigit(s[i]))
            return false;
        while (i < n && isDigit(s[i]))
            ++i;
    }
    return i == n;
}

/// Walks a value to its end, checking that all of it is well-formed JSON. `depth` counts the arrays and
/// objects around v; a reply nested deeper than MaxNesting is refused before it is entered, so the
/// recursion (and simdjson's own depth bookkeeping) stays bounded.
bool validate(od::value v, int depth)
{
    od::json_type type;
    if (v.type().get(type))
        return false;
    switch (type) {
    case od::json_type::array: {
        od::array a;
        if (depth >= MaxNesting || v.get_array().get(a))
            return false;
        for (auto item : a) {
            od::value inner;
            od::json_type innerType;
            if (item.get(inner) || inner.type().get(innerType))
                return false;
            // Arrays of numbers are the bulk of a reply: check those without a call.
            if (innerType == od::json_type::number ? !isJsonNumber(inner.raw_json_token())
                                                   : !validate(inner, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::object: {
        od::object o;
        if (depth >= MaxNesting || v.get_object().get(o))
            return false;
        for (auto field : o) {
            od::field f;
            std::string_view key;
            if (std::move(field).get(f) || f.unescaped_key().get(key) || !validate(f.value(), depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::number:
        // Checking the spelling is enough here (and cheaper than converting it); the value is then skipped.
        return isJsonNumber(v.raw_json_token());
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

enum class ElementResult { Skipped, Point, Stop, Malformed };

/// One element of "prices" or "market_caps", by the rule on its compact JSON text: 2 characters or fewer is
/// skipped; otherwise the text without its first and last character splits at its first comma into a time
/// and a value that must both read as numbers. Worked out per kind of element, without building the text:
/// - an array's compact text is "[" + its items' texts joined by "," + "]". Items that are not numbers
///   begin with '"', '[', '{', 't', 'f' or 'n', which no number does, so it reads exactly when it holds two
///   numbers; "[]" is skipped; any other array stops.
/// - an object's text "{...}" is skipped when empty; otherwise its first part begins with '"' and stops.
/// - a string's text is its value in quotes, escaped; characters that need escaping are no number
///   characters, so the rule applies to the value itself ("1,2" reads; "" is skipped).
/// - a number's text is its spelling, which holds no comma: 1 or 2 characters are skipped, longer stops.
/// - true, false and null stop.
/// Everything inside the element is still checked for being well-formed JSON.
ElementResult readElement(od::value e, int depth, double &x, double &y, std::string &valueText, bool &fromText)
{
    od::json_type type;
    if (e.type().get(type))
        return ElementResult::Malformed;
    switch (type) {
    case od::json_type::array: {
        od::array a;
        if (depth >= MaxNesting || e.get_array().get(a))
            return ElementResult::Malformed;
        int count = 0;
        bool twoNumbers = true;
        double values[2] = { 0, 0 };
        for (auto item : a) {
            od::value v;
            if (item.get(v))
                return ElementResult::Malformed;
            ++count;
            double d = 0;
            const simdjson::error_code error = v.get_double().get(d);
            if (!error) {
                if (count <= 2)
                    values[count - 1] = d;
                continue;
            }
            twoNumbers = false;
            // Not a number at all, or a number beyond the double range (which is still valid JSON).
            if (error == simdjson::INCORRECT_TYPE ? !validate(v, depth + 1) : !isJsonNumber(v.raw_json_token()))
                return ElementResult::Malformed;
        }
        if (count == 0)
            return ElementResult::Skipped;
        if (count != 2 || !twoNumbers)
            return ElementResult::Stop;
        x = values[0];
        y = values[1];
        fromText = false;
        return ElementResult::Point;
    }
    case od::json_type::object: {
        od::object o;
        if (depth >= MaxNesting || e.get_object().get(o))
            return ElementResult::Malformed;
        bool empty = true;
        for (auto field : o) {
            od::field f;
            std::string_view key;
            if (std::move(field).get(f) || f.unescaped_key().get(key) || !validate(f.value(), depth + 1))
                return ElementResult::Malformed;
            empty = false;
        }
        return empty ? ElementResult::Skipped : ElementResult::Stop;
    }
    case od::json_type::string: {
        std::string_view s;
        if (e.get_string().get(s))
            return ElementResult::Malformed;
        if (s.empty())
            return ElementResult::Skipped;
        const size_t comma = s.find(',');
        if (comma == std::string_view::npos || !readNumber(s.substr(0, comma), x)
            || !readNumber(s.substr(comma + 1), y))
            return ElementResult::Stop;
        valueText.assign(s.substr(comma + 1));
        fromText = true;
        return ElementResult::Point;
    }
    case od::json_type::number: {
        std::string_view raw = e.raw_json_token();
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\n' || raw.back() == '\r'))
            raw.remove_suffix(1);
        if (!validate(e, depth))
            return ElementResult::Malformed;
        return raw.size() <= 2 ? ElementResult::Skipped : ElementResult::Stop;
    }
    case od::json_type::boolean:
    case od::json_type::null:
        return validate(e, depth) ? ElementResult::Stop : ElementResult::Malformed;
    }
    return ElementResult::Malformed;
}

/// Reads one array of points. Returns false when the JSON is malformed; `complete` tells whether every
/// element was read or skipped. After an element stops the reading, the rest is only checked.
template <typename OnPoint>
bool readSeries(
    od::array array, size_t &elements, bool &complete, std::string &lastValueText, bool &lastFromText, OnPoint onPoint)
{
    complete = true;
    for (auto item : array) {
        od::value e;
        if (item.get(e))
            return false;
        ++elements;
        if (!complete) {
            if (!validate(e, ElementDepth))
                return false;
            continue;
        }
        double x = 0;
        double y = 0;
        bool fromText = false;
        switch (readElement(e, ElementDepth, x, y, lastValueText, fromText)) {
        case ElementResult::Skipped:
            break;
        case ElementResult::Point:
            onPoint(x, y);
            lastFromText = fromText;
            break;
        case ElementResult::Stop:
            complete = false;
            break;
        case ElementResult::Malformed:
            return false;
        }
    }
    return true;
}

QString shortestText(double value)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

/// A document that is an array (a lone scalar comes here wrapped as the one item of an array): is every
/// item well-formed, and are there at most maxItems of them?
bool validArrayDocument(od::document &doc, size_t maxItems)
{
    od::array a;
    if (doc.get_array().get(a))
        return false;
    size_t items = 0;
    for (auto item : a) {
        od::value v;
        if (item.get(v) || ++items > maxItems || !validate(v, 1))
            return false;
    }
    return true;
}

/// Nothing but blanks after the top-level value.
bool atEnd(od::document &doc)
{
    const char *where = nullptr;
    return doc.current_location().get(where) == simdjson::OUT_OF_BOUNDS;
}

struct SeriesState
{
    bool seen = false;
    bool isArray = false;
    size_t elements = 0;
    bool complete = true;
};

enum class Root { Container, Scalar };

ChartReply readDocument(od::parser &parser, const simdjson::padded_string_view &input, Root kind)
{
    ChartReply reply;
    od::document doc;
    if (parser.iterate(input).get(doc))
        return reply;
    od::json_type rootType;
    if (doc.type().get(rootType))
        return reply;
    if (rootType != od::json_type::object) {
        if (rootType == od::json_type::array && validArrayDocument(doc, kind == Root::Scalar ? 1 : SIZE_MAX)
            && atEnd(doc))
            reply.status = ChartReply::Status::NotAnObject;
        return reply;
    }
    od::object top;
    if (doc.get_object().get(top))
        return reply;
    // A point takes about 25 bytes per array and a reply has three arrays of them.
    const size_t expectedPoints = input.length() / 80 + 16;
    reply.priceX.reserve(expectedPoints);
    reply.priceY.reserve(expectedPoints);
    reply.capX.reserve(expectedPoints);
    reply.capY.reserve(expectedPoints);

    SeriesState prices;
    SeriesState caps;
    std::string lastValueText;
    bool lastFromText = false;
    double lastPrice = 0;
    std::string unusedText;
    bool unusedFlag = false;
    // Members are taken by exact (unescaped) name, the first of each name; everything is checked.
    for (auto member : top) {
        od::field field;
        std::string_view key;
        if (std::move(member).get(field) || field.unescaped_key().get(key))
            return {};
        const bool isPrices = key == "prices" && !prices.seen;
        const bool isCaps = key == "market_caps" && !caps.seen;
        if (!isPrices && !isCaps) {
            if (!validate(field.value(), 1))
                return {};
            continue;
        }
        SeriesState &state = isPrices ? prices : caps;
        state.seen = true;
        od::value value = field.value();
        od::json_type type;
        if (value.type().get(type))
            return {};
        if (type != od::json_type::array) {
            if (!validate(value, 1))
                return {};
            continue;
        }
        state.isArray = true;
        od::array array;
        if (value.get_array().get(array))
            return {};
        bool ok = false;
        if (isPrices) {
            ok = readSeries(
                array, state.elements, state.complete, lastValueText, lastFromText, [&](double x, double y) {
                    reply.priceX.push_back(x);
                    reply.priceY.push_back(RoundedPrice(y));
                    lastPrice = y;
                });
        } else {
            ok = readSeries(array, state.elements, state.complete, unusedText, unusedFlag, [&](double x, double y) {
                reply.capX.push_back(x);
                reply.capY.push_back(y);
            });
        }
        if (!ok)
            return {};
    }
    if (!atEnd(doc))
        return {};
    if (!prices.isArray || prices.elements == 0)
        return {};

    reply.status = ChartReply::Status::Read;
    reply.pricesComplete = prices.complete;
    if (!reply.priceX.empty())
        reply.lastPriceText = lastFromText ? QString::fromUtf8(lastValueText) : shortestText(lastPrice);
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
    return reply;
}

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

od::parser &threadParser()
{
    // Kept per thread between replies: a fresh parser would map and fault in its memory for every reply.
    // The depth room is one more than the nesting allowed, as simdjson's checked builds count it.
    thread_local od::parser parser = [] {
        od::parser p;
        // On failure iterate() allocates again, with the default depth room.
        const simdjson::error_code error = p.allocate(1 << 16, MaxNesting + 1);
        Q_UNUSED(error);
        return p;
    }();
    return parser;
}

/// Reads UTF-8 bytes. `spare` is how many bytes after them may be read (not written): simdjson reads up
/// to SIMDJSON_PADDING bytes past the end, which it never lets change the result of an array or object.
ChartReply readUtf8(const char *data, size_t length, qsizetype spare)
{
    size_t first = 0;
    while (first < length && isJsonBlank(data[first]))
        ++first;
    if (first == length)
        return {};
    // Together with the parser this holds about 5 bytes per byte of the largest reply read so far.
    thread_local std::vector<char> copy;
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
        return readDocument(
            threadParser(), simdjson::padded_string_view(copy.data(), length + 2, copy.size()), Root::Scalar);
    }
    if (spare >= qsizetype(padding))
        return readDocument(
            threadParser(), simdjson::padded_string_view(data, length, length + padding), Root::Container);
    if (copy.size() < length + padding)
        copy.resize(length + padding);
    std::memcpy(copy.data(), data, length);
    std::memset(copy.data() + length, 0, padding);
    return readDocument(
        threadParser(), simdjson::padded_string_view(copy.data(), length, copy.size()), Root::Container);
}

} // namespace

ChartReply ReadChartReply(const QByteArray &utf8)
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
    return readUtf8(data, length, spare);
}

ChartReply ReadChartReply(const QString &text)
{
    // A text has no byte-order mark (decoding dropped it): a leading U+FEFF is a character, as it is for
    // the bytes after their mark.
    const QByteArray utf8 = text.toUtf8();
    return readUtf8(utf8.constData(), size_t(utf8.size()), const_cast<QByteArray &>(utf8).data_ptr().freeSpaceAtEnd());
}

QString ChartTitle(
    const QString &coinText, const QString &lastPriceText, const QString &currencyText, const LocaleFormats &locale)
{
    if (lastPriceText.isEmpty())
        return {};
    double value = 0;
    if (!readNumber(lastPriceText.toStdString(), value))
        return {};
    return coinText + QStringLiteral(": ") + FormatPrice(value, locale) + u' ' + currencyText;
}
