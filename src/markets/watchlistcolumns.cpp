/*
 * Decides which watchlist columns fit a width and in what order the lines appear. Sorting
 * rearranges indexes and leaves the lines untouched; names are compared directly, while other
 * columns are first reduced to optional numbers.
 */
#include "watchlistcolumns.h"

#include <algorithm>
#include <numeric>
#include <optional>

bool IsWatchlistColumnKept(WatchlistColumn column)
{
    return column == WatchlistColumn::Coin || column == WatchlistColumn::Price || column == WatchlistColumn::Change24h;
}

std::vector<bool> WatchlistColumnsThatFit(const std::vector<int> &widths, int available)
{
    std::vector<bool> shown(widths.size(), true);
    long long total = std::accumulate(widths.begin(), widths.end(), 0LL);
    // Drops from the right and stops as soon as the rest fits: widths 100, 50, 40, 40, 40, 80, 70,
    // 70, 30 total 520, so 400 available hides the last three and leaves 350.
    for (size_t c = widths.size(); c-- > 0 && total > available;) {
        if (IsWatchlistColumnKept(WatchlistColumn(c)))
            continue;
        shown[c] = false;
        total -= widths[c];
    }
    return shown;
}

namespace {

/// The value a line sorts by in a numeric column; nullopt when unknown.
std::optional<double> sortValue(const MarketRow &row, WatchlistColumn column)
{
    switch (column) {
    case WatchlistColumn::Price:
        return row.price;
    case WatchlistColumn::Change1h:
        return row.change1h;
    case WatchlistColumn::Change24h:
        return row.change24h;
    case WatchlistColumn::Change7d:
        return row.change7d;
    case WatchlistColumn::Sparkline:
        // A first price of 0 would be divided by below, so such a line counts as unknown.
        if (row.sparkline.empty() || row.sparkline.front() == 0)
            return std::nullopt;
        // The change as a fraction: from 100 to 110 gives about 0.1.
        return row.sparkline.back() / row.sparkline.front() - 1;
    case WatchlistColumn::MarketCap:
        return row.marketCap;
    case WatchlistColumn::Volume24h:
        return row.volume24h;
    case WatchlistColumn::Rank:
        return row.rank ? std::optional<double>(*row.rank) : std::nullopt;
    case WatchlistColumn::Coin:
        break;
    }
    return std::nullopt;
}

QString sortName(const WatchlistLine &line)
{
    return line.row->name.isEmpty() ? line.id : line.row->name;
}

} // namespace

std::vector<int> WatchlistSortOrder(const std::vector<WatchlistLine> &lines, int column, Qt::SortOrder order)
{
    std::vector<int> indexes(lines.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    // Checked before the cast, so that no value outside the enum reaches the sort.
    if (column < 0 || column >= WatchlistColumnCount)
        return indexes;
    const auto which = WatchlistColumn(column);
    const bool descending = order == Qt::DescendingOrder;
    if (which == WatchlistColumn::Coin) {
        std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) {
            const WatchlistLine &x = lines[size_t(a)], &y = lines[size_t(b)];
            // A line with a row precedes one without, whatever the order; two without compare
            // equal, as a strict ordering needs.
            if (!x.row || !y.row)
                return x.row && !y.row;
            const int c = sortName(x).compare(sortName(y), Qt::CaseInsensitive);
            // Descending swaps the comparison instead of reversing the result, which would turn
            // equal names round and bring missing rows to the front.
            return descending ? c > 0 : c < 0;
        });
        return indexes;
    }
    // Worked out once per line, not at every comparison.
    std::vector<std::optional<double>> values(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].row)
            values[i] = sortValue(*lines[i].row, which);
    }
    // Known values first, then the unknown ones, then the favourites not found.
    const auto place = [&](int i) { return values[size_t(i)] ? 0 : lines[size_t(i)].row ? 1 : 2; };
    std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) {
        const int pa = place(a), pb = place(b);
        // Past this test both places are 0, so both values exist and can be dereferenced.
        if (pa != 0 || pb != 0)
            return pa < pb;
        const double x = *values[size_t(a)], y = *values[size_t(b)];
        return descending ? x > y : x < y;
    });
    return indexes;
}
