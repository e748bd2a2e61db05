// The coins/markets reader with what it feeds (the CSV and JSON of the CLI, the rows lined up with the
// favourites, the screen reader's sentence): no crash, no unbounded recursion, results consistent, the reply
// usable exactly when it is JSON of the kind asked for, and read alike in place with stale bytes after it.

#include "core/localeformats.h"
#include "fuzzcheck.h"
#include "markets/marketrow.h"
#include "markets/marketsexport.h"
#include "markets/marketsreader.h"
#include "markets/movealerts.h"
#include "markets/watchlisttext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// A plain recursive-descent check of RFC 8259 JSON, nested at most 1024 arrays and objects deep, with escaped
// surrogates only in pairs (as simdjson unescapes them). Tells the kind of the top-level value.
class PlainJson
{
public:
    enum class Root { Invalid, Array, Object, Scalar };

    static Root read(QByteArrayView json)
    {
        if (!FuzzValidUtf8(json))
            return Root::Invalid;
        PlainJson r(json.data(), json.data() + json.size());
        r.blanks();
        const char first = r.p < r.end ? *r.p : '\0';
        if (!r.value(1))
            return Root::Invalid;
        r.blanks();
        if (r.p != r.end)
            return Root::Invalid;
        return first == '[' ? Root::Array : first == '{' ? Root::Object : Root::Scalar;
    }

private:
    PlainJson(const char *begin, const char *end)
        : p(begin)
        , end(end)
    { }

    void blanks()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool take(char c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool digits()
    {
        const char *start = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > start;
    }
    bool number()
    {
        take('-');
        if (!take('0') && !(p < end && *p >= '1' && *p <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }
    bool hex4(unsigned &code)
    {
        code = 0;
        for (int i = 0; i < 4; ++i, ++p) {
            if (p >= end)
                return false;
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return false;
            code = code * 16 + unsigned(digit);
        }
        return true;
    }
    bool string()
    {
        if (!take('"'))
            return false;
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (p >= end)
                return false;
            const char e = *p++;
            if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos)
                continue;
            unsigned code = 0;
            if (e != 'u' || !hex4(code) || (code >= 0xDC00 && code <= 0xDFFF))
                return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
                unsigned low = 0;
                if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
            }
        }
        return false;
    }
    bool literal(std::string_view word)
    {
        if (size_t(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }
    // A value at nesting level `level` (a container here is the level-th one open).
    bool value(int level)
    {
        blanks();
        if (p >= end)
            return false;
        switch (*p) {
        case '{':
            if (level > 1024)
                return false;
            ++p;
            blanks();
            if (take('}'))
                return true;
            do {
                blanks();
                if (!string())
                    return false;
                blanks();
                if (!take(':') || !value(level + 1))
                    return false;
                blanks();
            } while (take(','));
            return take('}');
        case '[':
            if (level > 1024)
                return false;
            ++p;
            blanks();
            if (take(']'))
                return true;
            do {
                if (!value(level + 1))
                    return false;
                blanks();
            } while (take(','));
            return take(']');
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    const char *p;
    const char *end;
};

bool same(const MarketsReply &a, const MarketsReply &b)
{
    if (a.status != b.status || a.reason != b.reason || a.errorCode != b.errorCode || a.skippedItems != b.skippedItems
        || a.rows.size() != b.rows.size())
        return false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        const MarketRow &x = a.rows[i], &y = b.rows[i];
        if (x.id != y.id || x.symbol != y.symbol || x.name != y.name || x.lastUpdated != y.lastUpdated
            || x.price != y.price || x.marketCap != y.marketCap || x.rank != y.rank || x.volume24h != y.volume24h
            || x.high24h != y.high24h || x.low24h != y.low24h || x.change1h != y.change1h || x.change24h != y.change24h
            || x.change7d != y.change7d || x.sparkline != y.sparkline)
            return false;
    }
    return true;
}

bool finite(const std::optional<double> &v)
{
    return !v || std::isfinite(*v);
}

/// The fields of RFC 4180 CSV text, line by line.
QList<QStringList> csvFields(const QString &csv)
{
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (quoted) {
            if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\n') {
            fields << field;
            field.clear();
            lines << fields;
            fields.clear();
        } else {
            field += c;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    MarketsReader reader;
    const MarketsReply reply = reader.read(bytes);

    FUZZ_REQUIRE(reply.status == MarketsReply::Status::Read || !reply.reason.isEmpty());
    FUZZ_REQUIRE(reply.status == MarketsReply::Status::Read || (reply.rows.empty() && reply.skippedItems == 0));
    FUZZ_REQUIRE(reply.status == MarketsReply::Status::Failed || reply.errorCode == 0);
    for (const MarketRow &row : reply.rows) {
        FUZZ_REQUIRE(!row.id.isEmpty());
        FUZZ_REQUIRE(finite(row.price) && finite(row.marketCap) && finite(row.volume24h) && finite(row.high24h)
            && finite(row.low24h) && finite(row.change1h) && finite(row.change24h) && finite(row.change7d));
        FUZZ_REQUIRE(!row.rank || *row.rank >= 1);
        for (const double p : row.sparkline)
            FUZZ_REQUIRE(std::isfinite(p));
    }

    // Usable exactly when the reply is JSON: a list is read, an object is an error or nothing, the rest nothing.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    switch (PlainJson::read(QByteArrayView(bytes).sliced(bom ? 3 : 0))) {
    case PlainJson::Root::Invalid:
    case PlainJson::Root::Scalar:
        FUZZ_REQUIRE(reply.status == MarketsReply::Status::Unusable);
        break;
    case PlainJson::Root::Array:
        FUZZ_REQUIRE(reply.status == MarketsReply::Status::Read);
        break;
    case PlainJson::Root::Object:
        FUZZ_REQUIRE(reply.status != MarketsReply::Status::Read);
        FUZZ_REQUIRE(reply.reason != QLatin1String("The reply is not JSON"));
        break;
    }

    // In place, with what an earlier, longer content left in the spare room; and again by the same reader.
    QByteArray roomy(qsizetype(size) + 200, 'A');
    roomy.resize(qsizetype(size));
    if (size > 0)
        std::memcpy(roomy.data(), data, size);
    FUZZ_REQUIRE(same(reader.read(roomy), reply));

    if (reply.status != MarketsReply::Status::Read)
        return 0;
    const std::vector<MarketRow> rows = UniqueMarketRows(reply.rows);

    // The CSV reads back into the same texts, one line per row; the JSON parses, one object per row.
    const QList<QStringList> lines = csvFields(QString::fromUtf8(MarketsCsv(rows)));
    FUZZ_REQUIRE(lines.size() == qsizetype(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList &fields = lines[qsizetype(i) + 1];
        FUZZ_REQUIRE(fields.size() == 11);
        FUZZ_REQUIRE(fields[0] == rows[i].id && fields[1] == rows[i].symbol && fields[2] == rows[i].name);
        FUZZ_REQUIRE(fields[10] == rows[i].lastUpdated);
    }
    const QByteArray json = MarketsJson(rows);
    for (const char c : json)
        FUZZ_REQUIRE(quint8(c) >= 0x20 || c == '\n');
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(json, &error).array();
    FUZZ_REQUIRE(error.error == QJsonParseError::NoError && array.size() == qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Qt's JSON reader drops a U+FEFF that starts some strings as if it were a byte-order mark: the
        // names are compared without it.
        const QString read = array[qsizetype(i)].toObject().value(QStringLiteral("name")).toString();
        FUZZ_REQUIRE(QString(read).remove(QChar(0xFEFF)) == QString(rows[i].name).remove(QChar(0xFEFF)));
    }

    // Lined up with their own ids (and one that is no coin), every id but that one has its row.
    QStringList ids;
    for (const MarketRow &row : rows)
        ids << row.id;
    ids << QString();
    const std::vector<WatchlistLine> lined = LineUpWithFavorites(reply.rows, ids);
    FUZZ_REQUIRE(lined.size() == size_t(ids.size()) && !lined.back().row);
    for (size_t i = 0; i + 1 < lined.size(); ++i)
        FUZZ_REQUIRE(lined[i].row && lined[i].row->id == ids[qsizetype(i)]);

    MoveAlerts alerts;
    alerts.update(rows);
    MoveAlerts restored;
    restored.restoreState(alerts.state());
    FUZZ_REQUIRE(restored.state() == alerts.state());
    for (const MarketRow &row : rows)
        FUZZ_REQUIRE(!WatchlistRowSentence(row, QStringLiteral("usd"), LocaleFormats::enUS(), false).isEmpty());
    return 0;
}
