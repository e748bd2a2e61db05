/*
 * Draws a small square icon, an open circular arrow round two clock hands, which setAutoRefresh
 * shows or hides together with its tooltip. The widget starts hidden, and its fixed size follows
 * the height of its font. Painting derives its measures from the shorter side, so the drawing
 * scales with the widget.
 */
#include "autorefreshindicator.h"

#include "chart/refreshstate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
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
    setToolTip(on ? AutoRefreshToolTip(intervalSeconds) : QString());
    setVisible(on);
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
    // At a side of 20 the radius is 10 - 2 = 8 and the stroke 2.2, so the circle's outer edge, at
    // 9.1, stays inside the widget.
    const double radius = side / 2.0 - std::max(1.0, side / 10.0);
    const double stroke = std::max(1.2, side / 9.0);

    // One turning arrow, open at the upper right, its head at the top pointing clockwise
    QPen pen(ink, stroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const double tipDeg = 75; // Qt's angles: counter-clockwise from 3 o'clock
    // drawArc counts in sixteenths of a degree. From 75 degrees it sweeps 295 counter-clockwise to
    // 370, that is 10, which leaves the gap between 10 and 75.
    p.drawArc(circle, int(tipDeg * 16), int(295 * 16));
    const double a = tipDeg * M_PI / 180.0;
    const QPointF onCircle(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
    const QPointF along(std::sin(a), std::cos(a)); // clockwise tangent in screen coordinates
    const QPointF outward(std::cos(a), -std::sin(a));
    const double head = std::max(3.0, side * 0.36);
    QPainterPath arrow;
    // The base lies a quarter of the head behind the arc's end, so the head covers the flat cap.
    arrow.moveTo(onCircle + along * (head * 0.75));
    arrow.lineTo(onCircle - along * (head * 0.25) + outward * (head * 0.55));
    arrow.lineTo(onCircle - along * (head * 0.25) - outward * (head * 0.55));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(arrow, ink);
    // The clock's hands
    pen.setWidthF(std::max(1.0, stroke * 0.8));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF hands[] = { centre + QPointF(0, -radius * 0.5), centre, centre + QPointF(radius * 0.42, 0) };
    p.drawPolyline(hands, 3);
}
