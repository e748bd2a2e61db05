/*
 * Decides coverage by subtraction: the window's rectangle starts as the one uncovered piece, each
 * window above is cut out of the pieces left, and the window is covered once none remain.
 */
#include "windowcover.h"

namespace {

// The parts of r outside cut, as up to four rectangles: the rows above and below it, then the columns
// beside it.
void AppendUncovered(const QRect &r, const QRect &cut, QList<QRect> &out)
{
    const QRect both = r.intersected(cut);
    if (both.isEmpty()) {
        out.append(r);
        return;
    }
    // QRect's right and bottom are inclusive, hence the steps of 1. Cutting columns 2-5, rows 3-6
    // from a 10x10 square at 0,0 leaves rows 0-2, rows 7-9, and columns 0-1 and 6-9 of rows 3-6.
    const QRect parts[] = {
        QRect(QPoint(r.left(), r.top()), QPoint(r.right(), both.top() - 1)),
        QRect(QPoint(r.left(), both.bottom() + 1), QPoint(r.right(), r.bottom())),
        QRect(QPoint(r.left(), both.top()), QPoint(both.left() - 1, both.bottom())),
        QRect(QPoint(both.right() + 1, both.top()), QPoint(r.right(), both.bottom())),
    };
    for (const QRect &part : parts) {
        if (!part.isEmpty())
            out.append(part);
    }
}

} // namespace

bool WindowFullyCovered(const QRect &self, const QList<QRect> &visibleWindowsAboveTopmostFirst)
{
    if (self.isEmpty())
        return false;
    QList<QRect> uncovered { self };
    for (const QRect &above : visibleWindowsAboveTopmostFirst) {
        if (above.isEmpty())
            continue;
        QList<QRect> rest;
        for (const QRect &part : uncovered)
            AppendUncovered(part, above, rest);
        uncovered.swap(rest);
        if (uncovered.isEmpty())
            return true;
    }
    return false;
}
