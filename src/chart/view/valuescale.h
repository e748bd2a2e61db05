#pragma once

#include "chart/axistick.h"

#include <QChar>
#include <functional>
#include <memory>
#include <span>
#include <vector>

/// A value axis in another scale than the chart's own linear one (the chart side makes a logarithmic one):
/// values onto the plot's rows and back, and the ticks to label it with.
class ValueScale
{
public:
    virtual ~ValueScale() = default;
    /// The widget row of a value; NaN for a value that has no row in this scale (it is not drawn).
    virtual double toRow(double value) const = 0;
    /// The value at a widget row; toRow's inverse.
    virtual double toValue(double row) const = 0;
    /// The values at the plot's bottom and top rows.
    virtual double low() const = 0;
    virtual double high() const = 0;
    /// The ticks in ascending value, each with its row and label, at least minSpacingPx apart.
    virtual std::vector<AxisTick> ticks(double minSpacingPx, QChar decimalSeparator) const = 0;
};

/// What a scale is made from: the series' values, the range asked for, and the plot's rows.
struct ValueScaleRequest
{
    std::span<const double> values; ///< the series' values, for the automatic range
    bool automatic = true; ///< the range follows the values (padded); else low..high as given (a zoom)
    double low = 0;
    double high = 1;
    double rowOfLow = 0; ///< the plot's bottom row
    double rowOfHigh = 1; ///< the plot's top row
    double padLowPx = 0; ///< free room below the lowest value, in pixels (automatic range)
    double padHighPx = 0; ///< and above the highest
};

/// Makes the scale for a request; null when the series or the range can't be shown in it (the chart then keeps
/// its linear axis).
using ValueScaleMaker = std::function<std::unique_ptr<ValueScale>(const ValueScaleRequest &request)>;

/// The ticks of a time axis from fromMs to toMs over spanPx pixels, each tick's pixel counted from the plot's left
/// edge; labels measured with textWidth.
using TimeTicksMaker
    = std::function<std::vector<AxisTick>(double fromMs, double toMs, double spanPx, const TextWidth &textWidth)>;
