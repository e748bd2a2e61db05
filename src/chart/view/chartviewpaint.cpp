#include "chart/plotrules.h"
#include "chartoverlay.h"
#include "chartview_p.h"

#include <array>

using namespace ChartViewParts;

namespace {

QPainterPath polylinePath(const QPointF *points, int n)
{
    QPainterPath path(points[0]);
    for (int i = 1; i < n; ++i)
        path.lineTo(points[i]);
    return path;
}

} // namespace

void ChartView::Private::makeLineOutlines()
{
    // The line's outlines for painters the chart does not draw onto pixels itself (an SVG file, a rotated painter):
    // kept as the stroker makes them, so that a vector file holds the round joins as curves. Qt's stroker slows down
    // sharply on long, dense polylines (a 2 px line through 3,000 zigzag points takes about 100 ms in one piece);
    // short runs keep it linear, and round caps join them seamlessly.
    constexpr int kRun = 16;
    const int n = int(curve.size());
    lineRuns.clear();
    const QPainterPathStroker line(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int s = 0; s + 1 < n; s += kRun)
        lineRuns.push_back(line.createStroke(polylinePath(curve.constData() + s, std::min(kRun + 1, n - s))));
}

QColor ChartView::Private::backgroundAt(const ChartView &view, double y) const
{
    if (!gradientVisible)
        return view.palette().color(QPalette::Base);
    const double t = view.height() > 1 ? std::clamp(y / (view.height() - 1), 0.0, 1.0) : 0.0;
    if (!gradientMiddle.isValid())
        return MixColours(gradientStart, gradientEnd, t);
    return t < 0.5 ? MixColours(gradientStart, gradientMiddle, t * 2)
                   : MixColours(gradientMiddle, gradientEnd, t * 2 - 1);
}

QLinearGradient ChartView::Private::lineGradient(const QColor &topColor, const QColor &bottomColor) const
{
    QLinearGradient gradient(0, plot.top() + depth.y(), 0, plot.bottom() + 1);
    gradient.setColorAt(0, topColor);
    gradient.setColorAt(1, bottomColor);
    return gradient;
}
void ChartView::Private::paintBackdrop(const ChartView &view, QPainter &p) const
{
    const QRect all = view.rect();
    if (gradientVisible) {
        QLinearGradient gradient(0, 0, 0, all.height());
        gradient.setColorAt(0, gradientStart);
        if (gradientMiddle.isValid())
            gradient.setColorAt(0.5, gradientMiddle);
        gradient.setColorAt(1, gradientEnd);
        p.fillRect(all, gradient);
    } else {
        p.fillRect(all, view.palette().color(QPalette::Window));
    }
    if (plot.width() < 2 || plot.height() < 2)
        return;

    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor plain = view.palette().color(QPalette::Base);
    if (depth.isNull()) {
        if (!gradientVisible)
            p.fillRect(plot, plain);
    } else {
        paintWalls(view, p);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    QColor gridColor = labelColor;
    gridColor.setAlphaF(0.16f);
    QColor axisColor = labelColor;
    axisColor.setAlphaF(0.55f);
    if (labelsVisible && !tickValues.empty()) {
        p.setFont(labelFont);
        const QFontMetrics fm(labelFont);
        for (size_t k = 0; k < tickValues.size(); ++k) {
            const int y = toPixel(pixelY(tickValues[k]));
            if (y < plot.top() || y > plot.bottom())
                continue;
            PaintValueGridLine(p, plot, depth, y, gridColor);
            p.setPen(axisColor);
            p.drawLine(plot.left() - kTickLength, y, plot.left() - 1, y);
            p.setPen(labelColor);
            const QRect band(kLeftMargin, y - fm.height() / 2, usedBand, fm.height());
            p.drawText(band, Qt::AlignRight | Qt::AlignVCenter, tickTexts[k]);
        }
    }
    p.setPen(axisColor);
    PaintUprightLine(p, plot.left(), plot.top(), plot.bottom());
    if (timeTicksMaker) {
        PaintTimeAxis(p, plot, timeTicks, overlayLook);
        PaintTimeAxisCaption(p, plot, timeAxisCaption, overlayLook);
    }

    if (!titleBox.isNull())
        paintTitle(view, p);
}

void ChartView::Private::paintTitle(const ChartView &view, QPainter &p) const
{
    const bool dark = isDark(backgroundAt(view, titleBox.center().y()));
    // The kept picture lands on the device's pixels one to one, or the title is drawn afresh
    const QRect area = titleBox.toAlignedRect().adjusted(-1, -1, 1, 1);
    const std::optional<qreal> exact = PixelExactRatio(p);
    const QRectF onDevice = p.deviceTransform().mapRect(QRectF(area));
    if (!exact || onDevice.toRect() != onDevice) {
        drawTitle(view, p, dark);
        return;
    }
    const qreal ratio = *exact;
    if (titlePicture.isNull() || titlePictureDark != dark || titlePicture.devicePixelRatio() != ratio) {
        titlePicture = QImage(onDevice.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        titlePicture.setDevicePixelRatio(ratio);
        titlePicture.fill(Qt::transparent);
        QPainter tp(&titlePicture);
        tp.translate(-area.topLeft());
        drawTitle(view, tp, dark);
        titlePictureDark = dark;
    }
    p.drawImage(area.topLeft(), titlePicture);
}

void ChartView::Private::drawTitle(const ChartView &view, QPainter &p, bool dark) const
{
    // An opaque rounded box; bold glyphs with a white outline
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor boxFill = dark ? QColor(72, 72, 72) : QColor(236, 236, 236);
    const QColor boxEdge = dark ? QColor(110, 110, 110) : QColor(170, 170, 170);
    p.setPen(QPen(boxEdge, 1));
    p.setBrush(boxFill);
    p.drawRoundedRect(titleBox, 5, 5);
    makeTitleGlyphs(view);
    p.fillPath(titleOutline, QColor(Qt::white));
    p.fillPath(titlePath, QColor(Qt::black));
}

void ChartView::Private::paintSeries(const ChartView &view, QPainter &p)
{
    if (curve.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    QRect clip = plot.adjusted(0, 0, 1, 1);
    if (!depth.isNull())
        clip = clip.united(clip.translated(depth));
    p.setClipRect(clip);

    if (view.m_kind == SeriesKind::Area) {
        const double base
            = std::min(double(plot.bottom()) + 1.0, std::max(pixelY(std::max(0.0, axisY0)), double(plot.top())) + 0.5);
        const int n = int(curve.size());
        curve.append(QPointF(curve[n - 1].x(), base));
        curve.append(QPointF(curve[0].x(), base));
        p.setPen(Qt::NoPen);
        p.setBrush(areaColor);
        p.drawPolygon(curve);
        curve.resize(n);
        p.setPen(QPen(areaColor.darker(125), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(curve);
        p.setClipping(false);
        return;
    }

    const QLinearGradient gradient = lineGradient(lineStart, lineEnd);
    p.setPen(Qt::NoPen);
    if (!depth.isNull()) {
        paintRibbon(p, gradient);
        p.translate(depth);
        // 1 px: Qt draws it with its fast thin-line stroker
        p.setPen(QPen(QBrush(lineGradient(scaled(lineStart, 0.6), scaled(lineEnd, 0.6))), 1.0));
        p.drawPolyline(curve);
        p.setPen(Qt::NoPen);
        p.translate(-depth);
    }
    if (!paintLineOnPixels(p, clip)) {
        if (lineRuns.empty())
            makeLineOutlines();
        p.setBrush(gradient);
        for (const QPainterPath &run : lineRuns)
            p.drawPath(run);
        p.setBrush(Qt::NoBrush);
        if (curve.size() == 1) {
            p.setPen(QPen(QBrush(gradient), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPoint(curve[0]);
            p.setPen(Qt::NoPen);
        }
    }

    // Markers whenever they are on, sized to the points' spacing. Where points are denser than pixel
    // columns, the drawn line's points stand for them: more markers would land on the same pixels.
    if (view.m_pointsVisible)
        paintMarkers(p, gradient);
    p.setClipping(false);
}

void ChartView::Private::paintMarkers(QPainter &p, const QLinearGradient &gradient) const
{
    const int n = int(px.size());
    if (n == 0)
        return;
    const double spacing = n > 1 ? double(px[size_t(n - 1)] - px[0]) / (n - 1) : double(plot.width());
    const int size = MarkerSize(spacing);
    const QBrush face(gradient);
    const QBrush edge(lineGradient(scaled(lineStart, 0.55), scaled(lineEnd, 0.55)));
    // All squares in one call per brush: the painter sets a gradient brush up once, not once per square.
    std::vector<QRect> edges, faces;
    const size_t count = detailed ? size_t(n) : size_t(curve.size());
    edges.reserve(count);
    if (size >= 4)
        faces.reserve(count);
    auto mark = [&](int x, int y) {
        const QRect square(x - (size - 1) / 2, y - (size - 1) / 2, size, size);
        edges.push_back(square);
        // Squares of 4 px or more show the line's colour inside a darker edge; smaller ones are all edge.
        if (size >= 4)
            faces.push_back(square.adjusted(1, 1, -1, -1));
    };
    if (detailed) {
        for (int i = 0; i < n; ++i)
            mark(px[size_t(i)], py[size_t(i)]);
    } else {
        for (const QPointF &point : curve)
            mark(int(point.x()), int(point.y()));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawRects(edges.data(), int(edges.size()));
    if (!faces.empty()) {
        p.setBrush(face);
        p.drawRects(faces.data(), int(faces.size()));
    }
    p.setBrush(Qt::NoBrush);
}
