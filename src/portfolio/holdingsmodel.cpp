/*
 * Turns a valuation into the rows, texts and colours a table view asks for. setValuation() copies
 * and sorts the rows and keeps the totals apart. From then on data() has cell() work out each
 * text, tooltip and colour anew, so nothing formatted is stored that could go stale. The total row
 * has no entry in m_rows: it is the row number just past the last coin, and it exists only while
 * there is at least one coin.
 */
#include "holdingsmodel.h"

#include "core/messagetext.h"
#include "paddedtable.h"
#include "portfoliowindowtext.h"

#include <QFont>
#include <algorithm>

namespace {

// Gives 1 for a gain, -1 for a loss and 0 for no colour. The test is for the ASCII signs, so a
// text that began with another minus character would lose its colour.
int SignOf(double value, const QString &text)
{
    // As the text shows it: a loss that rounds to zero is no loss.
    if (!text.startsWith(u'+') && !text.startsWith(u'-'))
        return 0;
    return value < 0 ? -1 : 1;
}

QString Unknown()
{
    return QString(UnknownFigure);
}

} // namespace

// No cell is shown with the locale set here, since rows arrive only together with a locale in
// setValuation(). The colours stay in use until setColours() is called.
HoldingsModel::HoldingsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_locale(LocaleFormats::enUS())
    , m_colours(PortfolioColoursFor(false))
{ }

void HoldingsModel::setValuation(
    const PortfolioValuation &valuation, const QString &currencyText, const LocaleFormats &locale)
{
    // A reset, because a new valuation may add, drop and reorder rows all at once. Views lose
    // their selection and current index with it.
    beginResetModel();
    m_rows = valuation.rows;
    // Values of 5 (b), none, 9 and 5 (a) come out as 9, 5 (a), 5 (b), none: the coin's name
    // settles ties, also among the coins without a price.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const HoldingValue &a, const HoldingValue &b) {
        if (a.value.has_value() != b.value.has_value())
            return a.value.has_value();
        // Here either both have a value or neither has, so testing a.value is enough before
        // *b.value is read.
        return a.value && *a.value != *b.value ? *a.value > *b.value : a.holding.coin < b.holding.coin;
    });
    m_totals = valuation;
    m_totals.rows.clear();
    // Compared before the old text is overwritten: three header titles carry the currency, and the
    // signal after the reset is sent only when it differs.
    const bool currencyChanged = currencyText != m_currencyText;
    m_currencyText = currencyText;
    m_locale = locale;
    endResetModel();
    if (currencyChanged)
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void HoldingsModel::setColours(const PortfolioColours &colours)
{
    m_colours = colours;
    // Without rows there would be no valid index to name. Only the foreground depends on the
    // colours, so the texts need not be fetched again.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), { Qt::ForegroundRole });
}

QString HoldingsModel::coinAt(int row) const
{
    // The total row's number equals m_rows.size(), so it fails this test just as -1 does.
    return row >= 0 && row < m_rows.size() ? m_rows[row].holding.coin : QString();
}

int HoldingsModel::rowCount(const QModelIndex &parent) const
{
    // Three coins give four rows, none give none: no lone total row stands in an empty table.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_rows.isEmpty() ? 0 : 1);
}

int HoldingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Decides a figure's text, the reason it is unknown and its sign together, so that display,
// tooltip and colour agree. The row must lie from 0 to totalRow(), as m_rows[row] is read
// unchecked; data() tests the index first.
HoldingsModel::Cell HoldingsModel::cell(int row, int column) const
{
    const QString currency = m_currencyText;
    if (row == totalRow()) {
        const QString noPrice = QStringLiteral("No price yet for %1: the total is not known without it.")
                                    .arg(m_totals.coinsWithoutPrice.join(QStringLiteral(", ")));
        // Both texts go in through one arg() call, so that a "%2" inside the currency text would
        // not be replaced by the list of coins.
        const QString noCost = QStringLiteral("Bought or sold in another currency than %1: %2. Costs in another "
                                              "currency are not converted.")
                                   .arg(currency, m_totals.coinsWithoutCost.join(QStringLiteral(", ")));
        switch (column) {
        case Coin:
            return { QStringLiteral("Total"), {}, 0 };
        case Value:
            return m_totals.totalValue ? Cell { MoneyText(*m_totals.totalValue, m_locale), {}, 0 }
                                       : Cell { Unknown(), noPrice, 0 };
        case Profit:
            if (m_totals.totalProfit) {
                const QString text = SignedMoneyText(*m_totals.totalProfit, m_locale, m_totals.totalCost.value_or(0));
                return { text, {}, SignOf(*m_totals.totalProfit, text) };
            }
            // A known cost leaves only a price to be missing. When both are missing, the cost's
            // reason is the one shown.
            return { Unknown(), m_totals.totalCost ? noPrice : noCost, 0 };
        case ProfitPercent:
            if (m_totals.totalProfitPercent) {
                const QString text = ProfitPercentText(*m_totals.totalProfitPercent, m_locale);
                return { text, {}, SignOf(*m_totals.totalProfitPercent, text) };
            }
            if (m_totals.totalProfit)
                return { Unknown(), QStringLiteral("Everything held came at no cost: no per cent of it."), 0 };
            return { Unknown(), m_totals.totalCost ? noPrice : noCost, 0 };
        case Share:
            // A fixed 100, not a sum of the shares as shown: three of 33.3 would add up to 99.9.
            return m_totals.totalValue ? Cell { ShareText(100, m_locale), {}, 0 } : Cell { Unknown(), noPrice, 0 };
        // Amount and average cost have no total, as amounts of different coins can't be added. The
        // empty reason means no tooltip either.
        default:
            return {};
        }
    }

    const HoldingValue &r = m_rows[row];
    const Holding &h = r.holding;
    const QString noPrice = QStringLiteral("No price for %1 yet.").arg(h.coin);
    switch (column) {
    case Coin:
        return { h.coin, {}, 0 };
    case Amount:
        // A sum of amounts: to 12 digits, without what binary fractions leave over (0.1 + 0.2).
        return { AmountText(h.amount, m_locale, 12), {}, 0 };
    case AverageCost:
        return h.averageCost ? Cell { MoneyText(*h.averageCost, m_locale), {}, 0 }
                             : Cell { Unknown(), h.costUnknownReason, 0 };
    case Value:
        return r.value ? Cell { MoneyText(*r.value, m_locale), {}, 0 } : Cell { Unknown(), noPrice, 0 };
    case Profit:
        if (r.profit) {
            const QString text = SignedMoneyText(*r.profit, m_locale, h.cost.value_or(0));
            return { text, {}, SignOf(*r.profit, text) };
        }
        return { Unknown(), h.cost ? noPrice : h.costUnknownReason, 0 };
    case ProfitPercent:
        if (r.profitPercent) {
            const QString text = ProfitPercentText(*r.profitPercent, m_locale);
            return { text, {}, SignOf(*r.profitPercent, text) };
        }
        // Must come before the reasons below: with the profit known, neither price nor cost is
        // missing, and only a cost of nothing is left to explain the gap.
        if (r.profit)
            return { Unknown(), QStringLiteral("%1 came in at no cost: no per cent of it.").arg(h.coin), 0 };
        return { Unknown(), h.cost ? noPrice : h.costUnknownReason, 0 };
    case Share:
        return r.share ? Cell { ShareText(*r.share, m_locale), {}, 0 }
                       : Cell { Unknown(), QStringLiteral("Not known until every coin held has a price."), 0 };
    default:
        return {};
    }
}

QVariant HoldingsModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and those out of range, which cell()
    // would not catch.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column()).text;
    case Qt::ToolTipRole: {
        const Cell c = cell(index.row(), index.column());
        return c.why.isEmpty() ? QVariant() : QVariant(PlainToolTip(c.why));
    }
    case Qt::AccessibleTextRole: {
        const Cell c = cell(index.row(), index.column());
        // For a known figure the invalid value lets Qt's accessibility fall back on the displayed
        // text.
        return c.why.isEmpty() ? QVariant() : QVariant(QStringLiteral("unknown: ") + c.why);
    }
    case Qt::ForegroundRole: {
        const int sign = cell(index.row(), index.column()).sign;
        if (sign == 0)
            return {};
        return sign > 0 ? m_colours.gain : m_colours.loss;
    }
    case Qt::TextAlignmentRole:
        return index.column() == Coin ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case PaddedCellDelegate::RuleAboveRole:
        return index.row() == totalRow();
    case Qt::FontRole:
        if (index.row() == totalRow()) {
            // Only the weight is set; the delegate resolves the family and size from the view's
            // own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant HoldingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == Coin ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Empty until a currency is set, so that no title shows a bare "()".
    const QString in = m_currencyText.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_currencyText);
    switch (section) {
    case Coin:
        return QStringLiteral("Coin");
    case Amount:
        return QStringLiteral("Amount");
    case AverageCost:
        return QStringLiteral("Average cost") + in;
    case Value:
        return QStringLiteral("Value") + in;
    case Profit:
        return QStringLiteral("Profit or loss") + in;
    case ProfitPercent:
        return QStringLiteral("Profit or loss %");
    case Share:
        return QStringLiteral("Share");
    default:
        return {};
    }
}
