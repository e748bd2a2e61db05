#pragma once

#include <QColor>
#include <QList>

class QPalette;

/// The colours the Portfolio window draws its figures in, for one look. Each meaning carries a sign or a name as
/// well, so that colour is never the only cue.
struct PortfolioColours
{
    QColor gain; ///< a profit: teal, 4.5:1 or better on the look's window and table colours
    QColor loss; ///< a loss: red, the same
    QColor valueLine; ///< the value chart's line, 3:1 or better on the chart's background
    QColor costLine; ///< the cost basis line, the same
    QList<QColor>
        allocation; ///< the allocation bar's parts in order, 3:1 or better on the window; the last for "other"
};

/// Whether the palette is a dark one (its window colour darker than its text).
bool IsDarkPalette(const QPalette &palette);

/// The colours for a dark or a light look.
PortfolioColours PortfolioColoursFor(bool dark);
