/*
 * Moves windows with the mouse through an event filter, and centres them on a screen. A press
 * stores the cursor's position, each move during a drag shifts the window and stores the new one,
 * and a release ends the drag. dx and dy hold that last position, not a distance.
 */
#include "windowdrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

WindowDragger::WindowDragger(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    watch(window);
}

void WindowDragger::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            break;
        const QPoint at = mouse->globalPosition().toPoint();
        // When the desktop takes the move over, no drag is started here; when it declines, the
        // drag goes on by hand.
        if (QGuiApplication::platformName() == QLatin1String("wayland") && m_window->windowHandle()
            && m_window->windowHandle()->startSystemMove())
            break;
        m_dragging = true;
        dx = at.x();
        dy = at.y();
        break;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A cursor going from x 100 to 107 moves the window 7 to the right. Positions local to the
        // widget would shift along with the window, so global ones are compared.
        m_window->move(m_window->x() + at.x() - dx, m_window->y() + at.y() - dy);
        dx = at.x();
        dy = at.y();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    // The base filter returns false, so the watched widget still gets the event.
    return QObject::eventFilter(watched, event);
}

void CentreOnScreen(QWidget *window)
{
    // Without a native window there is no screen to ask it for, so the primary one is taken.
    const QScreen *screen
        = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
