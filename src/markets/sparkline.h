#pragma once

#include <QtGlobal>
#include <vector>

/// What the row's 7-day line shows: its direction (for its colour) and where its low and high lie.
struct SparklineSummary
{
    enum class Direction {
        Unknown, ///< no points
        Up, ///< the last price is above the first
        Down, ///< below it
        Flat, ///< equal to it (one point, too)
    };
    Direction direction = Direction::Unknown;
    double first = 0, last = 0, low = 0, high = 0;
    qsizetype lowIndex = -1, highIndex = -1; ///< the first point at the low and at the high; -1 without points
};

/// The summary of a 7-day line (prices oldest first, as MarketRow::sparkline holds them).
SparklineSummary SummarizeSparkline(const std::vector<double> &prices);
