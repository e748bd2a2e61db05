#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

/// Moves a frameless or tool window with the mouse: a press of any button but the right one on one of
/// the watched widgets starts a drag, each move shifts the window by the cursor's movement since the
/// last position seen, and the release ends it. Where the desktop places windows itself (Wayland), the
/// press hands the move to the desktop.
class WindowDragger final : public QObject
{
public:
    explicit WindowDragger(QWidget *window);
    /// Drags the window by this widget too (the window itself is watched from the start).
    void watch(QWidget *widget);

    bool dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_dragging = false;
    int dx = 0;
    int dy = 0;
};

/// Puts a window in the middle of the available area of the screen it is on.
void CentreOnScreen(QWidget *window);
