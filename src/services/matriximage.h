#pragma once

#include "matrixrain.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>

/// The retained picture of the falling characters: a black image of the drawing area at the screen's
/// scale, into which ticks draw. Characters are copied from small pre-drawn cells (one per character and
/// colour), so a tick costs a few row copies per drop instead of text layout. Cells beyond the image
/// are clipped.
class MatrixImage final : public MatrixRain::Canvas
{
public:
    /// A black image of size (in device-independent pixels) for the given scale; characters in font.
    void reset(const QSize &size, qreal ratio, const QFont &font);

    const QImage &image() const { return m_image; }
    qreal ratio() const { return m_ratio; }
    /// The area (device-independent pixels) drawn since the last call; then cleared.
    QRect takeDirty();

    void fillCell(int x, int y) override;
    void drawChar(int x, int y, char16_t c, MatrixColor color) override;

private:
    /// The cell's rectangle in image pixels, clipped to the image.
    QRect deviceCell(int x, int y) const;
    const QImage &glyph(char16_t c, MatrixColor color);

    QImage m_image;
    qreal m_ratio = 1;
    QFont m_font;
    QHash<quint64, QImage> m_glyphs;
    QRect m_dirty;
};
