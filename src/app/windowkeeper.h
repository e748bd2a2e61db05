#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class QMainWindow;
class QSystemTrayIcon;
class QTimer;
class QWindow;
class Settings;

/// Keeps the main window where the user left it, in the notification area when minimised there, and
/// above other windows when asked: the window's placement (restored at start, fitted to the screens,
/// written as the user moves and sizes it), its tray icon and its stay-on-top watch. Where the platform
/// doesn't report window positions (Wayland) only the size and the maximised state are kept, and where
/// it doesn't let a window stay on top by itself the watch never runs.
class WindowKeeper final : public QObject
{
    Q_OBJECT

public:
    /// The placement and the tray option are read from settings; placement changes are written there.
    /// platform is Qt's platform name; trayAvailable tells whether a notification area takes an icon now.
    WindowKeeper(QMainWindow &window, Settings &settings, const QString &platform, std::function<bool()> trayAvailable);

    /// Restores the stored placement, or the design size centred on the primary screen, then fits it
    /// to the screens; from here on the user's moves and resizes are written.
    void restorePlacement(const QSize &designSize);
    bool savePlacement() const { return SavePlacement; }
    /// No more placement writes (the settings file is about to go).
    void stopSavingPlacement() { SavePlacement = false; }

    /// The window's own events, passed on.
    void moved();
    void resized();
    void stateChanged(Qt::WindowStates oldState);
    /// The window was shown: its native window's states are watched from now on. On Wayland a minimise is
    /// seen there only (the compositor reports none back, so the widget's state never changes).
    void shown();

    /// Watches for being covered and stays on top from then on (true), or no more (false).
    void setStayOnTop(bool on);
    void TimerStayOnTopTimer();
    void ApplicationEvents1Minimize();
    void TrayIcon1Click();
    /// The text of the tray icon's tooltip.
    void setCaption(const QString &caption) { m_caption = caption; }

    QSystemTrayIcon *trayIcon() const { return TrayIcon1; }

private:
    /// Moves and shrinks the window onto a screen when it is off every screen or larger than its
    /// screen (FitFrameToScreens); frame is the room its frame takes around it.
    void fitToScreens(const QMargins &frame);
    void fitOnceFrameKnown();
    /// Minimises to the tray once the events at hand are done (and once for both ways a minimise is seen).
    void minimiseSoon();
    void OnMove();
    void FormResize();

    QMainWindow &m_window;
    Settings &m_settings;
    QString m_caption;
    const bool m_positionsKnown;
    const bool m_canStayOnTop;
    std::function<bool()> m_trayAvailable;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QTimer *TimerStayOnTop = nullptr;

    bool SavePlacement = false;
    bool m_minimisePending = false;
    QPointer<QWindow> m_watchedHandle;
    struct Placement
    {
        QPoint pos;
        QSize size;
        Qt::WindowStates state;
    };
    Placement m_savedPlacement; ///< the placement last written or restored
    bool m_fittedToFrame = false; ///< fitted to the screens again once the frame's size was known
};
