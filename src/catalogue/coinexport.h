#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct CoinTexts;

/// The coin list as an HTML page with one table, one line per list entry.
QStringList CoinListHtmlLines(const QList<CoinTexts> &rows);

/// The coin list as CSV lines (id, name, symbol; no header line).
QStringList CoinListCsvLines(const QList<CoinTexts> &rows, const QString &separator);

/// True when a file of this name gets HTML: its extension is exactly ".html" (letter case included).
bool IsHtmlExportName(const QString &path);

/// The file's bytes: UTF-8 without a byte-order mark, CR LF after every line.
QByteArray JoinExportLines(const QStringList &lines);

/// Writes the rows to path, as HTML or CSV by IsHtmlExportName, replacing an existing file.
/// Returns false with *error set when the file can't be written.
bool ExportCoinList(
    const QString &path, const QList<CoinTexts> &rows, const QString &separator, QString *error = nullptr);

/// Writes rows in the given format whatever the name's extension.
bool WriteCoinList(
    const QString &path, const QList<CoinTexts> &rows, bool html, const QString &separator, QString *error = nullptr);
