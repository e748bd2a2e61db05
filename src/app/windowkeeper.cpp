#include "windowkeeper.h"

#include "app/placement.h"
#include "app/settings.h"
#include "desktop/windowstacking.h"
#include "desktop/windowsystem.h"
#include "widgets/icons.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

WindowKeeper::WindowKeeper(
    QMainWindow &window, Settings &settings, const QString &platform, std::function<bool()> trayAvailable)
    : QObject(&window)
    , m_window(window)
    , m_settings(settings)
    , m_positionsKnown(WindowPositionsKnown(platform))
    , m_canStayOnTop(CanStayOnTop(platform))
    , m_trayAvailable(std::move(trayAvailable))
{
    TimerStayOnTop = new QTimer(this);
    TimerStayOnTop->setObjectName(QStringLiteral("TimerStayOnTop"));
    TimerStayOnTop->setInterval(500);
    connect(TimerStayOnTop, &QTimer::timeout, this, &WindowKeeper::TimerStayOnTopTimer);

    TrayIcon1 = new QSystemTrayIcon(ProgramIcon(QStringLiteral("app")), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1Click();
    });
}

// ---------------------------------------------------------------------------------------------------
// Placement

void WindowKeeper::restorePlacement(const QSize &designSize)
{
    QMainWindow &w = m_window;
    // The design size is the client area below the menu bar.
    w.resize(designSize.width(), designSize.height() + w.menuBar()->sizeHint().height());

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const int width = m_settings.integer(SettingKey::Width);
    const int height = m_settings.integer(SettingKey::Height);
    if (width != 0 && width <= screenRect.width())
        w.resize(width, w.height());
    if (height != 0 && height <= screenRect.height())
        w.resize(w.width(), height);

    // Where positions are unknown the desktop places the window; a stored position stays as it is.
    if (!m_positionsKnown) {
        // nothing to move
    } else if (m_settings.contains(SettingKey::Left) && m_settings.contains(SettingKey::Top)) {
        w.move(m_settings.integer(SettingKey::Left), m_settings.integer(SettingKey::Top));
    } else if (screen) {
        const QRect available = screen->availableGeometry();
        w.move(available.center() - QPoint(w.width() / 2, w.height() / 2));
    }
    // Before the window is shown its frame is not known: a title bar's height stands in for it.
    fitToScreens(QMargins(0, w.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0));

    if (m_settings.text(SettingKey::WindowState) == QLatin1String("Maximized"))
        w.setWindowState(w.windowState() | Qt::WindowMaximized);

    m_savedPlacement = { w.pos(), w.size(), w.windowState() };
    SavePlacement = true;
}

void WindowKeeper::fitToScreens(const QMargins &frame)
{
    QMainWindow &w = m_window;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect outer = QRect(w.pos(), w.size())
                            .marginsAdded(QMargins(0, 0, frame.left() + frame.right(), frame.top() + frame.bottom()));
    const QRect fitted = FitFrameToScreens(outer, screens);
    if (fitted == outer)
        return;
    w.resize(fitted.size().shrunkBy(frame).expandedTo(w.minimumSizeHint()));
    w.move(fitted.topLeft());
    // Fitting is not a move or resize by the user: nothing is written for it.
    m_savedPlacement = { w.pos(), w.size(), w.windowState() };
}

void WindowKeeper::fitOnceFrameKnown()
{
    QMainWindow &w = m_window;
    // The window manager tells the frame's size some time after the first show; fit again with it. A window
    // whose place isn't known can't be moved onto a screen either.
    if (!m_positionsKnown || m_fittedToFrame || !w.isVisible()
        || (w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    const QRect inner = w.geometry(), outer = w.frameGeometry();
    if (inner == outer)
        return;
    m_fittedToFrame = true;
    fitToScreens(QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom()));
}

void WindowKeeper::moved()
{
    fitOnceFrameKnown();
    OnMove();
}

void WindowKeeper::resized()
{
    fitOnceFrameKnown();
    FormResize();
}

void WindowKeeper::stateChanged(Qt::WindowStates oldState)
{
    const Qt::WindowStates state = m_window.windowState();
    // A change of state without a change of size (minimising) still writes, as a resize would.
    if ((state ^ oldState) & (Qt::WindowMinimized | Qt::WindowMaximized))
        FormResize();
    if ((state & Qt::WindowMinimized) && !(oldState & Qt::WindowMinimized))
        minimiseSoon();
}

void WindowKeeper::shown()
{
    QWindow *handle = m_window.windowHandle();
    if (!handle || handle == m_watchedHandle)
        return;
    m_watchedHandle = handle;
    connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        if (state == Qt::WindowMinimized && m_window.isVisible())
            minimiseSoon();
    });
}

void WindowKeeper::minimiseSoon()
{
    if (m_minimisePending)
        return;
    m_minimisePending = true;
    QTimer::singleShot(0, this, [this] {
        m_minimisePending = false;
        ApplicationEvents1Minimize();
    });
}

void WindowKeeper::OnMove()
{
    const QPoint pos = m_window.pos();
    // Qt delivers the start-up placement as events later, at the first show or grab: only a real
    // change is written. Where positions are unknown, pos() is no place on the desktop.
    if (!SavePlacement || !m_positionsKnown || pos == m_savedPlacement.pos)
        return;
    m_savedPlacement.pos = pos;
    // For a minimised window, pos() is where it will be restored to.
    m_settings.setInteger(SettingKey::Left, pos.x());
    m_settings.setInteger(SettingKey::Top, pos.y());
    m_settings.write();
}

void WindowKeeper::FormResize()
{
    QMainWindow &w = m_window;
    const Qt::WindowStates state = w.windowState();
    if (!SavePlacement || (w.size() == m_savedPlacement.size && state == m_savedPlacement.state))
        return;
    m_savedPlacement.size = w.size();
    m_savedPlacement.state = state;
    if (state & Qt::WindowMinimized) {
        // nothing to write
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        m_settings.setText(SettingKey::WindowState, QStringLiteral("Maximized"));
    } else {
        if (m_positionsKnown) {
            m_settings.setInteger(SettingKey::Left, w.pos().x());
            m_settings.setInteger(SettingKey::Top, w.pos().y());
        }
        m_settings.setInteger(SettingKey::Height, w.height());
        m_settings.setInteger(SettingKey::Width, w.width());
        m_settings.setText(SettingKey::WindowState, QStringLiteral("Normal"));
    }
    m_settings.write();
}

// ---------------------------------------------------------------------------------------------------
// Stay on top and the notification area

void WindowKeeper::setStayOnTop(bool on)
{
    // Where the window can't keep itself on top (Wayland) the switch is kept but never watched.
    if (on && !m_canStayOnTop) {
        TimerStayOnTop->stop();
    } else if (on) {
        TimerStayOnTop->start();
    } else {
        TimerStayOnTop->stop();
        SetStayOnTop(&m_window, false);
    }
}

void WindowKeeper::TimerStayOnTopTimer()
{
    if (!m_window.isVisible())
        m_window.show();
    // Always-on-top from the first tick at which another window hides this one completely.
    if (WindowFullyCovered(&m_window))
        SetStayOnTop(&m_window, true);
}

void WindowKeeper::ApplicationEvents1Minimize()
{
    // Where the desktop has no notification area, the window minimises as usual.
    if (!m_settings.isOn(SettingKey::MinimizeToSystemTray) || !m_trayAvailable())
        return;
    m_window.hide();
    m_window.setWindowState(m_window.windowState() | Qt::WindowMinimized);
    TrayIcon1->setToolTip(m_caption);
    TrayIcon1->show();
}

void WindowKeeper::TrayIcon1Click()
{
    TrayIcon1->hide();
    m_window.show();
    m_window.setWindowState((m_window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window.raise();
    m_window.activateWindow();
}
