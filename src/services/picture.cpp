/*
 * Draws SVG resources and icons as widgets that fit the screen's scale. An SvgPicture paints from
 * a pixmap it keeps until its size or scale changes or reload() drops it, while rendered() draws
 * anew past that cache. Its constructor registers the resources first, so that the path can be
 * resolved by the time it paints.
 */
#include "picture.h"

#include <QApplication>
#include <QPainter>
#include <QSvgRenderer>

static void InitPicturesOnce()
{
    Q_INIT_RESOURCE(pictures);
}

void InitPictureResources()
{
    // The static's initialiser runs once however often the function is called, also when threads
    // call it together.
    static const bool done = [] {
        InitPicturesOnce();
        return true;
    }();
    Q_UNUSED(done);
}

SvgPicture::SvgPicture(const QString &resource, QWidget *parent)
    : QWidget(parent)
    , m_resource(resource)
{
    InitPictureResources();
}

void SvgPicture::reload()
{
    m_cache = QPixmap();
    update();
}

QPixmap SvgPicture::renderAt(const QSize &size, qreal ratio) const
{
    QSvgRenderer renderer(m_resource);
    QPixmap image((QSizeF(size) * ratio).toSize());
    image.fill(Qt::transparent);
    if (renderer.isValid() && !image.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF drawing = renderer.defaultSize();
        // A 100 x 50 drawing in a 60 x 60 image scales to 60 x 30 and is drawn from (0, 15).
        drawing.scale(QSizeF(image.size()), Qt::KeepAspectRatio);
        renderer.render(&painter,
            QRectF(QPointF((image.width() - drawing.width()) / 2, (image.height() - drawing.height()) / 2), drawing));
    }
    // Set only after painting, so that the painter above works in device pixels, the units of the
    // image's own size.
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage SvgPicture::rendered() const
{
    return renderAt(size(), devicePixelRatioF()).toImage();
}

void SvgPicture::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = (QSizeF(size()) * ratio).toSize();
    if (m_cache.isNull() || m_cache.size() != wanted || !qFuzzyCompare(m_cache.devicePixelRatio(), ratio))
        m_cache = renderAt(size(), ratio);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_cache);
}

IconPicture::IconPicture(const QIcon &icon, const QSize &iconSize, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
{ }

void IconPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_icon.paint(
        &painter, QRect(QPoint((width() - m_iconSize.width()) / 2, (height() - m_iconSize.height()) / 2), m_iconSize));
}

QFont PixelFont(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
