/*
 * Computes a window position from rectangles alone, without touching a window. One pass over the
 * screens finds the one showing the largest part of the frame and notes whether any single screen
 * shows enough of it; the frame is then shrunk, centred or returned unchanged.
 */
#include "placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int VisibleWidth = 64;
constexpr int VisibleHeight = 32;

qint64 Area(const QRect &r)
{
    // Widened before multiplying, so a large area can't overflow int.
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// Distance from a point to a rectangle (0 inside it).
double Distance(const QPoint &p, const QRect &r)
{
    // At most one of the outer terms is positive: for a rectangle from x 0 to 99, a point at 150
    // gives 51.
    const double dx = std::max({ r.left() - p.x(), 0, p.x() - r.right() });
    const double dy = std::max({ r.top() - p.y(), 0, p.y() - r.bottom() });
    return std::hypot(dx, dy);
}

} // namespace

QRect FitFrameToScreens(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty() || frame.isEmpty())
        return frame;

    const int needWidth = std::min(frame.width(), VisibleWidth);
    const int needHeight = std::min(frame.height(), VisibleHeight);
    qsizetype best = -1;
    qint64 bestArea = 0;
    bool reachable = false;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect shown = frame.intersected(screens[i]);
        if (shown.width() >= needWidth && shown.height() >= needHeight)
            reachable = true;
        // On equal areas the earlier screen in the list wins.
        if (Area(shown) > bestArea) {
            bestArea = Area(shown);
            best = i;
        }
    }
    if (best < 0) {
        const QPoint centre = frame.center();
        best = 0;
        for (qsizetype i = 1; i < screens.size(); ++i) {
            if (Distance(centre, screens[i]) < Distance(centre, screens[best]))
                best = i;
        }
    }
    const QRect screen = screens[best];

    QRect fitted = frame;
    if (frame.width() > screen.width() || frame.height() > screen.height()) {
        fitted.setSize(frame.size().boundedTo(screen.size()));
        // QRect's right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a width
        // of 800 allows a left edge up to 1120. Shrinking first keeps the clamp's lower bound from
        // exceeding its upper one.
        fitted.moveLeft(std::clamp(frame.left(), screen.left(), screen.right() + 1 - fitted.width()));
        fitted.moveTop(std::clamp(frame.top(), screen.top(), screen.bottom() + 1 - fitted.height()));
        reachable = true;
    }
    if (!reachable)
        fitted.moveCenter(screen.center());
    return fitted;
}
