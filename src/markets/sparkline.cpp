/*
 * Reduces a price series in one pass to its ends, its extremes and a direction taken from the ends
 * alone.
 */
#include "sparkline.h"

SparklineSummary SummarizeSparkline(const std::vector<double> &prices)
{
    SparklineSummary s;
    if (prices.empty())
        return s;
    s.first = s.low = s.high = prices.front();
    s.last = prices.back();
    s.lowIndex = s.highIndex = 0;
    for (size_t i = 1; i < prices.size(); ++i) {
        // Strict comparisons keep the earliest of equal extremes: 3, 1, 1 gives lowIndex 1.
        if (prices[i] < s.low) {
            s.low = prices[i];
            s.lowIndex = qsizetype(i);
        }
        if (prices[i] > s.high) {
            s.high = prices[i];
            s.highIndex = qsizetype(i);
        }
    }
    using Direction = SparklineSummary::Direction;
    s.direction = s.last > s.first ? Direction::Up : s.last < s.first ? Direction::Down : Direction::Flat;
    return s;
}
