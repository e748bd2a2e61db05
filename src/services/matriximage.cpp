/*
 * Keeps a picture in image pixels while its callers speak in device-independent ones. A reset
 * comes first, as it sets the scale, the font and the image that later drawing relies on. Each
 * drawn cell is converted to image pixels, clipped, written straight into the image's rows and
 * added to a dirty area, which the taker collects and empties in one step.
 */
#include "matriximage.h"

#include <QPainter>

#include <cmath>
#include <cstring>

void MatrixImage::reset(const QSize &size, qreal ratio, const QFont &font)
{
    m_ratio = ratio > 0 ? ratio : 1;
    m_image = QImage((QSizeF(size) * m_ratio).toSize(), QImage::Format_RGB32);
    m_image.setDevicePixelRatio(m_ratio);
    m_image.fill(Qt::black);
    m_font = font;
    // Sprites are painted in image pixels, so the font is scaled here: 11 pixels at scale 2 become
    // 22. A font sized in points reports -1 and gets the 11.
    m_font.setPixelSize(
        std::max(1, int(std::lround(font.pixelSize() > 0 ? font.pixelSize() * m_ratio : 11 * m_ratio))));
    // The cached sprites were drawn for the old scale and font.
    m_glyphs.clear();
    m_dirty = QRect(QPoint(0, 0), size);
}

QRect MatrixImage::takeDirty()
{
    return std::exchange(m_dirty, QRect());
}

QRect MatrixImage::deviceCell(int x, int y) const
{
    // Rounded per edge, so that cells tile without gaps at fractional scales too.
    const int left = int(std::lround(x * m_ratio));
    const int top = int(std::lround(y * m_ratio));
    const int right = int(std::lround((x + MatrixRain::charWidth) * m_ratio));
    const int bottom = int(std::lround((y + MatrixRain::charHeight) * m_ratio));
    // QRect's corners are inclusive, hence the - 1. At scale 1.3 the cell at x = 0 covers pixels 0
    // to 9 and the one at x = 8 covers 10 to 20, so widths differ by one.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & m_image.rect();
}

void MatrixImage::fillCell(int x, int y)
{
    const QRect cell = deviceCell(x, y);
    if (cell.isEmpty())
        return;
    for (int row = cell.top(); row <= cell.bottom(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(row));
        std::fill(line + cell.left(), line + cell.right() + 1, QRgb(0xff000000));
    }
    // Kept in device-independent pixels and not clipped, so it may reach past the image.
    m_dirty |= QRect(x, y, MatrixRain::charWidth, MatrixRain::charHeight);
}

void MatrixImage::drawChar(int x, int y, char16_t c, MatrixColor color)
{
    const QRect cell = deviceCell(x, y);
    if (cell.isEmpty())
        return;
    const QImage &sprite = glyph(c, color);
    // The cell's offset inside the sprite when the cell is clipped at the image's top or left edge.
    const int sx = cell.left() - int(std::lround(x * m_ratio));
    const int sy = cell.top() - int(std::lround(y * m_ratio));
    const int width = std::min(cell.width(), sprite.width() - sx);
    for (int row = 0; row < cell.height() && sy + row < sprite.height(); ++row) {
        std::memcpy(reinterpret_cast<QRgb *>(m_image.scanLine(cell.top() + row)) + cell.left(),
            reinterpret_cast<const QRgb *>(sprite.constScanLine(sy + row)) + sx, size_t(width) * sizeof(QRgb));
    }
    m_dirty |= QRect(x, y, MatrixRain::charWidth, MatrixRain::charHeight);
}

const QImage &MatrixImage::glyph(char16_t c, MatrixColor color)
{
    // The character sits above bit 32 and the colour takes the low 24 bits, so no two pairs share
    // a key.
    const quint64 key = (quint64(c) << 32) | (quint64(color.red & 0xff) << 16) | (quint64(color.green & 0xff) << 8)
        | quint64(color.blue & 0xff);
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end())
        return *it;
    // Large enough for the widest rounded cell.
    const QSize size(
        int(std::ceil(MatrixRain::charWidth * m_ratio)) + 1, int(std::ceil(MatrixRain::charHeight * m_ratio)) + 1);
    QImage sprite(size, QImage::Format_RGB32);
    sprite.fill(Qt::black);
    {
        QPainter painter(&sprite);
        painter.setFont(m_font);
        painter.setPen(QColor(color.red, color.green, color.blue));
        painter.drawText(QRectF(0, 0, MatrixRain::charWidth * m_ratio, MatrixRain::charHeight * m_ratio),
            Qt::AlignCenter, QString(QChar(c)));
    }
    // The reference points into the hash: use it before the next glyph is inserted or the cache is
    // cleared.
    return *m_glyphs.insert(key, sprite);
}
