// The chart by keyboard: the read-out point, zooming around it, measuring from it and the pop-up menu; and what
// a screen reader is told about the chart.

#include "chartview_p.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>

using namespace ChartViewParts;

namespace {

// Zooming in halves the time in view; zooming out doubles it, back to the whole series at most.
constexpr double kZoomStep = 2.0;
// A point the keys move out of a zoomed view comes back this far from the edge (a share of the view).
constexpr double kPanInset = 0.1;

// The chart as a screen reader meets it: a chart named by its title (or by the name set for it), and
// described as its owner describes it.
class ChartViewAccessible final : public QAccessibleWidget
{
public:
    explicit ChartViewAccessible(ChartView *view)
        : QAccessibleWidget(view, QAccessible::Chart)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const auto *view = static_cast<const ChartView *>(widget());
            return view->accessibleName().isEmpty() ? view->title() : view->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *ChartViewAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ChartView") && object && object->isWidgetType())
        return new ChartViewAccessible(static_cast<ChartView *>(object));
    return nullptr;
}

} // namespace

void ChartView::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(ChartViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int ChartView::keyPoint() const
{
    return d->keyPoint < count() ? d->keyPoint : -1;
}

void ChartView::setKeyPoint(int index)
{
    const int i = index >= 0 && index < count() ? index : -1;
    if (i == d->keyPoint)
        return;
    d->keyPoint = i;
    if (i >= 0)
        d->bringIntoView(*this, i);
    update();
    emit keyPointChanged(i);
}

void ChartView::endKeyPoint()
{
    d->keyAnchor = -1;
    if (d->keyPoint < 0)
        return;
    d->keyPoint = -1;
    emit keyPointChanged(-1);
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int n = count();
    const int current = keyPoint();

    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift)) {
        emit contextMenuWanted(mapToGlobal(keyMenuPosition()));
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_0) {
        // Esc takes off one thing at a time: the measuring band, the zoom, then the read-out.
        if (key == Qt::Key_Escape && d->measureFirst >= 0)
            clearMeasure();
        else if (d->manual)
            resetZoom();
        else if (key == Qt::Key_Escape && current >= 0)
            endKeyPoint();
        else
            return QWidget::keyPressEvent(event);
        event->accept();
        return;
    }
    if (n == 0)
        return QWidget::keyPressEvent(event);

    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus) {
        d->ensureLayout(*this);
        const double x = current >= 0 ? m_xs[size_t(current)] : (d->axisX0 + d->axisX1) / 2;
        d->zoomAround(*this, x, key == Qt::Key_Minus ? kZoomStep : 1 / kZoomStep);
        if (current >= 0)
            d->bringIntoView(*this, current);
        viewChanged();
        event->accept();
        return;
    }

    int target = -1;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (current < 0) {
            // The first step starts at the latest point in view: the price the title tells.
            d->ensureLayout(*this);
            target
                = std::clamp(int(std::upper_bound(m_xs.begin(), m_xs.end(), d->axisX1) - m_xs.begin()) - 1, 0, n - 1);
            break;
        }
        int step = 1;
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            d->ensureLayout(*this);
            const auto inView = std::upper_bound(m_xs.begin(), m_xs.end(), d->axisX1)
                - std::lower_bound(m_xs.begin(), m_xs.end(), d->axisX0);
            step = std::max(1, int(inView / 10));
        }
        const bool back = key == Qt::Key_Left || key == Qt::Key_PageUp;
        target = std::clamp(current + (back ? -step : step), 0, n - 1);
        break;
    }
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();

    // Shift measures from where the point was to where it goes.
    if (shift && d->measureLabeller && current >= 0) {
        if (d->keyAnchor < 0)
            d->keyAnchor = current;
        const int from = std::min(d->keyAnchor, target), to = std::max(d->keyAnchor, target);
        d->measureFirst = from;
        d->measureLast = to;
        d->measureLabel = d->measureLabeller(from, to);
    } else if (!shift) {
        d->keyAnchor = -1;
    }
    if (target == current) {
        // Nothing moves, but the read-out is told again: it shows anew after the key hid it.
        emit keyPointChanged(current);
        update();
        return;
    }
    setKeyPoint(target);
}

QPoint ChartView::keyMenuPosition() const
{
    const int i = keyPoint();
    if (i >= 0)
        return pointPosition(i).toPoint();
    return plotRect().center();
}

void ChartView::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse's menu comes with its right click; the keyboard's opens at the read-out point.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        emit contextMenuWanted(mapToGlobal(keyMenuPosition()));
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void ChartView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ChartView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A pop-up menu opened from the keys keeps the point for its "Add Alert".
    if (event->reason() != Qt::PopupFocusReason)
        endKeyPoint();
    update();
}

void ChartView::Private::bringIntoView(const ChartView &view, int i)
{
    ensureLayout(view);
    const double x = view.m_xs[size_t(i)];
    if (!manual || (x >= axisX0 && x <= axisX1))
        return;
    const double span = axisX1 - axisX0;
    const double x0 = x < axisX0 ? x - span * kPanInset : x - span * (1 - kPanInset);
    fitView(view, x0, x0 + span);
    layoutValid = pixelsValid = layerValid = false;
}

void ChartView::Private::zoomAround(const ChartView &view, double x, double factor)
{
    ensureLayout(view);
    const double span = (axisX1 - axisX0) * factor;
    const double x0 = x - (x - axisX0) * factor;
    // Out as far as the whole series' length: back to automatic scaling.
    if (factor > 1 && span >= maxX - minX) {
        manual = false;
        return;
    }
    fitView(view, x0, x0 + span);
}

void ChartView::Private::fitView(const ChartView &view, double x0, double x1)
{
    // The time range as asked, the values of the points in it with a little room.
    const auto &xs = view.m_xs;
    const auto &ys = view.m_ys;
    const size_t from = size_t(std::lower_bound(xs.begin(), xs.end(), x0) - xs.begin());
    const size_t past = size_t(std::upper_bound(xs.begin(), xs.end(), x1) - xs.begin());
    double lo = axisY0, hi = axisY1;
    if (from < past) {
        const auto [low, high] = std::minmax_element(ys.begin() + long(from), ys.begin() + long(past));
        lo = *low;
        hi = *high;
        if (scaleMaker && lo > 0) {
            // Room in the log scale's own terms.
            const double ratio = hi > lo ? std::pow(hi / lo, 0.05) : 1.05;
            lo /= ratio;
            hi *= ratio;
        } else {
            const double room = hi > lo ? (hi - lo) * 0.05 : (lo != 0 ? std::abs(lo) * 0.05 : 1.0);
            lo -= room;
            hi += room;
        }
        if (minimumZero)
            lo = std::min(lo, 0.0);
    }
    viewX0 = x0;
    viewX1 = x1;
    viewY0 = lo;
    viewY1 = hi;
    manual = true;
}
