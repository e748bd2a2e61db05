#pragma once

#include <QString>
#include <functional>

/// One tick of a chart axis: the value it marks, where it stands and the label drawn at it.
struct AxisTick
{
    double value = 0; ///< milliseconds since 1970 UTC on the time axis; the price on the value axis
    double pixel = 0; ///< the tick's position in pixels (each axis function says from where)
    QString text; ///< the label; empty for a tick that is drawn without one
};

/// The width in pixels of a label as it will be drawn, e.g. QFontMetricsF::horizontalAdvance in the axis's font.
using TextWidth = std::function<double(const QString &)>;
