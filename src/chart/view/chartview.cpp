/*
 * Keeps a chart's series and settings and paints the widget from them. Setters that alter the
 * picture store their value and mark caches stale, mostly through dataChanged(), viewChanged() or
 * lookChanged(), which also ask for a repaint. The work itself waits until paintEvent() or a
 * getter such as labelBandWidth() calls for the layout. Painting goes from layout to pixels,
 * static layer and reading aids, and then tells listeners of a changed band or time range. m_xs
 * and m_ys keep equal lengths and ascending X throughout, which the extent and the insertion
 * search rely on.
 */
#include "chartview_p.h"

#include "chart/pointorder.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QToolTip>
#include <cmath>
#include <numeric>

using namespace ChartViewParts;

ChartView::ChartView(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    installAccessibility();
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so paintEvent() has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(60, 30);
    d->overlayLook = LightOverlayLook(font());
}

// Defined here because unique_ptr can delete Private only where its full type is known.
ChartView::~ChartView() = default;

// ---------------------------------------------------------------------------------------------- series

void ChartView::setSeriesKind(SeriesKind kind)
{
    m_kind = kind;
    dataChanged();
}

namespace {

bool drawable(double x, double y)
{
    // Comparisons with NaN are false and infinity exceeds the limit, so this test also turns away
    // non-finite values.
    return std::abs(x) <= ChartView::LargestDrawn && std::abs(y) <= ChartView::LargestDrawn;
}

} // namespace

void ChartView::clearPoints()
{
    m_xs.clear();
    m_ys.clear();
    m_dropped = 0;
    dataChanged();
}

void ChartView::addPoint(double x, double y)
{
    if (!drawable(x, y)) {
        ++m_dropped;
        return;
    }
    if (m_xs.empty() || x >= m_xs.back()) {
        m_xs.push_back(x);
        m_ys.push_back(y);
    } else {
        // upper_bound puts the point behind those of equal X, as appending does: adding X 2 to 1,
        // 2, 3 gives index 2. Both vectors take the same index, or the pairs would come apart.
        const auto at = std::upper_bound(m_xs.begin(), m_xs.end(), x) - m_xs.begin();
        m_xs.insert(m_xs.begin() + at, x);
        m_ys.insert(m_ys.begin() + at, y);
    }
    // The first point sets both ends, since an emptied series leaves its former extent behind:
    // starting from 0, a lone point at X 1000 would span 0 to 1000.
    if (m_xs.size() == 1) {
        d->minX = d->maxX = x;
        d->minY = d->maxY = y;
    } else {
        d->minX = std::min(d->minX, x);
        d->maxX = std::max(d->maxX, x);
        d->minY = std::min(d->minY, y);
        d->maxY = std::max(d->maxY, y);
    }
    // The extent has just been updated in place, so this avoids dataChanged() and its scan of all
    // Y values.
    d->layoutValid = d->pixelsValid = d->layerValid = false;
    update();
}

void ChartView::setPoints(std::vector<double> xs, std::vector<double> ys)
{
    const size_t n = std::min(xs.size(), ys.size());
    xs.resize(n);
    ys.resize(n);
    size_t kept = 0;
    // Packs the accepted pairs in place. kept never passes i, so a write can't destroy a pair
    // still to be read: with X 1, NaN, 3 the last pair moves to slot 1, leaving two points and one
    // dropped.
    for (size_t i = 0; i < n; ++i) {
        if (drawable(xs[i], ys[i])) {
            xs[kept] = xs[i];
            ys[kept] = ys[i];
            ++kept;
        }
    }
    m_dropped = int(n - kept);
    xs.resize(kept);
    ys.resize(kept);
    // Must come before dataChanged(), which takes the X extent from the first and last elements.
    SortPointsByTime(xs, ys);
    m_xs = std::move(xs);
    m_ys = std::move(ys);
    dataChanged();
}

void ChartView::dataChanged()
{
    if (!m_xs.empty()) {
        d->minX = m_xs.front();
        d->maxX = m_xs.back();
        const auto [lo, hi] = std::minmax_element(m_ys.begin(), m_ys.end());
        d->minY = *lo;
        d->maxY = *hi;
    }
    // A band between points of the old series would mark other points now, and so would the keys' point.
    d->measureFirst = d->measureLast = -1;
    endKeyPoint();
    d->layoutValid = d->pixelsValid = d->layerValid = false;
    update();
}

// For changes that can move the plot, the labels or the points. The series is the same, so a
// measured band keeps its indices.
void ChartView::viewChanged()
{
    d->layoutValid = d->pixelsValid = d->layerValid = false;
    update();
}

// For changes of colour or markers alone: positions still hold, and only the kept picture is drawn
// anew.
void ChartView::lookChanged()
{
    d->layerValid = false;
    update();
}

// ------------------------------------------------------------------------------------------------ look

void ChartView::setTitle(const QString &text)
{
    if (text == m_title)
        return;
    m_title = text;
    viewChanged();
    // A screen reader knows the chart by its title (unless it has a name of its own): tell it the new one.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void ChartView::setTitleVisible(bool visible)
{
    d->titleVisible = visible;
    viewChanged();
}

void ChartView::setPointsVisible(bool visible)
{
    m_pointsVisible = visible;
    lookChanged();
}

void ChartView::setView3D(bool on)
{
    m_view3D = on;
    viewChanged();
}

void ChartView::setLeftAxisLabelSize(int pixels)
{
    d->labelBand = std::max(0, pixels);
    viewChanged();
}

void ChartView::setMinimumLabelBand(int pixels)
{
    // Compares the clamped value, so -5 equals a stored 0. A slot of labelBandChanged(), which is
    // emitted while painting, may call this; without the early return, each paint could ask for
    // another.
    if (d->minimumBand == std::max(0, pixels))
        return;
    d->minimumBand = std::max(0, pixels);
    viewChanged();
}

QFont ChartView::axisLabelFont() const
{
    // Lays out on demand, so the answer is current even before the first paint.
    d->ensureLayout(*this);
    return d->labelFont;
}

int ChartView::labelBandWidth() const
{
    d->ensureLayout(*this);
    return d->usedBand;
}

void ChartView::setAxisLabelsVisible(bool visible)
{
    d->labelsVisible = visible;
    viewChanged();
}

void ChartView::setAxisMinimumZero(bool on)
{
    d->minimumZero = on;
    viewChanged();
}

void ChartView::setMarginsPercent(double top, double bottom)
{
    // With at most 40 per cent each, the two margins together never exceed 80.
    d->marginTop = std::clamp(top, 0.0, 40.0);
    d->marginBottom = std::clamp(bottom, 0.0, 40.0);
    viewChanged();
}

void ChartView::setBackgroundGradient(bool visible, const QColor &start, const QColor &middle, const QColor &end)
{
    d->gradientVisible = visible;
    d->gradientStart = start;
    d->gradientMiddle = middle;
    d->gradientEnd = end;
    lookChanged();
}

void ChartView::setAxisLabelColor(const QColor &color)
{
    d->labelColor = color;
    lookChanged();
}

void ChartView::setLineGradient(const QColor &start, const QColor &end)
{
    d->setLineStart = start;
    d->setLineEnd = end;
    // The colour as set is kept beside the one drawn, so that ending the muted state can bring it
    // back.
    d->lineStart = d->muted ? MutedColour(start) : start;
    d->lineEnd = d->muted ? MutedColour(end) : end;
    // paintRibbon() reuses its brushes until this list is empty; left alone, they would show the
    // former colours in 3D.
    d->ribbonBrushes.clear();
    lookChanged();
}

void ChartView::setAreaColor(const QColor &color)
{
    d->setAreaColor = color;
    d->areaColor = d->muted ? MutedColour(color) : color;
    lookChanged();
}

void ChartView::setMuted(bool on)
{
    if (d->muted == on)
        return;
    d->muted = on;
    // Passing the stored colours through their setters derives the drawn ones again, so the flag
    // must already be changed.
    setLineGradient(d->setLineStart, d->setLineEnd);
    setAreaColor(d->setAreaColor);
}

bool ChartView::isMuted() const
{
    return d->muted;
}

void ChartView::setDecimalSeparator(QChar separator)
{
    d->decimalSeparator = separator;
    viewChanged();
}

// -------------------------------------------------------------------------------------------- tooltip

void ChartView::setToolTipEnabled(bool on)
{
    d->toolTipOn = on;
    if (on)
        showToolTipNow();
    else
        QToolTip::hideText();
}

void ChartView::setToolTipText(const QString &text)
{
    d->toolTipText = text;
    if (d->toolTipOn)
        showToolTipNow();
}

bool ChartView::toolTipEnabled() const
{
    return d->toolTipOn;
}

QString ChartView::toolTipText() const
{
    return d->toolTipText;
}

void ChartView::setToolTipNote(const QString &note)
{
    d->toolTipNote = note;
    if (d->toolTipOn)
        showToolTipNow();
}

void ChartView::showToolTipNow()
{
    if (d->toolTipText.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Only over this chart, or at the point the keys chose: moves over a neighbouring chart may set the
    // text, but show nothing here.
    const int key = keyPoint();
    if (!d->hasPointer && key < 0)
        return;
    // The read-out separates its lines with a lone carriage return
    QString text = d->toolTipText;
    // Pairs go first: replacing single carriage returns before them would turn each "\r\n" into
    // two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (!d->toolTipNote.isEmpty())
        text += u'\n' + d->toolTipNote;
    // The point chosen by the keys wins over the pointer's place.
    const QPoint at = key >= 0 ? pointPosition(key).toPoint() : d->pointerPos;
    QToolTip::showText(mapToGlobal(at), text, this);
}

bool ChartView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        if (d->toolTipOn && !d->toolTipText.isEmpty()) {
            d->hasPointer = true;
            d->pointerPos = static_cast<QHelpEvent *>(event)->pos();
            showToolTipNow();
        } else {
            QToolTip::hideText();
        }
        // Reports the event as handled, so QWidget doesn't go on to show a tooltip of its own.
        return true;
    case QEvent::Leave:
        d->hasPointer = false;
        emit pointerLeft();
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        d->layoutValid = d->pixelsValid = d->layerValid = false;
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ChartView::reportLayout()
{
    if (d->usedBand != d->reportedBand) {
        // Stored before the signal, so a slot that leads back here finds nothing new to tell.
        d->reportedBand = d->usedBand;
        emit labelBandChanged(d->usedBand);
    }
    if (d->axisX0 != d->reportedX0 || d->axisX1 != d->reportedX1) {
        d->reportedX0 = d->axisX0;
        d->reportedX1 = d->axisX1;
        emit xRangeChanged(d->axisX0, d->axisX1);
    }
}

void ChartView::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    d->ensureLayout(*this);
    // Needs the plot and scales of the layout, hence the order.
    d->ensurePixels(*this);
    QPainter p(this);
    // What moves with the pointer (crosshair, ring, measuring band, alerts, zoom rectangle, focus frame) is drawn
    // over the kept static layer: a move repaints those alone.
    d->drawStaticLayer(*this, p);
    d->paintReadingAids(*this, p);
    reportLayout();

    // The focus frame, when the focus came by keyboard (as styles show it on other controls): an outline in
    // the highlight colour that leaves the chart's own colours as they are.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Inset by half the pen's width to stay inside the widget: at 100 pixels wide, the sides
        // run at 1 and 99 and cover 0 to 2 and 98 to 100.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

    if (d->drag == Private::Drag::Zoom && d->moved) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(d->labelColor, 1, Qt::DashLine));
        // A drag up or to the left gives a negative size, which normalized() turns round.
        p.drawRect(QRect(d->pressPos, d->currentPos).normalized());
    }
}
