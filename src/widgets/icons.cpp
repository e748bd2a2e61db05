#include "icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>
#include <optional>

static void InitIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Keeps the drawing's proportions, centred.
QRectF Fitted(QSize drawing, const QSize &target)
{
    if (drawing.isEmpty())
        return QRectF(QPointF(0, 0), target);
    drawing.scale(target, Qt::KeepAspectRatio);
    return QRectF(
        QPointF((target.width() - drawing.width()) / 2.0, (target.height() - drawing.height()) / 2.0), drawing);
}

// A renderer of the drawing with "currentColor" in color. Any thread.
std::unique_ptr<QSvgRenderer> ColoredRenderer(QByteArray svg, const QColor &color)
{
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return std::make_unique<QSvgRenderer>(svg);
}

// The renderer's drawing at size; transparent where it draws nothing. Any thread.
QImage DrawSvg(QSvgRenderer &renderer, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, Fitted(renderer.defaultSize(), size));
    }
    return image;
}

// The drawing's text from a resource or file path, or nullopt.
std::optional<QByteArray> ReadDrawing(const QString &path)
{
    InitIconResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Renders one of our SVG drawings at the exact size asked for, so it stays sharp at any scale. The
// drawings paint their outlines in "currentColor", which takes the palette's text colour at the time of
// drawing: a switch between the dark and light looks recolours every icon already in a menu.
class PaletteSvgIconEngine final : public QIconEngine
{
public:
    explicit PaletteSvgIconEngine(QByteArray svg)
        : m_svg(std::move(svg))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        const QColor color = colorFor(mode);
        const QString key = cacheKey(size, color);
        if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
            return *cached;

        QPixmap image = QPixmap::fromImage(DrawSvg(*ColoredRenderer(m_svg, color), size));
        if (mode == QIcon::Disabled)
            image = dimmed(image);
        // Palette changes make new keys; a handful of sizes and two looks stay well below this.
        if (m_cache.size() > 64)
            m_cache.clear();
        m_cache.insert(key, image);
        return image;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // A picture of the drawing made ahead (DrawSvgImages), kept as this size's picture in the current palette.
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State) override
    {
        if (!pixmap.isNull())
            m_cache.insert(cacheKey(pixmap.size(), colorFor(mode)), pixmap);
    }
    QIconEngine *clone() const override { return new PaletteSvgIconEngine(m_svg); }
    QString key() const override { return QStringLiteral("PaletteSvgIconEngine"); }

private:
    static QString cacheKey(const QSize &size, const QColor &color)
    {
        return QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(color.rgba());
    }

    static QColor colorFor(QIcon::Mode mode)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    // The accent colours fade too, as the style does with any other disabled icon.
    static QPixmap dimmed(const QPixmap &image)
    {
        QPixmap faded(image.size());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.45);
        painter.drawPixmap(0, 0, image);
        return faded;
    }

    QByteArray m_svg;
    QHash<QString, QPixmap> m_cache;
};

struct IconEntry
{
    const char *name;
    QStringList themeNames; // tried in order
};

const QList<IconEntry> &IconTable()
{
    static const QList<IconEntry> table = {
        { "exit", { QStringLiteral("application-exit") } },
        { "brightness", { QStringLiteral("display-brightness"), QStringLiteral("weather-clear") } },
        { "pencil", { QStringLiteral("document-edit"), QStringLiteral("accessories-text-editor") } },
        { "help", { QStringLiteral("help-browser"), QStringLiteral("help-contents") } },
        { "flag", { QStringLiteral("flag"), QStringLiteral("preferences-desktop-locale") } },
        { "feedback", { QStringLiteral("mail-send"), QStringLiteral("mail-message-new") } },
        { "about", { QStringLiteral("help-about") } },
        { "arrow_refresh", { QStringLiteral("view-refresh") } },
        { "text_exports", { QStringLiteral("document-export"), QStringLiteral("document-save-as") } },
        { "search", { QStringLiteral("edit-find"), QStringLiteral("system-search") } },
        { "tick_button", { QStringLiteral("dialog-ok-apply"), QStringLiteral("dialog-ok") } },
        { "copy", { QStringLiteral("edit-copy") } },
        { "close", { QStringLiteral("window-close") } },
        // The program's own icon is always ours, so window, tray and desktop entry agree.
        { "app", {} },
    };
    return table;
}

// The theme icon of the first of the entry's theme names that the theme holds, else a null icon. Without an icon theme
// of the desktop's, Qt names "hicolor", the fallback that every theme inherits: it holds programs' own icons, not
// action icons, and reading its long index costs a start several milliseconds, so our drawings are used at once.
QIcon ThemeIconOf(const IconEntry &entry)
{
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return {};
    for (const QString &themeName : entry.themeNames)
        if (QIcon::hasThemeIcon(themeName))
            return QIcon::fromTheme(themeName);
    return {};
}

// Chooses between the desktop's theme icon and our drawing when the icon is first drawn or asked about, not when it
// is made: looking through the icon theme reads folders and loads the image plugins, and a menu's icons are not
// drawn before the menu opens, so the window shows sooner.
class ChosenIconEngine final : public QIconEngine
{
public:
    explicit ChosenIconEngine(const IconEntry &entry)
        : m_entry(entry)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        chosen().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return chosen().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return chosen().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return chosen().availableSizes(mode, state);
    }
    QString iconName() override { return chosen().name(); }
    // Widgets ask whether an icon is null when it is set (a menu's actions, a button): answered from our drawing
    // among the resources, which the choice falls back to, without looking through the icon theme.
    bool isNull() override { return m_chosen ? m_chosen->isNull() : !QFile::exists(drawingPath()); }
    QIconEngine *clone() const override { return new ChosenIconEngine(m_entry); }
    QString key() const override { return QStringLiteral("ChosenIconEngine"); }
    void virtual_hook(int id, void *data) override
    {
        if (id != QIconEngine::ScaledPixmapHook)
            return QIconEngine::virtual_hook(id, data);
        // A pixmap for a high-density screen: the size comes in device pixels.
        auto *arg = static_cast<QIconEngine::ScaledPixmapArgument *>(data);
        arg->pixmap = chosen().pixmap(arg->size / arg->scale, arg->scale, arg->mode, arg->state);
    }

private:
    const QIcon &chosen()
    {
        if (!m_chosen) {
            const QIcon themed = ThemeIconOf(m_entry);
            m_chosen = themed.isNull() ? SvgIcon(drawingPath()) : themed;
        }
        return *m_chosen;
    }

    QString drawingPath() const { return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(m_entry.name)); }

    const IconEntry &m_entry;
    std::optional<QIcon> m_chosen;
};

} // namespace

QIcon ProgramIcon(const QString &name)
{
    InitIconResources();
    const auto &table = IconTable();
    const auto entry
        = std::find_if(table.cbegin(), table.cend(), [&](const IconEntry &e) { return name == QLatin1String(e.name); });
    if (entry == table.cend())
        return {};

    if (entry->themeNames.isEmpty())
        return SvgIcon(QStringLiteral(":/icons/%1.svg").arg(name));
    return QIcon(new ChosenIconEngine(*entry));
}

QList<QImage> DrawSvgImages(const QString &path, const QList<int> &sides, const QColor &color)
{
    const std::optional<QByteArray> svg = ReadDrawing(path);
    if (!svg)
        return {};
    // Read once, drawn at each size.
    const std::unique_ptr<QSvgRenderer> renderer = ColoredRenderer(*svg, color);
    QList<QImage> images;
    for (const int side : sides)
        images.append(DrawSvg(*renderer, QSize(side, side)));
    return images;
}

QIcon SvgIcon(const QString &path)
{
    const std::optional<QByteArray> svg = ReadDrawing(path);
    return svg ? QIcon(new PaletteSvgIconEngine(*svg)) : QIcon();
}
