/*
 * Writes transactions as CSV and reads them back, all or nothing. On reading, the header must
 * match first; then CsvRecords splits the bytes into records, ReadRecord() turns each into a
 * transaction or a list of reasons, and HoldingProblems() judges the good rows together with the
 * existing transactions. Apart from a wrong header, a fault does not stop the reading, so one run
 * reports the faults of all rows. Transactions are handed out only when no problem was found.
 */
#include "portfoliocsv.h"

#include "holdings.h"
#include "portfoliotext.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr qsizetype Columns = 8;
// The values serve as indexes into a record's fields, so their order must be that of
// PortfolioCsvHeader and their number must equal Columns.
enum Column { DateColumn, CoinColumn, KindColumn, AmountColumn, PriceColumn, CurrencyColumn, FeeColumn, NoteColumn };

/// The records of a CSV text by RFC 4180, one at a time, with the line each begins on.
class CsvRecords
{
public:
    // Keeps a view, not a copy: the bytes must outlive the reader.
    explicit CsvRecords(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    /// Reads the next record; false at the end of the text.
    bool next()
    {
        // A line break at the very end therefore gives no extra empty record.
        if (m_pos >= m_bytes.size())
            return false;
        // Taken before the fields are read, as line breaks inside quotes move m_line on.
        line = m_line;
        fields.clear();
        fault.clear();
        quoted = false;
        std::string field;
        // Start is a field with nothing read yet, the only place where a quote may open it.
        // AfterQuote has seen a quote that either closes the field or is the first of a doubled
        // one. The text a,"b ""c""", gives three fields: a, then b "c", then an empty one.
        enum { Start, Unquoted, Quoted, AfterQuote } state = Start;
        for (qsizetype i = m_pos; i < m_bytes.size(); ++i) {
            const char c = m_bytes[i];
            switch (state) {
            case Start:
            case Unquoted:
                if (c == ',') {
                    fields.push_back(std::move(field));
                    // A moved-from string has no specified content, so it is emptied before the
                    // next field.
                    field.clear();
                    state = Start;
                } else if (c == '\n') {
                    // The CR of a CR LF belongs to the line end. Unquoted means at least one
                    // character was added, so back() is valid.
                    if (state == Unquoted && field.back() == '\r')
                        field.pop_back();
                    fields.push_back(std::move(field));
                    return endAt(i);
                } else if (c == '"' && state == Start) {
                    quoted = true;
                    state = Quoted;
                } else if (c == '"') {
                    return skipLine(i, QStringLiteral("a double quote inside a field that is not quoted"));
                } else {
                    field += c;
                    state = Unquoted;
                }
                break;
            case Quoted:
                if (c == '"') {
                    state = AfterQuote;
                } else {
                    // Commas, CRs and line breaks are plain content here; a line break only has to
                    // be counted as well.
                    field += c;
                    if (c == '\n')
                        ++m_line;
                }
                break;
            case AfterQuote:
                if (c == '"') {
                    field += '"';
                    state = Quoted;
                } else if (c == ',') {
                    fields.push_back(std::move(field));
                    field.clear();
                    state = Start;
                } else if (c == '\n') {
                    fields.push_back(std::move(field));
                    return endAt(i);
                } else if (c != '\r' || i + 1 >= m_bytes.size() || m_bytes[i + 1] != '\n') {
                    // A CR directly before a LF is let through, and the LF ends the record on the
                    // next round. A lone CR, or one at the end of the text, counts as a fault.
                    return skipLine(i, QStringLiteral("text after the closing double quote of a field"));
                }
                break;
            }
        }
        // The text ended without a line break. An open quote has taken in everything up to here,
        // so it is reported once, at the line where its record began.
        if (state == Quoted) {
            fault = QStringLiteral("a quoted field is not closed");
        } else {
            if (state == Unquoted && field.back() == '\r')
                field.pop_back();
            fields.push_back(std::move(field));
        }
        m_pos = m_bytes.size();
        return true;
    }

    /// A record with nothing in it: an empty line.
    bool blank() const { return fault.isEmpty() && !quoted && fields.size() == 1 && fields[0].empty(); }

    qsizetype line = 0;
    // Replaced by each next(), and incomplete when fault is set.
    std::vector<std::string> fields;
    QString fault; ///< why the record's quoting can't be read
    // True once a field of the record opened with a quote. It keeps a line of just "" from
    // counting as blank, and a header with quoted names from matching.
    bool quoted = false;

private:
    bool endAt(qsizetype newline)
    {
        m_pos = newline + 1;
        ++m_line;
        return true;
    }
    // Gives up the record but not the file: reading goes on after the next line break, so that
    // later rows are still checked.
    bool skipLine(qsizetype from, const QString &reason)
    {
        fault = reason;
        const qsizetype newline = m_bytes.indexOf('\n', from);
        if (newline < 0) {
            m_pos = m_bytes.size();
            return true;
        }
        return endAt(newline);
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
};

// Valid only as long as the field itself is neither changed nor destroyed.
QByteArrayView View(const std::string &field)
{
    return QByteArrayView(field.data(), qsizetype(field.size()));
}

/// A field's text exactly, a leading U+FEFF included (QString::fromUtf8 would drop it as a byte-order mark).
QString FieldText(const std::string &field)
{
    if (field.size() < 3 || std::memcmp(field.data(), "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(field.data(), qsizetype(field.size()));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(View(field));
}

QString Shown(const std::string &field)
{
    return VisibleText(QString::fromUtf8(field.data(), qsizetype(field.size())));
}

/// The record's transaction, or the reasons it can't be one.
Transaction ReadRecord(const std::vector<std::string> &fields, QStringList &reasons)
{
    // The caller has made sure of eight fields, as they are indexed unchecked. The result may be
    // used only if reasons stays empty.
    Transaction t;
    for (const std::string &field : fields) {
        if (!View(field).isValidUtf8()) {
            // Ends here with this one reason, since the later ones would quote text that can't be
            // decoded.
            reasons << QStringLiteral("the line is not UTF-8 text");
            return t;
        }
    }
    if (const std::optional<qint64> time = ParseUtcDate(View(fields[DateColumn])))
        t.timeMs = *time;
    else
        reasons << QStringLiteral("the date \"%1\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z")
                       .arg(Shown(fields[DateColumn]));
    t.coin = FieldText(fields[CoinColumn]);
    const std::optional<TransactionKind> kind = ParseTransactionKind(FieldText(fields[KindColumn]));
    if (kind)
        t.kind = *kind;
    else
        reasons << QStringLiteral("the kind \"%1\" is not buy, sell, transfer_in or transfer_out")
                       .arg(Shown(fields[KindColumn]));
    const std::optional<double> amount = ParseDecimalNumber(View(fields[AmountColumn]));
    t.amount = amount && *amount > 0 ? *amount : 1; // a stand-in, so that the same fault is not named twice
    if (!amount || *amount <= 0)
        reasons << QStringLiteral("the amount \"%1\" is not a number above 0").arg(Shown(fields[AmountColumn]));
    const auto optionalNumber = [&](Column column, const char *name) -> std::optional<double> {
        // An empty field means not given, which is kept apart from 0.
        if (fields[column].empty())
            return std::nullopt;
        const std::optional<double> number = ParseDecimalNumber(View(fields[column]));
        if (number && *number >= 0)
            return number;
        reasons << QStringLiteral("the %1 \"%2\" is not a number of 0 or more")
                       .arg(QLatin1StringView(name), Shown(fields[column]));
        // A faulty number still counts as given, so the checks by kind don't see the field as left
        // out.
        return 0.0;
    };
    t.price = optionalNumber(PriceColumn, "price");
    t.currency = FieldText(fields[CurrencyColumn]).toLower();
    t.fee = optionalNumber(FeeColumn, "fee");
    t.note = FieldText(fields[NoteColumn]);
    // The kind decides what the other fields must hold.
    if (kind)
        reasons << TransactionProblems(t);
    return t;
}

} // namespace

QByteArray WritePortfolioCsv(const QList<Transaction> &transactions)
{
    QByteArray out(PortfolioCsvHeader);
    out += "\r\n";
    out.reserve(out.size() + transactions.size() * 80);
    // TimeOrder() yields indexes, so the caller's list is not rearranged.
    for (const qsizetype i : TimeOrder(transactions)) {
        const Transaction &t = transactions[i];
        out += UtcDateText(t.timeMs).toLatin1();
        out += ',';
        AppendCsvField(out, t.coin);
        out += ',';
        out += TransactionKindName(t.kind);
        out += ',';
        out += ShortestNumber(t.amount);
        out += ',';
        // A missing price leaves the field empty while a price of 0 is written as a number, so
        // reading the file back keeps the two apart.
        if (t.price)
            out += ShortestNumber(*t.price);
        out += ',';
        AppendCsvField(out, t.currency);
        out += ',';
        if (t.fee)
            out += ShortestNumber(*t.fee);
        out += ',';
        AppendCsvField(out, t.note);
        out += "\r\n";
    }
    return out;
}

CsvImport ReadPortfolioCsv(QByteArrayView bytes, const QList<Transaction> &existing)
{
    CsvImport result;
    // Left in place, the mark would become part of the first header name, which would then not
    // match.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    CsvRecords records(bytes);
    const QString headerRule = QStringLiteral("the first line must be %1").arg(QLatin1StringView(PortfolioCsvHeader));
    if (!records.next()) {
        result.problems.append({ 1, QStringLiteral("the file is empty: ") + headerRule });
        return result;
    }
    const QByteArrayView header(PortfolioCsvHeader);
    bool headerRight = records.fault.isEmpty() && !records.quoted && records.fields.size() == size_t(Columns);
    qsizetype at = 0;
    for (size_t i = 0; headerRight && i < records.fields.size(); ++i) {
        // Cuts the expected names out of the header constant one by one: from 0 the comma at 4
        // gives "date", then from 5 the comma at 9 gives "coin". The last name has no comma and
        // runs to the end. Names must match exactly, case included.
        const qsizetype comma = header.indexOf(',', at);
        const QByteArrayView name = header.sliced(at, (comma < 0 ? header.size() : comma) - at);
        headerRight = View(records.fields[i]) == name;
        at = comma + 1;
    }
    if (!headerRight) {
        result.problems.append({ 1, headerRule });
        return result;
    }

    // The existing transactions come first, so a file row's index less existing.size() is its
    // place in lines. With three existing, a problem at index 4 belongs to lines[1].
    QList<Transaction> all = existing;
    std::vector<qsizetype> lines; // of the rows read, by their place in all after existing
    while (records.next()) {
        // Blank lines are skipped but still counted, so the reported line numbers match the file.
        if (records.blank())
            continue;
        QStringList reasons;
        Transaction t;
        if (!records.fault.isEmpty())
            reasons << records.fault;
        else if (records.fields.size() != size_t(Columns))
            reasons << QStringLiteral("it has %1 fields, not %2").arg(records.fields.size()).arg(Columns);
        else
            t = ReadRecord(records.fields, reasons);
        if (!reasons.isEmpty()) {
            result.problems.append({ records.line, reasons.join(QStringLiteral("; ")) });
            continue;
        }
        t.id = 0;
        all.append(std::move(t));
        lines.push_back(records.line);
    }

    // The sells and transfers out judged in time order with what is there already. A fault of a transaction
    // already there counts only when these rows make it.
    std::vector<bool> faultyBefore(size_t(existing.size()));
    // Remembers which existing transactions were at fault already. Without this, an old fault
    // would block every import, even one that has nothing to do with it.
    for (const HoldingProblem &problem : HoldingProblems(existing))
        faultyBefore[size_t(problem.index)] = true;
    QList<CsvProblem> holdingProblems;
    for (const HoldingProblem &problem : HoldingProblems(all)) {
        if (problem.index >= existing.size())
            holdingProblems.append({ lines[size_t(problem.index - existing.size())], problem.reason });
        else if (!faultyBefore[size_t(problem.index)])
            holdingProblems.append({ 0, QStringLiteral("with the rows of this file, ") + problem.reason });
    }
    if (!holdingProblems.isEmpty()) {
        result.problems += holdingProblems;
        std::stable_sort(result.problems.begin(), result.problems.end(),
            [](const CsvProblem &a, const CsvProblem &b) { return a.line < b.line; });
    }
    if (result.problems.isEmpty())
        result.transactions = all.sliced(existing.size());
    return result;
}

QString CsvProblemText(const CsvProblem &problem)
{
    // One arg() call for both, as the reason quotes text from the file: a "%2" in it has to stay
    // as it stands.
    return problem.line > 0 ? QStringLiteral("line %1: %2").arg(QString::number(problem.line), problem.reason)
                            : problem.reason;
}
