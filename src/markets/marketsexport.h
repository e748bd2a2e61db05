#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct MarketRow;

/// The header line of the watchlist's CSV, without its line end; the JSON objects carry the same keys.
QByteArray MarketsCsvHeader();

/// The rows as CSV (UTF-8): the header, then one line per row in the given order, each ended by "\n".
/// Numbers are written in the shortest form that reads back as the same double ("." and no grouping:
/// 3012.5, 1e+15, 1e-09); an unknown value is an empty field; text holding a comma, a quote or a line break
/// is quoted as RFC 4180 quotes it. last_updated is written as the reply has it.
QByteArray MarketsCsv(const std::vector<MarketRow> &rows);

/// The rows as a JSON array of objects with the CSV's keys, one object a line; unknown values are null,
/// numbers as in the CSV, texts escaped (control characters, and DEL and the C1 controls, as \u00XX).
QByteArray MarketsJson(const std::vector<MarketRow> &rows);
