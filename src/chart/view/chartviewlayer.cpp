// The static layer: the picture that stays still while the pointer moves, kept as a pixmap in device pixels.

#include "chartview_p.h"

#include <QPaintEngine>

using namespace ChartViewParts;

void ChartView::setLayerKept(bool on)
{
    d->layerKept = on;
    d->layer = QPixmap();
    lookChanged();
}

void ChartView::Private::paintStaticLayer(const ChartView &view, QPainter &p)
{
    paintBackdrop(view, p);
    // Candles or volume bars stand in for the line or the area; study lines and their legend go over either.
    if (!paintStudies(view, p))
        paintSeries(view, p);
    paintStudyLines(p);
}

void ChartView::Private::drawStaticLayer(const ChartView &view, QPainter &p)
{
    // The layer is kept at the pixel ratio it is shown at, so that it lands on the device's pixels one to one: the
    // screen's on a paint of the window, the target's when the chart is rendered into a picture of another ratio.
    // Any other painter, a vector file's included, gets the picture drawn afresh.
    const std::optional<qreal> exact = PixelExactRatio(p);
    // The first paint goes straight to the window: a window's first frame has no pointer to follow, and making and
    // copying a layer would only make it later. The next paint keeps one.
    const bool first = !painted;
    painted = true;
    if (!layerKept || !exact || first) {
        p.save();
        paintStaticLayer(view, p);
        p.restore();
        return;
    }
    const qreal ratio = *exact;
    const QSize pixels = view.size() * ratio;
    if (!layerValid || layer.size() != pixels || layer.devicePixelRatio() != ratio) {
        if (layer.size() != pixels)
            layer = QPixmap(pixels);
        layer.setDevicePixelRatio(ratio);
        QPainter lp(&layer);
        paintStaticLayer(view, lp);
        layerValid = true;
    }
    p.drawPixmap(0, 0, layer);
}
