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
    // A painter that maps the chart by more than a shift and one scale gets the picture drawn afresh, and so does a
    // vector file (SVG): its labels, title and lines stay text and paths, not a picture of them.
    const QTransform toDevice = p.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool vector = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::SVG;
    const bool keepable
        = layerKept && !vector && toDevice.type() <= QTransform::TxScale && ratio > 0 && ratio == toDevice.m22();
    if (!keepable) {
        p.save();
        paintStaticLayer(view, p);
        p.restore();
        return;
    }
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
