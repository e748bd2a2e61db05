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

/// The smallest size of text on a chart, in pixels at scale 1.
inline constexpr int SmallestChartTextPixels = 9;

/// The font the value labels are drawn in: the chart's own (the window's) font, never below
/// SmallestChartTextPixels.
QFont AxisLabelFont(const QFont &font);

/// The labels are drawn in AxisLabelFont(font) and keep to a band of bandWidth pixels when they fit;
/// when one is wider, the band grows to the widest label: a number is never cut, nor shrunk.
AxisLabelFit FitAxisLabels(const std::vector<QString> &texts, const QFont &font, int bandWidth);

/// The height of the market-cap strip under the price chart in a chart panel panelHeight pixels high:
/// its design height while the price chart keeps at least priceMinimum pixels, less when the panel is
/// short, and 0 (hidden) when less than a usable strip would be left. The price chart keeps the rest.
int MarketCapStripHeight(int panelHeight, int designHeight, int priceMinimum);
