#pragma once

#include <QList>
#include <QRect>

/// True when the windows above a window, taken together, cover every pixel of its rectangle.
/// visibleWindowsAboveTopmostFirst holds the outer rectangles (screen coordinates) of the visible
/// windows that lie above it in the stacking order, the topmost first. An empty rectangle is never
/// covered.
bool WindowFullyCovered(const QRect &self, const QList<QRect> &visibleWindowsAboveTopmostFirst);
