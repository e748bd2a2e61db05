/*
 * Turns a list of transactions into table cells for a Qt view. setTransactions() copies the rows
 * in display order together with the problems and the locale, and data() answers each role from
 * those copies: text() gives the cell's words, while the id and the problems decide the tooltip
 * and the font. setProblems() swaps the problems alone and leaves the rows in place, without a
 * model reset.
 */
#include "transactionsmodel.h"

#include "chart/timestamptotext.h"
#include "core/messagetext.h"
#include "holdings.h"
#include "portfoliowindowtext.h"

#include <QFont>
#include <algorithm>

TransactionsModel::TransactionsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_locale(LocaleFormats::enUS())
{ }

void TransactionsModel::setTransactions(
    const QList<Transaction> &transactions, const QHash<qint64, QString> &problems, const LocaleFormats &locale)
{
    // A reset invalidates the indexes that views hold; rowOf() finds a transaction's row again by
    // its id.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(transactions.size());
    // The order holds indexes into transactions, oldest first, and is walked backwards: times 10,
    // 30, 20 give the order 0, 2, 1 and so the rows 30, 20, 10.
    const std::vector<qsizetype> order = TimeOrder(transactions);
    for (auto i = order.crbegin(); i != order.crend(); ++i)
        m_rows.append(transactions[*i]);
    m_problems = problems;
    m_locale = locale;
    endResetModel();
}

void TransactionsModel::setProblems(const QHash<qint64, QString> &problems)
{
    if (problems == m_problems)
        return;
    m_problems = problems;
    // Without rows index(0, 0) would be invalid, so there is no range to report.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), { Qt::ToolTipRole });
}

int TransactionsModel::rowOf(qint64 id) const
{
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const Transaction &t) { return t.id == id; });
    return found == m_rows.cend() ? -1 : int(found - m_rows.cbegin());
}

int TransactionsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TransactionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TransactionsModel::text(const Transaction &t, int column) const
{
    switch (column) {
    case Date:
        return TimestampToText(double(t.timeMs), m_locale);
    case Coin:
        return t.coin;
    case Kind:
        return TransactionKindText(t.kind);
    case Amount:
        return AmountText(t.amount, m_locale);
    case Price:
        // The test is on the optional, not on the number: a price of 0 is shown, and a transfer's
        // cell stays empty.
        return t.price ? MoneyText(*t.price, m_locale) : QString();
    case Currency:
        return t.currency.toUpper();
    case Fee:
        return t.fee ? MoneyText(*t.fee, m_locale) : QString();
    case Note:
        // One line in the table; the whole note is in the tooltip and the edit dialog.
        return QString(t.note).replace(u'\n', u' ').replace(u'\r', u' ');
    default:
        return {};
    }
}

QVariant TransactionsModel::data(const QModelIndex &index, int role) const
{
    // Refuses an invalid index, one of another model or one out of range before it is used on
    // m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Transaction &t = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return text(t, index.column());
    // The lines add up: an unsaved transaction with a problem gives two, and a third over its
    // note. With none, the empty QVariant means no tooltip.
    case Qt::ToolTipRole: {
        QStringList lines;
        if (t.id < 0)
            lines.append(QStringLiteral("Not saved yet: kept until the portfolio file can be written."));
        if (const auto problem = m_problems.constFind(t.id); problem != m_problems.cend())
            lines.append(QStringLiteral("Left out of the holdings: ") + *problem);
        if (index.column() == Note && !t.note.isEmpty())
            lines.append(t.note);
        return lines.isEmpty() ? QVariant() : QVariant(PlainToolTip(lines.join(u'\n')));
    }
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case Amount:
        case Price:
        case Fee:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::FontRole:
        // Italics mark both states that the tooltip explains: not saved yet and left out of the
        // holdings.
        if (t.id < 0 || m_problems.contains(t.id)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant TransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number = section == Amount || section == Price || section == Fee;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    // Indexed by Column, so the names must keep the order of that enum.
    static const char *const names[] = { "Date (UTC)", "Coin", "Kind", "Amount", "Price", "Currency", "Fee", "Note" };
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}
