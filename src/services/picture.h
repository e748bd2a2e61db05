#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

/// A picture drawn from one of our SVG drawings, stretched to the widget's size with its proportions
/// kept and centred. It is rendered for the screen's scale and rendered again when that changes, so it
/// stays sharp at any scale. Mouse presses go on to the parent, as a picture's do.
class SvgPicture final : public QWidget
{
public:
    /// resource: a Qt resource path, e.g. ":/pictures/logo.svg".
    explicit SvgPicture(const QString &resource, QWidget *parent = nullptr);

    /// Drops the rendered picture; the next paint renders it afresh.
    void reload();
    /// The picture as it is shown now, for tests.
    QImage rendered() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap renderAt(const QSize &size, qreal ratio) const;

    QString m_resource;
    QPixmap m_cache;
};

/// An icon drawn at a fixed size in the middle of the widget, rendered afresh at every paint for the
/// screen's scale. Mouse presses go on to the parent.
class IconPicture final : public QWidget
{
public:
    IconPicture(const QIcon &icon, const QSize &iconSize, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_iconSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QSize m_iconSize;
};

/// Makes the pictures (":/pictures/...") available; safe to call more than once.
void InitPictureResources();

/// The application's font at a pixel size, as the design gives its fonts.
QFont PixelFont(int pixelSize, bool bold = false);
