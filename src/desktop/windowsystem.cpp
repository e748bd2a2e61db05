/*
 * Turns the platform name, the tray's presence and the title bar answer into yes-or-no rules and
 * menu item states. The functions query and store nothing, so a caller passes in current facts and
 * calls again when they change. The rules that depend on the platform go through
 * IsWaylandPlatform().
 */
#include "windowsystem.h"

bool IsWaylandPlatform(const QString &platform)
{
    return platform.startsWith(QLatin1String("wayland"));
}

bool WindowPositionsKnown(const QString &platform)
{
    return !IsWaylandPlatform(platform);
}

bool CanStayOnTop(const QString &platform)
{
    return !IsWaylandPlatform(platform);
}

bool NoticeInsideWindow(const QString &platform)
{
    return IsWaylandPlatform(platform);
}

WindowFeatureItem StayOnTopItem(const WindowSystem &system)
{
    // A default item is enabled and has no tooltip.
    if (CanStayOnTop(system.platform))
        return {};
    return { false,
        QStringLiteral("Wayland doesn't let a program keep its own window above others.\n"
                       "Your desktop's window menu can: \"Keep Above Others\" on KDE Plasma (Alt+F3, More Actions),\n"
                       "\"Always on Top\" on GNOME (Alt+Space).") };
}

WindowFeatureItem MinimizeToTrayItem(const WindowSystem &system)
{
    // Tested before the platform because a missing tray disables the item everywhere, whoever
    // draws the title bars.
    if (!system.trayAvailable)
        return { false,
            QStringLiteral("This desktop shows no system tray, so the window minimises as usual.\n"
                           "On GNOME, the extension \"AppIndicator and KStatusNotifierItem Support\" adds one.") };
    // Unknown is treated like Compositor here, so the limitation is mentioned unless Qt is known
    // to draw the bar.
    if (IsWaylandPlatform(system.platform) && system.titleBars != CompositorTitleBars::Client)
        return { true,
            QStringLiteral(
                "Where the desktop draws the title bar on Wayland (as KDE Plasma does), it doesn't tell a\n"
                "program that it minimised its window: the window then minimises to the taskbar as usual.") };
    return {};
}

bool LeaveTitleBarsToCompositor(bool userSetTheVariable, CompositorTitleBars titleBars)
{
    return !userSetTheVariable && titleBars == CompositorTitleBars::Compositor;
}
