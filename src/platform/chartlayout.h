#pragma once

#include <QFont>
#include <QString>
#include <vector>

/// How the value labels of a chart fit the band beside its plot.
struct AxisLabelFit
{
    QFont font; ///< the font to draw them in
    int band = 0; ///< the band's width in pixels
};

/// The labels keep to a band of bandWidth pixels when they can: in the chart's font when they fit,
/// else in a smaller size (down to 7 px) when that fits. When even that is too wide, the band grows
/// to the widest label in the chart's font: a number is never cut.
AxisLabelFit FitAxisLabels(const std::vector<QString> &texts, const QFont &font, int bandWidth);

/// The side of the square markers of a line whose points lie spacing pixels apart on average:
/// 5 px while they stay apart, smaller as they close up, never below 2 px.
int MarkerSize(double spacing);
