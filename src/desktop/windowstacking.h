#pragma once

#include "desktop/windowcover.h"

class QWidget;

/// True when other viewable windows above this top-level window in the X11 stacking order cover its
/// frame completely. Where the order can't be read (Wayland, no X11 connection, a window not yet
/// shown), the window counts as not covered.
bool WindowFullyCovered(QWidget *window);

/// Sets or clears the window's always-on-top status without moving or resizing it; a visible window
/// stays visible, and is raised when the status is set.
void SetStayOnTop(QWidget *window, bool on);
