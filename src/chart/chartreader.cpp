#include "chartreader.h"

#include "formatprice.h"
#include "platform/localeformats.h"

#include <simdjson.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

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

enum class ElementResult { Skipped, Point, Stop };

/// The element's compact text, read as the reply format asks.
ElementResult readElementText(std::string_view text, double &x, double &y, std::string_view &valueText)
{
    if (text.size() <= 2)
        return ElementResult::Skipped;
    const std::string_view inner = text.substr(1, text.size() - 2);
    const size_t comma = inner.find(',');
    if (comma == std::string_view::npos)
        return ElementResult::Stop;
    const std::string_view timeText = inner.substr(0, comma);
    valueText = inner.substr(comma + 1);
    if (!readNumber(timeText, x) || !readNumber(valueText, y))
        return ElementResult::Stop;
    return ElementResult::Point;
}

bool isNumber(element_type t)
{
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

/// Reads the elements of one array into xs/ys; false when an element stopped the reading. `lastValueText`
/// gets the value spelling of the last element read through the text rule ("" when that element was a plain
/// pair of numbers, whose value is then ys.back()).
template <typename OnPoint>
bool readSeries(simdjson::dom::array array, std::string &lastValueText, bool &lastFromText, OnPoint onPoint)
{
    for (element e : array) {
        // The common element, an array of exactly two numbers, reads straight from the parsed values: its
        // compact text "[t,v]" always splits into the two number spellings.
        if (e.type() == element_type::ARRAY) {
            const simdjson::dom::array pair = e.get_array().value_unsafe();
            if (pair.size() == 2) {
                auto it = pair.begin();
                const element first = *it;
                ++it;
                const element second = *it;
                if (isNumber(first.type()) && isNumber(second.type())) {
                    onPoint(first.get_double().value_unsafe(), second.get_double().value_unsafe());
                    lastFromText = false;
                    continue;
                }
            }
        }
        const std::string text = simdjson::minify(e);
        double x = 0;
        double y = 0;
        std::string_view valueText;
        switch (readElementText(text, x, y, valueText)) {
        case ElementResult::Skipped:
            break;
        case ElementResult::Point:
            onPoint(x, y);
            lastValueText.assign(valueText);
            lastFromText = true;
            break;
        case ElementResult::Stop:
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

ChartReply readDocument(const char *data, size_t length, bool padded)
{
    ChartReply reply;
    simdjson::dom::parser parser;
    element root;
    simdjson::padded_string copy;
    simdjson::error_code error;
    if (padded) {
        error = parser.parse(data, length, false).get(root);
    } else {
        copy = simdjson::padded_string(data, length);
        error = parser.parse(copy).get(root);
    }
    if (error)
        return reply;
    if (root.type() != element_type::OBJECT) {
        reply.status = ChartReply::Status::NotAnObject;
        return reply;
    }
    const simdjson::dom::object top = root.get_object().value_unsafe();
    simdjson::dom::array prices;
    if (top["prices"].get_array().get(prices) || prices.begin() == prices.end())
        return reply;

    reply.status = ChartReply::Status::Read;
    const size_t expected = prices.size();
    reply.priceX.reserve(expected);
    reply.priceY.reserve(expected);
    std::string lastValueText;
    bool lastFromText = false;
    double lastPrice = 0;
    bool anyPrice = false;
    reply.pricesComplete = readSeries(prices, lastValueText, lastFromText, [&](double x, double y) {
        reply.priceX.push_back(x);
        reply.priceY.push_back(RoundedPrice(y));
        lastPrice = y;
        anyPrice = true;
    });
    if (anyPrice)
        reply.lastPriceText = lastFromText ? QString::fromUtf8(lastValueText) : shortestText(lastPrice);
    if (!reply.pricesComplete)
        return reply;

    simdjson::dom::array caps;
    if (!top["market_caps"].get_array().get(caps) && caps.begin() != caps.end()) {
        reply.hasMarketCaps = true;
        reply.capX.reserve(caps.size());
        reply.capY.reserve(caps.size());
        std::string unusedText;
        bool unusedFlag = false;
        reply.marketCapsComplete = readSeries(caps, unusedText, unusedFlag, [&](double x, double y) {
            reply.capX.push_back(x);
            reply.capY.push_back(y);
        });
    } else {
        reply.marketCapsComplete = true;
    }
    return reply;
}

} // namespace

ChartReply ReadChartReply(const QByteArray &utf8)
{
    const char *data = utf8.constData();
    size_t length = size_t(utf8.size());
    if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        length -= 3;
    }
    // simdjson reads up to SIMDJSON_PADDING bytes past the end: use the spare capacity when there is enough.
    // data_ptr() is only offered non-const; asking for the free space neither detaches nor writes.
    const qsizetype spare = const_cast<QByteArray &>(utf8).data_ptr().freeSpaceAtEnd();
    const bool padded = spare >= qsizetype(simdjson::SIMDJSON_PADDING);
    return readDocument(data, length, padded);
}

ChartReply ReadChartReply(const QString &text)
{
    return ReadChartReply(text.toUtf8());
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
