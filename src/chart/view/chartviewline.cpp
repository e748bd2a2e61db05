// The price line on a raster device: its coverage is worked out column by column and laid onto the device in
// narrow strips. Filling the stroke's outline with Qt's rasterizer cost most of a repaint; this costs the pixels
// the line covers.

#include "chart/strokecoverage.h"
#include "chartview_p.h"

#include <QImage>
#include <climits>

using namespace ChartViewParts;

namespace {

// A premultiplied colour scaled by a coverage of 0 to 255, rounded as the raster engine rounds
quint32 scaledBy(quint32 colour, quint32 share)
{
    quint32 redBlue = (colour & 0xff00ff) * share;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 alphaGreen = ((colour >> 8) & 0xff00ff) * share;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

} // namespace

bool ChartView::Private::paintLineOnPixels(QPainter &p, const QRect &clip) const
{
    const std::optional<qreal> exact = PixelExactRatio(p);
    if (!exact || !p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform toDevice = p.deviceTransform();
    const QPolygonF onDevice = toDevice.map(curve);
    const QRect area = toDevice.mapRect(QRectF(clip)).toAlignedRect();
    if (area.isEmpty())
        return true;

    // The line's colour on each row of the device, as its vertical gradient gives it at the pixels' centres
    const double from = toDevice.map(QPointF(0, plot.top() + depth.y())).y();
    const double to = toDevice.map(QPointF(0, plot.bottom() + 1)).y();
    std::vector<quint32> colours(size_t(area.height()));
    for (int row = 0; row < area.height(); ++row) {
        const double t = to > from ? std::clamp((area.top() + row + 0.5 - from) / (to - from), 0.0, 1.0) : 0.0;
        colours[size_t(row)] = qPremultiply(MixColours(lineStart, lineEnd, t).rgba());
    }

    // Strips a few columns wide, each laid onto the device over the rows the line took in it. The painter keeps its
    // transform (which may hold the window's pixel ratio and this widget's place in the window): a strip is placed
    // where its device pixels map back to, at the device's pixel ratio, so that it lands on them one to one.
    constexpr int kStrip = 32;
    const QTransform toLogical = toDevice.inverted();
    QImage strip(kStrip, area.height(), QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(*exact);
    strip.fill(Qt::transparent);
    uchar *const bits = strip.bits();
    const qsizetype stride = strip.bytesPerLine();
    auto pixel = [&](int column, int row) { return reinterpret_cast<quint32 *>(bits + row * stride) + column; };
    int stripLeft = INT_MIN / 2, used = 0, top = INT_MAX, bottom = INT_MIN;
    auto layDown = [&] {
        if (top > bottom)
            return;
        const QRect target(stripLeft, top, used, bottom - top + 1); // in device pixels
        p.drawImage(toLogical.mapRect(QRectF(target)), strip, QRectF(0, top - area.top(), used, target.height()));
        for (int row = top - area.top(); row <= bottom - area.top(); ++row)
            std::fill_n(pixel(0, row), used, 0u);
        top = INT_MAX;
        bottom = INT_MIN;
    };

    const bool drawn = StrokeCoverageByColumn(onDevice.constData(), int(onDevice.size()), 2.0 * *exact, area,
        [&](int x, int rowTop, const std::uint8_t *shares, int rows) {
            if (x >= stripLeft + kStrip) {
                layDown();
                stripLeft = x;
            }
            used = x - stripLeft + 1;
            const int first = rowTop - area.top();
            for (int i = 0; i < rows; ++i)
                *pixel(x - stripLeft, first + i) = scaledBy(colours[size_t(first + i)], shares[i]);
            top = std::min(top, rowTop);
            bottom = std::max(bottom, rowTop + rows - 1);
        });
    layDown();
    return drawn;
}
