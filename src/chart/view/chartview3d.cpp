// The 3D view: the walls and floor behind the plot, and the line drawn as a shaded ribbon.

#include "chartview_p.h"

#include <array>

using namespace ChartViewParts;

void ChartView::Private::paintWalls(const ChartView &view, QPainter &p) const
{
    const QRect back = plot.translated(depth);
    // Back wall a shade lighter, floor a shade darker, left wall between them
    const QColor base = backgroundAt(view, plot.center().y());
    const bool dark = isDark(base);
    const QColor wall = dark ? MixColours(base, Qt::white, 0.07) : MixColours(base, Qt::black, 0.03);
    const QColor side = dark ? MixColours(base, Qt::white, 0.04) : MixColours(base, Qt::black, 0.07);
    const QColor floor = dark ? MixColours(base, Qt::black, 0.35) : MixColours(base, Qt::black, 0.12);
    const QColor edge = dark ? MixColours(base, Qt::white, 0.18) : MixColours(base, Qt::black, 0.22);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(edge, 1));
    p.setBrush(wall);
    p.drawRect(QRectF(back).adjusted(0.5, 0.5, 0.5, 0.5));
    const QPointF bl(plot.left() + 0.5, plot.bottom() + 0.5), tl(plot.left() + 0.5, plot.top() + 0.5);
    const QPointF br(plot.right() + 0.5, plot.bottom() + 0.5);
    const QPointF dp(depth);
    const std::array<QPointF, 4> sideWall { tl, tl + dp, bl + dp, bl };
    const std::array<QPointF, 4> floorFace { bl, br, br + dp, bl + dp };
    p.setBrush(side);
    p.drawPolygon(sideWall.data(), 4);
    p.setBrush(floor);
    p.drawPolygon(floorFace.data(), 4);
}

void ChartView::Private::paintRibbon(QPainter &p, const QLinearGradient &gradient)
{
    // Each face is shaded by its slope (light from above: flat faces brightest, the underside darkest).
    // Runs of faces of one shade are filled as one strip, left to right: with the depth going to the
    // right, a face can only be covered by faces drawn after it.
    // The shaded brushes are made once per layout and line colours (both empty them).
    if (ribbonBrushes.empty()) {
        ribbonBrushes.assign(2 * kShadeLevels, QBrush());
        for (int g = 0; g < 2 * kShadeLevels; ++g) {
            const double angle = ((g % kShadeLevels) + 0.5) / kShadeLevels * M_PI - M_PI / 2;
            double shade = 0.5 + 0.45 * std::cos(angle) + (angle > 0 ? 0.05 : 0.0);
            if (g >= kShadeLevels)
                shade *= 0.6;
            QLinearGradient faded = gradient;
            QGradientStops stops = gradient.stops();
            for (auto &stop : stops)
                stop.second = scaled(stop.second, shade);
            faded.setStops(stops);
            ribbonBrushes[size_t(g)] = QBrush(faded);
        }
    }
    const std::vector<QBrush> &brushes = ribbonBrushes;
    const QPointF dp(depth);
    const double depthSlope = std::atan2(-double(depth.y()), double(depth.x()));
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, false); // no seams between strips; the edges are stroked later
    int stripStart = 0;
    int stripGroup = -1;
    auto drawStrip = [&](int endIndex) {
        if (stripGroup < 0 || endIndex <= stripStart)
            return;
        strip.resize(0);
        for (int j = stripStart; j <= endIndex; ++j)
            strip.append(curve[j]);
        for (int j = endIndex; j >= stripStart; --j)
            strip.append(curve[j] + dp);
        p.setBrush(brushes[size_t(stripGroup)]);
        p.drawPolygon(strip, Qt::WindingFill);
    };
    const int n = int(curve.size());
    for (int j = 0; j + 1 < n; ++j) {
        const QPointF v = curve[j + 1] - curve[j];
        const double angle = std::atan2(-v.y(), std::max(v.x(), 0.0)); // -pi/2 .. pi/2, up is positive
        const bool underside = angle > depthSlope;
        const int level = std::clamp(int((angle + M_PI / 2) / M_PI * kShadeLevels), 0, kShadeLevels - 1);
        const int group = (underside ? kShadeLevels : 0) + level;
        if (group != stripGroup) {
            drawStrip(j);
            stripStart = j;
            stripGroup = group;
        }
    }
    drawStrip(n - 1);
    p.setRenderHint(QPainter::Antialiasing, true);
}
