// Zooming and scrolling with the mouse.

#include "chartview_p.h"

#include <QMouseEvent>

using namespace ChartViewParts;

void ChartView::setZoomEnabled(bool on)
{
    // mousePressEvent reads this when a drag starts and the release does not, so a zoom drag under
    // way still finishes after it is turned off.
    d->zoomEnabled = on;
}

void ChartView::setScrollEnabled(bool on)
{
    // Checked on each move, so turning it off halts a scroll in mid-drag.
    d->scrollEnabled = on;
}

void ChartView::resetZoom()
{
    if (!d->manual)
        return;
    // The viewX0 to viewY1 values stay behind; the mouse code sets all four again before it raises
    // this flag.
    d->manual = false;
    viewChanged();
}

bool ChartView::isZoomed() const
{
    return d->manual;
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A second button must not restart a drag, because pressPos and moved belong to the first.
    if (d->drag != Private::Drag::None)
        return;
    if (event->button() == Qt::LeftButton && d->measureLabeller && (event->modifiers() & Qt::ShiftModifier)) {
        // Esc removes the band: the chart takes the keys from here.
        d->drag = Private::Drag::Measure;
        setFocus(Qt::MouseFocusReason);
    } else if (event->button() == Qt::LeftButton && d->zoomEnabled) {
        // A click (or a zoom) removes the measuring band.
        clearMeasure();
        d->drag = Private::Drag::Zoom;
    } else if (event->button() == Qt::RightButton) {
        // Starts even with scrolling disabled, since a release without movement asks for the
        // context menu.
        d->drag = Private::Drag::Right;
    } else {
        QWidget::mousePressEvent(event);
        return;
    }
    d->pressPos = d->lastPos = d->currentPos = pos;
    d->moved = false;
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    d->hasPointer = true;
    d->pointerPos = pos;
    // The pointer takes over the read-out from the keys.
    d->keyPoint = -1;
    d->keyAnchor = -1;
    if (d->drag != Private::Drag::None) {
        // Once set, this holds until the next press, so coming back to the press point does not
        // turn a drag into a click.
        if (!d->moved && (pos - d->pressPos).manhattanLength() >= kClickSlop)
            d->moved = true;
        d->currentPos = pos;
        if (d->drag == Private::Drag::Zoom) {
            update();
        } else if (d->drag == Private::Drag::Measure) {
            if (d->moved) {
                d->measureTo(*this, pos);
                update();
            }
        } else if (d->moved && d->scrollEnabled) {
            d->ensureLayout(*this);
            const QPoint delta = pos - d->lastPos;
            // The first scroll step starts from the ranges now drawn, so the view moves on from
            // there instead of jumping to old values.
            if (!d->manual) {
                d->viewX0 = d->axisX0;
                d->viewX1 = d->axisX1;
                d->viewY0 = d->axisY0;
                d->viewY1 = d->axisY1;
                d->manual = true;
            }
            // At 10 pixels per unit, a move of 50 pixels to the right takes 5 off both x ends, so
            // the curve follows the pointer. Rows grow downwards, which is why y is added instead.
            const double dx = delta.x() / d->scaleX, dy = delta.y() / d->scaleY;
            d->viewX0 -= dx;
            d->viewX1 -= dx;
            if (d->valueScale) {
                // The scale's own rows: the values that come to the plot's bottom and top rows.
                d->viewY0 = d->valueScale->toValue(d->plot.bottom() - delta.y());
                d->viewY1 = d->valueScale->toValue(d->plot.top() - delta.y());
            } else {
                d->viewY0 += dy;
                d->viewY1 += dy;
            }
            viewChanged();
        }
        d->lastPos = pos;
    }
    emit mouseMoved(pos);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const auto drag = d->drag;
    if (drag == Private::Drag::Zoom && event->button() == Qt::LeftButton) {
        d->drag = Private::Drag::None;
        const QPoint delta = pos - d->pressPos;
        // With a slop of 4, a delta of (40, 30) zooms in, (-40, 30) goes back to the automatic
        // view and (40, 2) just repaints.
        if (delta.x() >= kClickSlop && delta.y() >= kClickSlop) {
            d->ensureLayout(*this);
            // The rectangle in values, read on the front face as drawn
            const double x0 = d->axisX0 + (d->pressPos.x() - d->plot.left()) / d->scaleX;
            const double x1 = d->axisX0 + (pos.x() - d->plot.left()) / d->scaleX;
            const double y1 = d->valueAtRow(d->pressPos.y());
            const double y0 = d->valueAtRow(pos.y());
            d->viewX0 = x0;
            d->viewX1 = x1;
            d->viewY0 = y0;
            d->viewY1 = y1;
            d->manual = true;
            viewChanged();
        } else if ((delta.x() < 0 || delta.y() < 0) && delta.manhattanLength() >= kClickSlop) {
            d->manual = false;
            viewChanged();
        } else {
            update();
        }
        event->accept();
        return;
    }
    if (drag == Private::Drag::Measure && event->button() == Qt::LeftButton) {
        d->drag = Private::Drag::None;
        if (d->moved)
            d->measureTo(*this, pos);
        else
            clearMeasure();
        update();
        event->accept();
        return;
    }
    if (drag == Private::Drag::Right && event->button() == Qt::RightButton) {
        // Cleared before the signal, so that a slot opening a menu finds no drag under way.
        d->drag = Private::Drag::None;
        if (!d->moved)
            emit contextMenuWanted(mapToGlobal(pos));
        event->accept();
        return;
    }
    // A release of a button other than the drag's ends up here and leaves the drag running.
    QWidget::mouseReleaseEvent(event);
}
