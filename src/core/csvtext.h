#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Numbers and text as CSV and JSON files write them.

/// The shortest text that reads back as the same double, as std::to_chars writes it: "0.1", "43012.5",
/// "8.942189806384498e-05", "1e+21", "-0".
QByteArray ShortestNumber(double value);
/// ShortestNumber as text, for messages.
QString ShortestNumberText(double value);

/// A CSV field: quoted by RFC 4180 (inner double quotes doubled) when it holds the separator, a double quote or a
/// line break, which would otherwise end the row in the middle of the field; else as it is.
QString CsvQuote(QStringView value, QStringView separator);
/// Appends text as a field of a comma-separated file in UTF-8 (CsvQuote with ",").
void AppendCsvField(QByteArray &out, QStringView text);
