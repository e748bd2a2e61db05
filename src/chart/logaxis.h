#pragma once

#include "axistick.h"

#include <QChar>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

/// The smallest and the largest value above zero of a series.
struct PositiveExtent
{
    double low = 0;
    double high = 0;
};

/// A value axis in logarithmic scale: the values low..high (both above zero) onto the pixels pixelOfLow..
/// pixelOfHigh (for a chart's plot, its bottom and its top row).
///
/// Values at or below zero have no place on a log axis. The rule: they are not drawn. The automatic range
/// (FindPositiveExtent, AutoLogAxis) is taken over the values above zero, toPixel() gives NaN for the others,
/// and the line breaks at such a point: it ends at the point before and starts again at the point after; the
/// hit test passes over it. A series with no value above zero can't be shown on a log axis at all:
/// FindPositiveExtent gives nothing, and the chart then keeps its linear axis.
///
/// toPixel() and toValue() are each other's inverse to rounding (a value comes back within a few parts in
/// 10^15, a pixel within 10^-9 px), and toPixel() is strictly increasing in the value: pixels computed with it
/// for drawing and for the hit test are the same, so the hit test finds the point under the pointer. Zoom and
/// scroll stay in this scale: a zoom rectangle's rows give the new low and high through toValue(), a scroll
/// by dy pixels is the axis with low and high at toValue(pixelOfLow() - dy) and toValue(pixelOfHigh() - dy).
class LogAxis
{
public:
    /// An invalid axis: toPixel() gives NaN.
    LogAxis() = default;
    /// Valid when 0 < low < high, both finite, and the two pixels differ.
    LogAxis(double low, double high, double pixelOfLow, double pixelOfHigh);

    bool isValid() const { return m_valid; }
    double low() const { return m_low; }
    double high() const { return m_high; }
    double pixelOfLow() const { return m_pixel0; }
    double pixelOfHigh() const { return m_pixel1; }

    /// The pixel of a value; NaN for a value that is not above zero or not finite (it is not drawn).
    double toPixel(double value) const
    {
        if (!(value > 0 && value <= std::numeric_limits<double>::max()) || !m_valid)
            return std::numeric_limits<double>::quiet_NaN();
        return m_pixel0 + (std::log2(value) - m_log0) * m_scale;
    }
    /// The value at a pixel, between the smallest and the largest positive double.
    double toValue(double pixel) const;

private:
    bool m_valid = false;
    double m_low = 1;
    double m_high = 10;
    double m_log0 = 0; // log2 of low
    double m_log1 = 1; // log2 of high
    double m_pixel0 = 0;
    double m_pixel1 = 1;
    double m_scale = 1; // pixels per unit of log2
};

/// The smallest and largest finite values above zero, in one pass; nothing when there is none.
std::optional<PositiveExtent> FindPositiveExtent(std::span<const double> values);

/// The automatic axis for a series' positive extent: low at pixelOfLow and high at pixelOfHigh, then widened in
/// the log scale so that padLowPx pixels stay free below low and padHighPx above high (the room the linear
/// axis keeps for the extreme markers). A flat series (low == high) is spread by 5 % either way.
LogAxis AutoLogAxis(PositiveExtent extent, double pixelOfLow, double pixelOfHigh, double padLowPx, double padHighPx);

/// The ticks of a log axis, ascending in value, each with its pixel (toPixel()) and its label.
///
/// At 1, 2 and 5 times each power of ten (also 1 to 9 when there is room), thinned while two ticks come closer
/// than minSpacingPx: powers of ten alone, then every 2nd, 5th, 10th, 20th... power. When that leaves fewer
/// than three ticks (a narrow range, such as a zoom into 37,000..45,000), round linear steps (1, 2, 5 times a
/// power of ten) are taken instead when they give more, spaced alike.
///
/// Labels are written as the linear axis writes them: fixed notation, no digit grouping, the given decimal
/// separator, no trailing zeros. They are made from the tick's exact decimal digits, so a label is never cut
/// or rounded: 1e-9 reads 0.000000001. A set sure to hold more ticks than fit is not laid out, so only a few
/// sets of a few dozen ticks are tried: about a microsecond. minSpacingPx is what the linear axis keeps, two
/// label heights.
std::vector<AxisTick> LogAxisTicks(const LogAxis &axis, double minSpacingPx, QChar decimalSeparator = u'.');
