#pragma once

#include <QColor>

/// The chart colours that change with the look.
struct ChartLook
{
    bool gradient; ///< the background gradients of both charts are shown
    QColor labelColor; ///< value-axis labels of both charts
    QColor lineStart; ///< price line gradient, top
    QColor lineEnd; ///< price line gradient, bottom
};

/// A chart's background gradient, top to bottom; an invalid middle colour means none.
struct ChartGradient
{
    QColor start;
    QColor middle;
    QColor end;
};

/// The colours of the charts and the status line in one look; the window's theme picks them.
struct ChartStyle
{
    bool dark = false;
    ChartLook look {};
    ChartGradient price; ///< the price chart's background
    ChartGradient cap; ///< the market-cap chart's background
    QColor greyedText; ///< the credit, greyed but readable on the status line
};
