#pragma once

#include "marketrow.h"

#include <QtGlobal>
#include <vector>

/// The watchlist's columns, left to right.
enum class WatchlistColumn {
    Coin, ///< name and symbol
    Price,
    Change1h,
    Change24h,
    Change7d,
    Sparkline, ///< the 7-day line
    MarketCap,
    Volume24h,
    Rank,
};
constexpr int WatchlistColumnCount = 9;

/// Coin, price and the 24-hour change: the columns a watchlist always shows, however narrow.
bool IsWatchlistColumnKept(WatchlistColumn column);

/// Which columns to show in `available` pixels: widths[c] is column c's width at its content (the coin column's
/// the least it may take: its name may be shortened, a number never). Columns are dropped from the right, the kept
/// ones never, until the others fit beside them; the kept ones show even when they don't fit (the table scrolls).
std::vector<bool> WatchlistColumnsThatFit(const std::vector<int> &widths, int available);

/// The lines' order (indexes into lines) sorted by a column: by name for the coin, by value for the others (the
/// 7-day line by its change from first to last price). Unknown values and favourites not found come last in either
/// order; equal values keep the favourites' order. A column outside the columns (-1): the favourites' order.
std::vector<int> WatchlistSortOrder(const std::vector<WatchlistLine> &lines, int column, Qt::SortOrder order);
