/*
 * Shows a small icon, two clockwise arrows around a clock's hands, while auto-refresh is on.
 * setAutoRefresh() sets the visibility and the tooltip together, with toolTipFor() spelling out
 * the interval. paintEvent() keeps no picture between paints: it takes its measures from the
 * widget's smaller side, which sizeHint() ties to the font's height.
 */
#include "autorefreshindicator.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>

AutoRefreshIndicator::AutoRefreshIndicator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AutoRefreshIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(false);
}

void AutoRefreshIndicator::setAutoRefresh(bool on, qint64 intervalSeconds)
{
    m_on = on;
    setToolTip(on ? toolTipFor(intervalSeconds) : QString());
    setVisible(on);
}

QString AutoRefreshIndicator::toolTipFor(qint64 intervalSeconds)
{
    // Zero and negative intervals count as one second, so at least one part is found and the text
    // ends in "every second".
    const qint64 seconds = std::max<qint64>(1, intervalSeconds);
    struct Unit
    {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    static constexpr Unit units[] = { { 86400, "day", "days" }, { 3600, "hour", "hours" },
        { 60, "minute", "minutes" }, { 1, "second", "seconds" } };
    QStringList parts;
    qint64 rest = seconds;
    // Largest unit first, each taking what the ones before it left over: 5400 s gives no day, 1
    // hour and 30 minutes, so the text is "Auto-refresh every 1 hour 30 minutes". Units with a
    // count of zero are left out.
    for (const Unit &unit : units) {
        const qint64 count = rest / unit.seconds;
        rest %= unit.seconds;
        if (count > 0)
            parts << QString::number(count) + u' ' + QLatin1String(count == 1 ? unit.one : unit.many);
    }
    // "every minute" reads better than "every 1 minute" for a single whole unit
    if (parts.size() == 1 && parts.front().startsWith(QStringLiteral("1 ")))
        parts.front().remove(0, 2);
    return QStringLiteral("Auto-refresh every ") + parts.join(u' ');
}

QSize AutoRefreshIndicator::sizeHint() const
{
    const int side = std::max(10, QFontMetrics(font()).height());
    return QSize(side, side);
}

QSize AutoRefreshIndicator::minimumSizeHint() const
{
    return sizeHint();
}

void AutoRefreshIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = palette().color(QPalette::WindowText);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The inset leaves room for the outer half of the stroke: a side of 18 gives radius 7 and
    // stroke 2, reaching 8 of the 9 pixels from the centre.
    const double radius = side / 2.0 - std::max(1.0, side / 9.0);
    const double stroke = std::max(1.2, side / 9.0);

    // Two arcs of a circle, each ending in an arrowhead, turning clockwise
    QPen pen(ink, stroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const double head = std::max(2.5, side / 4.0);
    // The arcs run from 100 to 230 and from 280 to 410 degrees, which leaves two gaps of 50
    // degrees for the arrowheads to point into.
    for (int half = 0; half < 2; ++half) {
        const double startDeg = 100 + 180 * half; // Qt: counter-clockwise from 3 o'clock
        const double spanDeg = 130;
        p.drawArc(circle, int(startDeg * 16), int(spanDeg * 16));
        // The arrowhead at the arc's start, pointing clockwise along the circle
        const double a = startDeg * M_PI / 180.0;
        // Screen y grows downwards, hence the minus before the sine.
        const QPointF tip(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
        const QPointF along(std::sin(a), std::cos(a)); // clockwise tangent in screen coordinates
        const QPointF outward(std::cos(a), -std::sin(a));
        QPainterPath arrow;
        arrow.moveTo(tip + along * (head * 0.6));
        arrow.lineTo(tip - along * (head * 0.4) + outward * (head * 0.5));
        arrow.lineTo(tip - along * (head * 0.4) - outward * (head * 0.5));
        arrow.closeSubpath();
        p.fillPath(arrow, ink);
    }
    // The clock's hands
    pen.setWidthF(std::max(1.0, stroke * 0.85));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(centre, centre + QPointF(0, -radius * 0.55));
    p.drawLine(centre, centre + QPointF(radius * 0.4, 0));
}
