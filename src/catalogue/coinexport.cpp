/*
 * Turns coin rows into an HTML table or CSV text and writes the result to a file. ExportCoinList
 * picks the format from the path's extension and passes it to WriteCoinList, which builds the
 * lines, joins them into bytes in memory and only then saves them with one call. The line builders
 * do no file work, so a failure to write is reported in WriteCoinList alone.
 */
#include "coinexport.h"

#include "core/csvtext.h"

#include "core/savefile.h"

#include "coincatalogue.h"

#include <QFileInfo>

namespace {

// One pass over the input, so the ampersand of an entity just added is not escaped again. Quotes
// stay as they are: the result fits between tags, not inside an attribute value.
QString HtmlEscaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (QChar c : value) {
        if (c == u'&')
            text += QLatin1String("&amp;");
        else if (c == u'<')
            text += QLatin1String("&lt;");
        else if (c == u'>')
            text += QLatin1String("&gt;");
        else
            text += c;
    }
    return text;
}

QString Cell(QStringView value)
{
    return QLatin1String("<td>") + HtmlEscaped(value) + QLatin1String("</td>");
}

} // namespace

QStringList CoinListHtmlLines(const QList<CoinTexts> &rows)
{
    QStringList lines {
        QStringLiteral("<html><body>"),
        QStringLiteral("<table>"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td><strong>ID</strong></td>"),
        QStringLiteral("<td><strong>Name</strong></td>"),
        QStringLiteral("<td><strong>Symbol</strong></td>"),
        QStringLiteral("</tr>"),
    };
    // Five lines per row and two closing ones: 2 rows give 7 + 10 + 2 = 19.
    lines.reserve(lines.size() + 5 * rows.size() + 2);
    for (const CoinTexts &row : rows) {
        lines.append(QStringLiteral("<tr>"));
        lines.append(Cell(row.id));
        lines.append(Cell(row.name));
        lines.append(Cell(row.symbol));
        lines.append(QStringLiteral("</tr>"));
    }
    lines.append(QStringLiteral("</table>"));
    lines.append(QStringLiteral("</body></html>"));
    return lines;
}

QStringList CoinListCsvLines(const QList<CoinTexts> &rows, const QString &separator)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const CoinTexts &row : rows) {
        lines.append(CsvQuote(row.id, separator) + separator + CsvQuote(row.name, separator) + separator
            + CsvQuote(row.symbol, separator));
    }
    return lines;
}

bool IsHtmlExportName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The compared part starts at the last dot: "a.b.html" matches, "a.html.csv" and "a.HTML"
    // don't.
    return dot >= 0 && QStringView(name).mid(dot) == QLatin1String(".html");
}

QByteArray JoinExportLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteCoinList(
    const QString &path, const QList<CoinTexts> &rows, bool html, const QString &separator, QString *error)
{
    const QByteArray bytes = JoinExportLines(html ? CoinListHtmlLines(rows) : CoinListCsvLines(rows, separator));
    QString reason;
    if (SaveFileAtomically(path, bytes, &reason))
        return true;
    // Both values go into one arg() call, so a "%2" within the path is kept as text.
    if (error)
        *error = QStringLiteral("Cannot write file \"%1\": %2").arg(path, reason);
    return false;
}

bool ExportCoinList(const QString &path, const QList<CoinTexts> &rows, const QString &separator, QString *error)
{
    return WriteCoinList(path, rows, IsHtmlExportName(path), separator, error);
}
