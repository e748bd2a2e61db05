#pragma once

#include <QString>

/// What the window system lets the program do with its own windows: the rules below decide from it which
/// window features work and what the menus say where one can't.
/// What the compositor does about title bars for a window that asks for nothing, as Qt's windows don't.
enum class CompositorTitleBars {
    Unknown, ///< not asked (not Wayland), or no answer (no compositor reached, or none in time)
    Compositor, ///< the compositor draws them (server-side decorations: KDE's KWin, most wlroots desktops)
    Client, ///< each window draws its own (GNOME's mutter, weston): Qt draws them
};

/// What the window system lets the program do with its own windows: the rules below decide from it which
/// window features work and what the menus say where one can't.
struct WindowSystem
{
    QString platform; ///< Qt's platform plugin: "xcb", "wayland", "wayland-egl", "offscreen"...
    bool trayAvailable = false; ///< a notification area (a system tray host) is there to take an icon
    CompositorTitleBars titleBars = CompositorTitleBars::Unknown; ///< on Wayland, who draws the title bars
};

/// True for Qt's Wayland platforms ("wayland", "wayland-egl"...).
bool IsWaylandPlatform(const QString &platform);

/// Whether the platform tells where top-level windows are and places them where asked. A Wayland client
/// never learns its window's place on the desktop, so there positions are neither stored nor restored.
bool WindowPositionsKnown(const QString &platform);

/// Whether the program can keep its window above others by itself: not on Wayland, where a client can
/// neither read the stacking order nor raise itself; the desktop offers it instead.
bool CanStayOnTop(const QString &platform);

/// Whether the update notice shows inside the main window: on Wayland a window of its own can't be put at the
/// screen's top right (the compositor places it, mid-screen), while a child of the main window goes where it is
/// put.
bool NoticeInsideWindow(const QString &platform);

/// How a menu item that depends on the window system is shown: enabled or not, and its tooltip (empty: none).
struct WindowFeatureItem
{
    bool enabled = true;
    QString toolTip;
    bool operator==(const WindowFeatureItem &) const = default;
};

/// "Stay on Top": disabled on Wayland, its tooltip saying why and what the desktop offers instead.
WindowFeatureItem StayOnTopItem(const WindowSystem &system);

/// "Minimize To System Tray": disabled where no notification area takes an icon, saying so. On Wayland with one
/// it is enabled and works from the minimise the program sees (Qt's own title bar's); where the compositor draws
/// the title bar (or it isn't known who does), its tooltip says that the compositor's minimise is not told to the
/// program, so the window then minimises as usual.
WindowFeatureItem MinimizeToTrayItem(const WindowSystem &system);

/// Whether Qt's own title bars are switched off for this start (QT_WAYLAND_DISABLE_WINDOWDECORATION=1), which
/// spares Qt 6.4 its EGL start on the first show (it asks its GL integration whether it may draw title bars, even
/// for windows that draw into shared memory): only where the compositor draws them itself, so that no window
/// loses its title bar, and never against a value the user has set.
bool LeaveTitleBarsToCompositor(bool userSetTheVariable, CompositorTitleBars titleBars);
