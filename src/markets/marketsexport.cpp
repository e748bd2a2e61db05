/*
 * Writes market rows as CSV or JSON text, appending straight to one UTF-8 byte array. Both forms
 * send their numbers through ShortestNumber, so a value is spelled alike in either. They differ in
 * how they show an unknown: CSV leaves the field empty, JSON writes null.
 */
#include "marketsexport.h"

#include "core/csvtext.h"

#include "marketrow.h"

#include <charconv>
#include <optional>

namespace {

// Appends nothing for an unknown value; the caller writes the commas itself, so the column stays
// in place.
void appendNumber(QByteArray &out, const std::optional<double> &value)
{
    if (value)
        out += ShortestNumber(*value);
}

void appendJsonText(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const auto escaped = [&](unsigned code) {
        out += "\\u00";
        out += hex[code >> 4];
        out += hex[code & 0xF];
    };
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then pass the test
        // for b < 0x20.
        const auto b = quint8(utf8[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b < 0x20 || b == 0x7F) {
            escaped(b);
        } else if (b == 0xC2 && i + 1 < utf8.size() && quint8(utf8[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls (a terminal obeys some of them).
            escaped(quint8(utf8[++i]));
        } else {
            out += char(b);
        }
    }
    out += '"';
}

} // namespace

QByteArray MarketsCsvHeader()
{
    return "id,symbol,name,price,change_1h,change_24h,change_7d,market_cap,volume_24h,rank,last_updated";
}

QByteArray MarketsCsv(const std::vector<MarketRow> &rows)
{
    QByteArray out = MarketsCsvHeader() + '\n';
    out.reserve(out.size() + qsizetype(rows.size()) * 160);
    for (const MarketRow &row : rows) {
        AppendCsvField(out, row.id);
        out += ',';
        AppendCsvField(out, row.symbol);
        out += ',';
        AppendCsvField(out, row.name);
        // These columns follow the order of MarketsCsvHeader; a change to one needs the same
        // change in the other.
        for (const std::optional<double> &value :
            { row.price, row.change1h, row.change24h, row.change7d, row.marketCap, row.volume24h }) {
            out += ',';
            appendNumber(out, value);
        }
        out += ',';
        if (row.rank)
            out += QByteArray::number(*row.rank);
        out += ',';
        AppendCsvField(out, row.lastUpdated);
        out += '\n';
    }
    return out;
}

QByteArray MarketsJson(const std::vector<MarketRow> &rows)
{
    QByteArray out = "[";
    out.reserve(qsizetype(rows.size()) * 260 + 4);
    // The leading comma relies on a member being written before it, here name.
    const auto number = [&](const char *key, const std::optional<double> &value) {
        out += ",\"";
        out += key;
        out += "\":";
        out += value ? ShortestNumber(*value) : QByteArray("null");
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const MarketRow &row = rows[i];
        out += i == 0 ? "\n{\"id\":" : ",\n{\"id\":";
        appendJsonText(out, row.id);
        out += ",\"symbol\":";
        appendJsonText(out, row.symbol);
        out += ",\"name\":";
        appendJsonText(out, row.name);
        number("price", row.price);
        number("change_1h", row.change1h);
        number("change_24h", row.change24h);
        number("change_7d", row.change7d);
        number("market_cap", row.marketCap);
        number("volume_24h", row.volume24h);
        out += ",\"rank\":";
        out += row.rank ? QByteArray::number(*row.rank) : QByteArray("null");
        out += ",\"last_updated\":";
        // Only this text turns null when empty; an empty symbol or name stays "".
        if (row.lastUpdated.isEmpty())
            out += "null";
        else
            appendJsonText(out, row.lastUpdated);
        out += '}';
    }
    // No rows give "[]" on one line.
    out += rows.empty() ? "]\n" : "\n]\n";
    return out;
}
