#pragma once

#include "desktop/windowsystem.h"

#include <QByteArray>

/// Asks the Wayland compositor that Qt connects to (WAYLAND_DISPLAY) who draws the title bar of a window that
/// asks for nothing, as Qt's windows do: it makes a toplevel surface that never shows (no buffer is ever
/// attached), reads the decoration mode the compositor configures, and takes it down again; Client at once when
/// the compositor offers no server-side decorations at all. Unknown when no compositor answers within timeoutMs.
CompositorTitleBars AskCompositorTitleBars(int timeoutMs = 1000);

/// Spares Qt 6.4 its EGL start where the compositor draws the title bars (see LeaveTitleBarsToCompositor): made
/// after the QApplication and before the first window, it asks the compositor (on Wayland only) and, where the
/// compositor draws them, switches Qt's own title bars off in this process's environment. Qt reads the switch
/// once, when the first window shows; after that (firstWindowShown, or when this goes) the environment is as it
/// was, so that programs started later (a browser, the program again) decide for themselves.
class WaylandTitleBars final
{
public:
    WaylandTitleBars();
    ~WaylandTitleBars();
    WaylandTitleBars(const WaylandTitleBars &) = delete;
    WaylandTitleBars &operator=(const WaylandTitleBars &) = delete;

    /// What the compositor said (Unknown off Wayland).
    CompositorTitleBars titleBars() const { return m_titleBars; }
    /// Whether Qt's own title bars are off for this run.
    bool leftToCompositor() const { return m_leftToCompositor; }
    /// Puts the environment back as it was.
    void firstWindowShown();

private:
    CompositorTitleBars m_titleBars = CompositorTitleBars::Unknown;
    bool m_leftToCompositor = false;
    bool m_restored = false;
};
