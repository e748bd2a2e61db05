#pragma once

#include <QColor>

class QApplication;

/// Fusion with a slate-grey dark palette for every window and control.
void ApplyDarkLook(QApplication &app);

/// The desktop's own style and palette, as Qt chose them at start-up.
void ApplyLightLook(QApplication &app);

/// The chart colours that change with the look.
struct ChartLook
{
    bool gradient; ///< the background gradients of both charts are shown
    QColor labelColor; ///< value-axis labels of both charts
    QColor lineStart; ///< price line gradient, top
    QColor lineEnd; ///< price line gradient, bottom
};

ChartLook ChartLookFor(bool dark);

/// A chart's background gradient, top to bottom; an invalid middle colour means none.
struct ChartGradient
{
    QColor start;
    QColor middle;
    QColor end;
};

/// The price chart's background: dark grey through near-black to black.
ChartGradient PriceChartGradient();
/// The market-cap chart's background: one even dark grey.
ChartGradient MarketCapChartGradient();
