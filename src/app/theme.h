#pragma once

#include "chart/chartstyle.h"
#include "widgets/colourmaths.h"

#include <QColor>

class QApplication;
class QPalette;

/// Fusion with a slate-grey dark palette for every window and control.
void ApplyDarkLook(QApplication &app);

/// The desktop's own style and palette, as Qt chose them at start-up.
void ApplyLightLook(QApplication &app);

// In both looks a combo box's list opens below the box and shows at most maxVisibleItems() rows.

/// The chart colours of the dark or the light look.
ChartLook ChartLookFor(bool dark);

/// The price chart's background: dark grey through near-black to black.
ChartGradient PriceChartGradient();
/// The market-cap chart's background: one even dark grey.
ChartGradient MarketCapChartGradient();

/// The charts' colours in a look; palette is the application's in that look (for the greyed credit).
ChartStyle ChartStyleFor(bool dark, const QPalette &palette);

/// The colour of greyed-out text (a disabled label) on the palette's window colour: the palette's own
/// when it stands out from the window at 3:1 or better, else the closest colour towards the normal
/// text colour that does. Greyed, but readable in every look.
QColor ReadableGreyedText(const QPalette &palette);
