#pragma once

#include <QList>
#include <QRect>

class QWidget;

/// True when the windows above a window, taken together, cover every pixel of its rectangle.
/// visibleWindowsAboveTopmostFirst holds the outer rectangles (screen coordinates) of the visible
/// windows that lie above it in the stacking order, the topmost first. An empty rectangle is never
/// covered.
bool WindowFullyCovered(const QRect &self, const QList<QRect> &visibleWindowsAboveTopmostFirst);

/// True when other viewable windows above this top-level window in the X11 stacking order cover its
/// frame completely. Where the order can't be read (Wayland, no X11 connection, a window not yet
/// shown), the window counts as not covered.
bool WindowFullyCovered(QWidget *window);

/// Sets or clears the window's always-on-top status without moving or resizing it; a visible window
/// stays visible, and is raised when the status is set.
void SetStayOnTop(QWidget *window, bool on);
