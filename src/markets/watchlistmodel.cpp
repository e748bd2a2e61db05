/*
 * Turns favourites and their market rows into finished cell texts and serves them to a view in a
 * sortable order. Three vectors work together: m_lines keeps the favourites' order, m_shown holds
 * the texts at the same positions, and m_order maps a view row to a line. A change of lines,
 * currency, precision or locale rebuilds m_shown first and signals the view afterwards, so that
 * the view reads new texts when it answers. Sorting rearranges m_order alone, and data() merely
 * looks texts up.
 */
#include "watchlistmodel.h"

#include "compactamount.h"
#include "core/messagetext.h"
#include "watchlisttext.h"

#include <QDateTime>

namespace {

/// Outside text on one line: line breaks and other control characters as blanks.
QString oneLine(QString text)
{
    // Swaps characters one for one, so the length stays and a CR LF pair becomes two blanks. The
    // two Unicode separators are named apart because their category isn't Other_Control.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

int signOf(const std::optional<double> &percent, const LocaleFormats &locale)
{
    if (!percent)
        return 0;
    // The sign the text shows: a change that rounds to zero has none.
    const QString text = SignedPercentText(*percent, locale);
    // Reading the sign off the finished text keeps the colour in step with what is drawn, whatever
    // the rounding. This relies on the text starting with a plain plus or minus character; another
    // start counts as unchanged.
    return text.startsWith(u'+') ? 1 : text.startsWith(u'-') ? -1 : 0;
}

/// last_updated in the user's short date and long time, local time; as the reply has it when it doesn't read.
QString localTimeText(const QString &iso, const LocaleFormats &locale)
{
    // The format takes a fraction of a second and a trailing Z or offset. A time of 12:00:00.000Z
    // is thus shown as 14:00 to a user two hours ahead of UTC, and the date moves along when that
    // crosses midnight.
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        return oneLine(iso);
    const QDateTime local = at.toLocalTime();
    return locale.formatShortDate(local.date()) + u' ' + locale.formatLongTime(local.time());
}

constexpr int column(WatchlistColumn c)
{
    return int(c);
}

} // namespace

WatchlistModel::WatchlistModel(const LocaleFormats &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_locale(locale)
{ }

void WatchlistModel::setLines(std::vector<WatchlistLine> lines)
{
    // Only the ids and their order are compared. New prices for the same favourites keep the rows,
    // while a favourite added, removed or moved leads to a reset.
    bool sameIds = lines.size() == m_lines.size();
    for (size_t i = 0; sameIds && i < lines.size(); ++i)
        sameIds = lines[i].id == m_lines[i].id;
    if (!sameIds) {
        beginResetModel();
        m_lines = std::move(lines);
        rebuildShown();
        // The order is computed here directly, not through applySort(), which would map persistent
        // indexes through the old m_order although the lines behind it have changed. It must be in
        // place before endResetModel(), when views start to read rows again.
        m_order = WatchlistSortOrder(m_lines, m_sortColumn, m_sortOrder);
        endResetModel();
        return;
    }
    m_lines = std::move(lines);
    rebuildShown();
    // With the same ids the old m_order still fits the new lines, so the changed values can be
    // announced in their present rows before applySort() moves them. An empty model is left out
    // because it has no last row to name.
    if (!m_lines.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    applySort();
}

void WatchlistModel::setCurrency(const QString &code, const QString &text)
{
    if (code == m_currencyCode && text == m_currencyText)
        return;
    m_currencyCode = code;
    m_currencyText = text;
    // The spoken texts and tooltips carry the currency, and the price column's header shows it,
    // hence the header signal below. No amount is converted, and the sort stays as it is because
    // it works on the lines, not on their texts.
    rebuildShown();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_lines.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void WatchlistModel::setFullPrecision(bool on)
{
    if (on == m_fullPrecision)
        return;
    m_fullPrecision = on;
    rebuildShown();
    if (!m_lines.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void WatchlistModel::setLocale(const LocaleFormats &locale)
{
    m_locale = locale;
    rebuildShown();
    if (!m_lines.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void WatchlistModel::setChartedCoin(const QString &id)
{
    if (id == m_charted)
        return;
    // The old row is looked up before m_charted changes, so that both the row losing the marker
    // and the one gaining it are repainted. Either may be -1, for no coin or one outside the list.
    // The texts don't depend on the charted coin, so nothing is rebuilt and the generation stays.
    const int before = rowOf(m_charted);
    m_charted = id;
    for (const int row : { before, rowOf(id) }) {
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

int WatchlistModel::rowOf(const QString &id) const
{
    // An empty id stands for no coin, as setChartedCoin() uses it, and must not match a line.
    // Otherwise the rows are searched from the top of the view, and the first match counts.
    if (id.isEmpty())
        return -1;
    for (size_t row = 0; row < m_order.size(); ++row) {
        if (m_lines[size_t(m_order[row])].id == id)
            return int(row);
    }
    return -1;
}

QString WatchlistModel::idAt(int row) const
{
    // Checked here because lineAt() indexes the vectors without a check.
    if (row < 0 || row >= rowCount())
        return {};
    return lineAt(row).id;
}

int WatchlistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int WatchlistModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : WatchlistColumnCount;
}

QVariant WatchlistModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and those out of range; shownAt() and the
    // array accesses below have no checks of their own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Shown &shown = shownAt(index.row());
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return shown.texts[size_t(c)];
    case Qt::AccessibleTextRole:
        return shown.spoken[size_t(c)];
    case Qt::AccessibleDescriptionRole:
        if (c == column(WatchlistColumn::Coin) && lineAt(index.row()).id == m_charted)
            return QStringLiteral("On the chart");
        // The drawn line has no text of its own: its description says what it shows.
        if (c == column(WatchlistColumn::Sparkline) && shown.found)
            return shown.spoken[size_t(c)];
        return {};
    case Qt::ToolTipRole:
        return shown.toolTip.isEmpty() ? QVariant() : QVariant(PlainToolTip(shown.toolTip));
    case Qt::TextAlignmentRole:
        return int((c == column(WatchlistColumn::Coin) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case SignRole:
        // The range test and the subtraction need the three change columns to stand side by side
        // in the order of signs: the 24-hour column is one after Change1h and so reads signs[1].
        if (c >= column(WatchlistColumn::Change1h) && c <= column(WatchlistColumn::Change7d))
            return shown.signs[size_t(c - column(WatchlistColumn::Change1h))];
        return 0;
    case IdRole:
        return lineAt(index.row()).id;
    case FoundRole:
        return shown.found;
    case KnownRole:
        return shown.texts[size_t(c)] != unknownText();
    case ChartedRole:
        return !m_charted.isEmpty() && lineAt(index.row()).id == m_charted;
    }
    return {};
}

QVariant WatchlistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= WatchlistColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto which = WatchlistColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        switch (which) {
        case WatchlistColumn::Coin:
            return QStringLiteral("Coin");
        case WatchlistColumn::Price:
            return QStringLiteral("Price (%1)").arg(m_currencyText);
        case WatchlistColumn::Change1h:
            return QStringLiteral("1 h");
        case WatchlistColumn::Change24h:
            return QStringLiteral("24 h");
        case WatchlistColumn::Change7d:
            return QStringLiteral("7 d");
        case WatchlistColumn::Sparkline:
            return QStringLiteral("Last 7 days");
        case WatchlistColumn::MarketCap:
            return QStringLiteral("Market cap");
        case WatchlistColumn::Volume24h:
            return QStringLiteral("Volume 24 h");
        case WatchlistColumn::Rank:
            return QStringLiteral("Rank");
        }
        return {};
    case Qt::ToolTipRole:
        switch (which) {
        case WatchlistColumn::Change1h:
            return QStringLiteral("Change in 1 hour, per cent");
        case WatchlistColumn::Change24h:
            return QStringLiteral("Change in 24 hours, per cent");
        case WatchlistColumn::Change7d:
            return QStringLiteral("Change in 7 days, per cent");
        case WatchlistColumn::Rank:
            return QStringLiteral("Rank by market cap");
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return int(
            (which == WatchlistColumn::Coin || which == WatchlistColumn::Sparkline ? Qt::AlignLeft : Qt::AlignRight)
            | Qt::AlignVCenter);
    case Qt::InitialSortOrderRole:
        // The first click puts the largest first, and the coins A to Z and rank 1 on top.
        return int(which == WatchlistColumn::Coin || which == WatchlistColumn::Rank ? Qt::AscendingOrder
                                                                                    : Qt::DescendingOrder);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags WatchlistModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void WatchlistModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table becomes -1, the favourites' order. The view passes -1 when the
    // header's sort indicator is cleared.
    m_sortColumn = column >= 0 && column < WatchlistColumnCount ? column : -1;
    m_sortOrder = order;
    applySort();
}

void WatchlistModel::applySort()
{
    std::vector<int> order = WatchlistSortOrder(m_lines, m_sortColumn, m_sortOrder);
    // An unchanged order sends no layout signals, so a refresh that moves no row doesn't make the
    // view lay itself out again.
    if (order == m_order)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> rowOfLine(m_lines.size());
    for (size_t row = 0; row < order.size(); ++row)
        rowOfLine[size_t(order[row])] = int(row);
    // Read after layoutAboutToBeChanged, since a view or selection model may make its persistent
    // indexes in answer to that signal. Each entry of after belongs to the entry of before at the
    // same place.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after << index(rowOfLine[size_t(m_order[size_t(old.row())])], old.column());
    // Replaced only now, because the loop above needs the old order to find which line an index
    // stood on.
    m_order = std::move(order);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void WatchlistModel::rebuildShown()
{
    // Tells whoever keeps something made from these texts that it is out of date. A sort doesn't
    // come through here: m_shown follows the lines, not the view's rows, and stays valid.
    ++m_generation;
    m_shown.clear();
    m_shown.reserve(m_lines.size());
    for (const WatchlistLine &line : m_lines)
        m_shown.push_back(shownFor(line));
}

WatchlistModel::Shown WatchlistModel::shownFor(const WatchlistLine &line) const
{
    Shown s;
    const auto at = [](WatchlistColumn c) { return size_t(c); };
    // The cells start as unknown and are overwritten where a value is present, so the branches
    // below need no else for a missing one.
    s.texts.fill(unknownText());
    s.spoken.fill(QStringLiteral("unknown"));
    // No market row for this favourite: the dashes are cleared, since the notice in the price cell
    // speaks for the whole row. The table stretches that cell over the following columns, going by
    // found, which stays false here.
    if (!line.row) {
        s.name = oneLine(line.id);
        s.texts.fill(QString());
        s.spoken.fill(QString());
        s.texts[at(WatchlistColumn::Coin)] = s.name;
        s.texts[at(WatchlistColumn::Price)] = NotFoundOnCoinGeckoText();
        s.spoken[at(WatchlistColumn::Coin)] = s.name + QStringLiteral(", ") + NotFoundOnCoinGeckoText();
        s.spoken[at(WatchlistColumn::Price)] = NotFoundOnCoinGeckoText();
        return s;
    }
    const MarketRow &row = *line.row;
    s.found = true;
    s.name = oneLine(row.name.isEmpty() ? row.id : row.name);
    s.symbol = oneLine(row.symbol.toUpper());
    s.texts[at(WatchlistColumn::Coin)] = s.symbol.isEmpty() ? s.name : s.name + u' ' + s.symbol;
    // The coin cell speaks for the entire row, because the table keeps the keyboard's cursor in
    // this column.
    s.spoken[at(WatchlistColumn::Coin)] = oneLine(WatchlistRowSentence(row, m_currencyCode, m_locale, m_fullPrecision));
    const QString spokenCurrency = CurrencySpokenName(m_currencyCode);
    const auto price = [&](double v) { return WatchlistPriceText(v, m_locale, m_fullPrecision); };
    if (row.price) {
        s.texts[at(WatchlistColumn::Price)] = price(*row.price);
        s.spoken[at(WatchlistColumn::Price)] = price(*row.price) + u' ' + spokenCurrency;
    }
    // Listed in the order of the columns, as i serves both as the offset from Change1h and as the
    // place in signs. A missing change keeps its dash and gets sign 0.
    const std::optional<double> changes[] = { row.change1h, row.change24h, row.change7d };
    for (size_t i = 0; i < 3; ++i) {
        const size_t c = at(WatchlistColumn::Change1h) + i;
        s.signs[i] = signOf(changes[i], m_locale);
        if (changes[i])
            s.texts[c] = s.spoken[c] = SignedPercentText(*changes[i], m_locale);
    }
    s.sparkline = SummarizeSparkline(row.sparkline);
    // This cell is drawn as a line, so its dash is removed; the description takes the place of a
    // text for screen readers.
    s.texts[at(WatchlistColumn::Sparkline)].clear();
    s.spoken[at(WatchlistColumn::Sparkline)]
        = SparklineDescription(row.sparkline, m_currencyCode, m_locale, m_fullPrecision);
    const std::pair<WatchlistColumn, std::optional<double>> amounts[]
        = { { WatchlistColumn::MarketCap, row.marketCap }, { WatchlistColumn::Volume24h, row.volume24h } };
    for (const auto &[c, amount] : amounts) {
        if (!amount)
            continue;
        // Drawn in short form to keep the column narrow, but spoken and shown in the tooltip as
        // the full amount.
        s.texts[at(c)] = CompactAmountText(*amount, m_locale);
        s.spoken[at(c)] = FullAmountText(*amount, m_locale) + u' ' + spokenCurrency;
    }
    if (row.rank)
        s.texts[at(WatchlistColumn::Rank)] = s.spoken[at(WatchlistColumn::Rank)] = QString::number(*row.rank);

    QStringList tip;
    // The tip opens with the coin's whole name and symbol, which the cell may have shortened.
    tip << s.texts[at(WatchlistColumn::Coin)];
    // With full set the amount is written by FullAmountText, otherwise by the price rule; a
    // missing value gives a line such as "24 h low: unknown". Both parts go into one arg() call,
    // so a percent sign in a value isn't taken for a placeholder.
    const auto amountLine = [&](const char *label, const std::optional<double> &v, bool full) {
        tip << QStringLiteral("%1: %2").arg(QLatin1String(label),
            v ? (full ? FullAmountText(*v, m_locale) : price(*v)) + u' ' + m_currencyText : QStringLiteral("unknown"));
    };
    amountLine("24 h high", row.high24h, false);
    amountLine("24 h low", row.low24h, false);
    amountLine("Market cap", row.marketCap, true);
    amountLine("24 h volume", row.volume24h, true);
    tip << QStringLiteral("Updated by CoinGecko: %1")
               .arg(row.lastUpdated.isEmpty() ? QStringLiteral("unknown") : localTimeText(row.lastUpdated, m_locale));
    s.toolTip = tip.join(u'\n');
    return s;
}
