#include "marketsreader.h"

#include "net/httpclient.h"

#include <QStringDecoder>
#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

namespace od = simdjson::ondemand;

// The most arrays and objects open at once, as the chart reader allows (simdjson's own default).
constexpr int MaxNesting = 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Whether a number token (blanks after it allowed) is spelled as JSON's numbers are. simdjson converts only
/// numbers within the double range and with short exponents; the others (1e999) are JSON all the same.
bool jsonNumber(std::string_view s)
{
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    size_t i = 0;
    const size_t n = s.size();
    const auto digits = [&] {
        const size_t start = i;
        while (i < n && isDigit(s[i]))
            ++i;
        return i - start;
    };
    if (i < n && s[i] == '-')
        ++i;
    const size_t intStart = i;
    const size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && s[intStart] == '0'))
        return false;
    if (i < n && s[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

/// Text of the reply as a QString with every character kept: QString::fromUtf8 would drop a leading U+FEFF
/// as if it were a byte-order mark.
QString text(std::string_view utf8)
{
    if (utf8.size() < 3 || std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

/// A server's message as one line of plain text: control characters become blanks, runs of blanks one, and
/// a message longer than a status line can hold is cut.
QString oneLine(const QString &message)
{
    constexpr qsizetype MaxChars = 300;
    QString line;
    line.reserve(std::min(message.size(), MaxChars + 1));
    for (const QChar c : message) {
        const bool blank = c.category() == QChar::Other_Control || c.isSpace();
        if (blank && (line.isEmpty() || line.back() == u' '))
            continue;
        line += blank ? QChar(u' ') : c;
        if (line.size() > MaxChars)
            break;
    }
    if (line.size() > MaxChars) {
        line.truncate(MaxChars);
        if (line.back().isHighSurrogate())
            line.chop(1);
        line += QChar(0x2026);
    }
    return line.trimmed();
}

/// Why a request was refused, from an error object's code and message.
QString errorReason(int code, const QString &message)
{
    const QString said = oneLine(message);
    QString head;
    if (code >= 100 && code <= 599)
        head = HttpClient::statusLine(code);
    else if (code != 0)
        head = QStringLiteral("CoinGecko error %1").arg(code);
    if (head.isEmpty())
        return said.isEmpty() ? QStringLiteral("CoinGecko answered with an error")
                              : QStringLiteral("CoinGecko: ") + said;
    return said.isEmpty() ? head : head + QStringLiteral(": ") + said;
}

/// What an error object says.
struct ErrorObject
{
    bool error = false; ///< a member "error" at the top
    bool statusCode = false; ///< a member "status" at the top that holds an "error_code"
    int code = 0;
    QString message;
    bool codeSeen = false;
    bool messageSeen = false;
};

enum class Field {
    Other,
    Id,
    Symbol,
    Name,
    Price,
    MarketCap,
    Rank,
    Volume,
    High,
    Low,
    Change1h,
    Change24h,
    Change24hPlain,
    Change7d,
    LastUpdated,
    Sparkline,
};

/// A coin's member by its name; the lengths tell most names apart before any comparison.
Field fieldOf(std::string_view key)
{
    switch (key.size()) {
    case 2:
        return key == "id" ? Field::Id : Field::Other;
    case 4:
        return key == "name" ? Field::Name : Field::Other;
    case 6:
        return key == "symbol" ? Field::Symbol : Field::Other;
    case 7:
        return key == "low_24h" ? Field::Low : Field::Other;
    case 8:
        return key == "high_24h" ? Field::High : Field::Other;
    case 10:
        return key == "market_cap" ? Field::MarketCap : Field::Other;
    case 12:
        return key == "total_volume" ? Field::Volume : key == "last_updated" ? Field::LastUpdated : Field::Other;
    case 13:
        return key == "current_price" ? Field::Price : Field::Other;
    case 15:
        return key == "market_cap_rank" ? Field::Rank : key == "sparkline_in_7d" ? Field::Sparkline : Field::Other;
    case 27:
        return key == "price_change_percentage_24h" ? Field::Change24hPlain : Field::Other;
    case 38:
        return key == "price_change_percentage_1h_in_currency" ? Field::Change1h
            : key == "price_change_percentage_7d_in_currency"  ? Field::Change7d
                                                               : Field::Other;
    case 39:
        return key == "price_change_percentage_24h_in_currency" ? Field::Change24h : Field::Other;
    }
    return Field::Other;
}

/// Walks a reply once: every value is checked to be JSON down to its last byte, and the coins of a top-level
/// array (or the parts of a top-level error object) are read on the way.
///
/// depth counts the arrays and objects around a value: a container at depth MaxNesting is refused before it
/// is entered, which keeps the recursion (and simdjson's own depth bookkeeping) bounded.
class Walk
{
public:
    bool tooDeep = false;

    /// Walks v to its end; false when any of it is not JSON.
    bool value(od::value v, int depth)
    {
        od::json_type type;
        if (v.type().get(type))
            return false;
        switch (type) {
        case od::json_type::array: {
            od::array a;
            return enter(depth) && !v.get_array().get(a) && array(a, depth);
        }
        case od::json_type::object: {
            od::object o;
            return enter(depth) && !v.get_object().get(o) && object(o, depth);
        }
        case od::json_type::number:
            return jsonNumber(v.raw_json_token());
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

    /// The top-level list: each item a coin, or something else that is counted and left out.
    bool coins(od::array a, MarketsReply &reply)
    {
        for (auto item : a) {
            od::value v;
            if (item.get(v))
                return false;
            od::object o;
            const simdjson::error_code notObject = v.get_object().get(o);
            if (notObject == simdjson::INCORRECT_TYPE) {
                if (!value(v, 1))
                    return false;
                ++reply.skippedItems;
                continue;
            }
            if (notObject || !enter(1))
                return false;
            MarketRow row;
            if (!coin(o, row))
                return false;
            if (row.id.isEmpty())
                ++reply.skippedItems;
            else
                reply.rows.push_back(std::move(row));
        }
        return true;
    }

    /// The top-level object: the parts of an error object are noted, the rest checked.
    bool errorObject(od::object o, ErrorObject &error)
    {
        bool errorSeen = false, statusSeen = false;
        for (auto member : o) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key))
                return false;
            if (key == "error" && !errorSeen) {
                errorSeen = error.error = true;
                if (!errorPart(field.value(), 1, error))
                    return false;
            } else if (key == "status" && !statusSeen) {
                statusSeen = true;
                const bool codeBefore = error.codeSeen;
                if (!errorPart(field.value(), 1, error))
                    return false;
                error.statusCode = error.codeSeen && !codeBefore;
            } else if (!value(field.value(), 1)) {
                return false;
            }
        }
        return true;
    }

private:
    bool enter(int depth)
    {
        if (depth < MaxNesting)
            return true;
        tooDeep = true;
        return false;
    }

    bool array(od::array a, int depth)
    {
        for (auto item : a) {
            od::value inner;
            if (item.get(inner) || !value(inner, depth + 1))
                return false;
        }
        return true;
    }

    bool object(od::object o, int depth)
    {
        for (auto member : o) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key) || !value(field.value(), depth + 1))
                return false;
        }
        return true;
    }

    /// A number when v is one within the double range; nullopt for null and anything else, which is only
    /// checked.
    bool number(od::value v, int depth, std::optional<double> &out)
    {
        double d = 0;
        if (v.get_double().get(d) == simdjson::SUCCESS) {
            if (std::isfinite(d))
                out = d;
            return true;
        }
        return value(v, depth);
    }

    bool string(od::value v, int depth, QString &out)
    {
        std::string_view s;
        const simdjson::error_code error = v.get_string().get(s);
        if (!error) {
            out = text(s);
            return true;
        }
        return error == simdjson::INCORRECT_TYPE && value(v, depth);
    }

    /// One coin's object, entered at depth 1: its members at depth 2, the first of each name taken.
    bool coin(od::object o, MarketRow &row)
    {
        constexpr int Depth = 2;
        unsigned seen = 0;
        std::optional<double> change24hPlain;
        for (auto member : o) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key))
                return false;
            Field which = fieldOf(key);
            const unsigned bit = 1u << unsigned(which);
            if (which != Field::Other && (seen & bit))
                which = Field::Other;
            seen |= bit;
            od::value v = field.value();
            bool good = true;
            switch (which) {
            case Field::Other:
                good = value(v, Depth);
                break;
            case Field::Id:
                good = string(v, Depth, row.id);
                break;
            case Field::Symbol:
                good = string(v, Depth, row.symbol);
                break;
            case Field::Name:
                good = string(v, Depth, row.name);
                break;
            case Field::LastUpdated:
                good = string(v, Depth, row.lastUpdated);
                break;
            case Field::Price:
                good = number(v, Depth, row.price);
                break;
            case Field::MarketCap:
                good = number(v, Depth, row.marketCap);
                break;
            case Field::Volume:
                good = number(v, Depth, row.volume24h);
                break;
            case Field::High:
                good = number(v, Depth, row.high24h);
                break;
            case Field::Low:
                good = number(v, Depth, row.low24h);
                break;
            case Field::Change1h:
                good = number(v, Depth, row.change1h);
                break;
            case Field::Change24h:
                good = number(v, Depth, row.change24h);
                break;
            case Field::Change24hPlain:
                good = number(v, Depth, change24hPlain);
                break;
            case Field::Change7d:
                good = number(v, Depth, row.change7d);
                break;
            case Field::Rank: {
                std::optional<double> rank;
                good = number(v, Depth, rank);
                // A place in a list: a whole number from 1; anything else is no rank.
                if (rank && *rank >= 1 && *rank <= std::numeric_limits<int>::max() && *rank == std::floor(*rank))
                    row.rank = int(*rank);
                break;
            }
            case Field::Sparkline:
                good = sparkline(v, Depth, row.sparkline);
                break;
            }
            if (!good)
                return false;
        }
        if (!row.change24h)
            row.change24h = change24hPlain;
        return true;
    }

    /// sparkline_in_7d: an object whose first "price" is an array of numbers; items that are no number (null)
    /// are left out.
    bool sparkline(od::value v, int depth, std::vector<double> &prices)
    {
        od::object o;
        const simdjson::error_code notObject = v.get_object().get(o);
        if (notObject == simdjson::INCORRECT_TYPE)
            return value(v, depth);
        if (notObject || !enter(depth))
            return false;
        bool priceSeen = false;
        for (auto member : o) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key))
                return false;
            od::value inner = field.value();
            if (key != "price" || priceSeen) {
                if (!value(inner, depth + 1))
                    return false;
                continue;
            }
            priceSeen = true;
            od::array a;
            const simdjson::error_code notArray = inner.get_array().get(a);
            if (notArray == simdjson::INCORRECT_TYPE) {
                if (!value(inner, depth + 1))
                    return false;
                continue;
            }
            if (notArray || !enter(depth + 1))
                return false;
            prices.reserve(192);
            for (auto item : a) {
                od::value p;
                if (item.get(p))
                    return false;
                double d = 0;
                if (p.get_double().get(d) == simdjson::SUCCESS) {
                    if (std::isfinite(d))
                        prices.push_back(d);
                } else if (!value(p, depth + 2)) {
                    return false;
                }
            }
        }
        return true;
    }

    /// "error" or "status" of an error object, at depth: a text is the message; in an object, "error_code",
    /// "error_message" and a nested "status" or "error" are looked at, the first of each.
    bool errorPart(od::value v, int depth, ErrorObject &error)
    {
        std::string_view s;
        const simdjson::error_code notString = v.get_string().get(s);
        if (!notString) {
            if (!error.messageSeen) {
                error.messageSeen = true;
                error.message = text(s);
            }
            return true;
        }
        if (notString != simdjson::INCORRECT_TYPE)
            return false;
        od::object o;
        const simdjson::error_code notObject = v.get_object().get(o);
        if (notObject == simdjson::INCORRECT_TYPE)
            return value(v, depth);
        if (notObject || !enter(depth))
            return false;
        for (auto member : o) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key))
                return false;
            od::value inner = field.value();
            bool good = true;
            if (key == "error_code" && !error.codeSeen) {
                error.codeSeen = true;
                std::optional<double> code;
                good = number(inner, depth + 1, code);
                if (code && *code >= 0 && *code <= std::numeric_limits<int>::max() && *code == std::floor(*code))
                    error.code = int(*code);
            } else if (key == "error_message" && !error.messageSeen) {
                QString message;
                good = string(inner, depth + 1, message);
                error.messageSeen = true;
                error.message = message;
            } else if (key == "status" || key == "error") {
                good = errorPart(inner, depth + 1, error);
            } else {
                good = value(inner, depth + 1);
            }
            if (!good)
                return false;
        }
        return true;
    }
};

/// Nothing but blanks after the top-level value.
bool atEnd(od::document &doc)
{
    const char *where = nullptr;
    return doc.current_location().get(where) == simdjson::OUT_OF_BOUNDS;
}

MarketsReply unusable(const QString &reason)
{
    MarketsReply reply;
    reply.reason = reason;
    return reply;
}

QString notJson()
{
    return QStringLiteral("The reply is not JSON");
}

QString notAList()
{
    return QStringLiteral("The reply is not a list of coins");
}

MarketsReply readDocument(od::parser &parser, const simdjson::padded_string_view &input)
{
    od::document doc;
    od::json_type type;
    if (parser.iterate(input).get(doc) || doc.type().get(type))
        return unusable(notJson());
    Walk walk;
    MarketsReply reply;
    bool json = false;
    ErrorObject error;
    if (type == od::json_type::array) {
        od::array a;
        // About 1.3 kB a coin with its 7-day line.
        reply.rows.reserve(input.length() / 1024 + 1);
        json = !doc.get_array().get(a) && walk.coins(a, reply) && atEnd(doc);
    } else {
        od::object o;
        json = !doc.get_object().get(o) && walk.errorObject(o, error) && atEnd(doc);
    }
    if (!json) {
        return unusable(walk.tooDeep
                ? QStringLiteral("The reply is nested more than %1 arrays and objects deep").arg(MaxNesting)
                : notJson());
    }
    if (type == od::json_type::array) {
        reply.status = MarketsReply::Status::Read;
        return reply;
    }
    if (!error.error && !error.statusCode)
        return unusable(notAList());
    MarketsReply failed;
    failed.status = MarketsReply::Status::Failed;
    failed.errorCode = error.code;
    failed.reason = errorReason(error.code, error.message);
    return failed;
}

} // namespace

struct MarketsReader::Buffers
{
    od::parser parser;
    // The reply with simdjson's padding after it, when its own buffer has no room for that.
    std::vector<char> copy;
};

MarketsReader::MarketsReader()
    : d(std::make_unique<Buffers>())
{ }

MarketsReader::~MarketsReader() = default;

MarketsReply MarketsReader::read(const QByteArray &utf8)
{
    const char *data = utf8.constData();
    size_t length = size_t(utf8.size());
    if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        length -= 3;
    }
    if (length > size_t(MaxReplyBytes))
        return unusable(QStringLiteral("The reply is too large (more than %1 MB)").arg(MaxReplyBytes / (1024 * 1024)));
    size_t first = 0;
    while (first < length && isBlank(data[first]))
        ++first;
    // Nothing, or anything but an array or an object, is no list of coins (and simdjson's own code for a lone
    // scalar would judge what follows it by the bytes past the end).
    if (first == length)
        return unusable(QStringLiteral("The reply is empty"));
    if (data[first] != '[' && data[first] != '{')
        return unusable(notAList());
    // The depth room is one more than the nesting allowed, as simdjson's checked builds count it.
    od::parser &parser = d->parser;
    if (parser.max_depth() != MaxNesting + 1 && parser.allocate(length, MaxNesting + 1))
        return unusable(QStringLiteral("Not enough memory for the reply"));
    const size_t padding = simdjson::SIMDJSON_PADDING;
    // The array's spare room after its end can stand in for the padding; simdjson reads it, never writes.
    if (const_cast<QByteArray &>(utf8).data_ptr().freeSpaceAtEnd() >= qsizetype(padding))
        return readDocument(parser, simdjson::padded_string_view(data, length, length + padding));
    std::vector<char> &copy = d->copy;
    if (copy.size() < length + padding)
        copy.resize(length + padding);
    std::memcpy(copy.data(), data, length);
    std::memset(copy.data() + length, 0, padding);
    return readDocument(parser, simdjson::padded_string_view(copy.data(), length, copy.size()));
}

MarketsReply ReadMarketsReply(const QByteArray &utf8)
{
    return MarketsReader().read(utf8);
}
