#include "watchlistdelegate.h"

#include "watchlistmodel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

constexpr int column(WatchlistColumn c)
{
    return int(c);
}

int markerWidth(const QFontMetrics &fm)
{
    return std::max(6, fm.height() / 2);
}

int markerGap(const QFontMetrics &fm)
{
    return std::max(3, fm.height() / 4);
}

QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

WatchlistDelegate::WatchlistDelegate(const WatchlistModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{ }

void WatchlistDelegate::setStale(bool stale)
{
    m_stale = stale;
}

int WatchlistDelegate::padding(const QFontMetrics &metrics)
{
    return std::max(4, metrics.height() / 2);
}

int WatchlistDelegate::coinTextOffset(const QFontMetrics &metrics)
{
    return padding(metrics) + markerWidth(metrics) + markerGap(metrics);
}

int WatchlistDelegate::rowHeight(const QFont &font)
{
    const QFontMetrics fm(font);
    return fm.height() + std::max(8, fm.height() * 3 / 4);
}

int WatchlistDelegate::sparklineWidth(const QFont &font)
{
    const QFontMetrics fm(font);
    return fm.height() * 5 + 2 * padding(fm);
}

int WatchlistDelegate::coinMinimumWidth(const QFont &font)
{
    const QFontMetrics fm(font);
    return 2 * padding(fm) + markerWidth(fm) + markerGap(fm) + fm.averageCharWidth() * 11;
}

int WatchlistDelegate::contentWidth(const QModelIndex &index, const QFont &font) const
{
    const QFontMetrics fm(font);
    const int pad = padding(fm);
    const WatchlistModel::Shown &s = m_model.shownAt(index.row());
    switch (WatchlistColumn(index.column())) {
    case WatchlistColumn::Coin: {
        // The charted coin's name is bold: its width counts for every row, so that marking a coin moves nothing.
        const int name = QFontMetrics(boldFont(font)).horizontalAdvance(s.name);
        const int symbol = s.symbol.isEmpty() ? 0 : fm.horizontalAdvance(u' ' + s.symbol);
        return 2 * pad + markerWidth(fm) + markerGap(fm) + name + symbol;
    }
    case WatchlistColumn::Sparkline:
        return sparklineWidth(font);
    default:
        // A favourite not found says so across its row; its words take no column's width.
        if (!s.found)
            return 0;
        return 2 * pad + fm.horizontalAdvance(s.texts[size_t(index.column())]);
    }
}

QSize WatchlistDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(contentWidth(index, option.font), rowHeight(option.font));
}

const WatchlistColours &WatchlistDelegate::colours(const QPalette &palette) const
{
    const QRgb base = palette.color(QPalette::Base).rgba(), alternate = palette.color(QPalette::AlternateBase).rgba(),
               text = palette.color(QPalette::Text).rgba();
    if (m_look.colours.text.isValid() && m_look.base == base && m_look.alternate == alternate && m_look.text == text
        && m_look.stale == m_stale)
        return m_look.colours;
    m_look = { base, alternate, text, m_stale, WatchlistColours::of(palette, m_stale) };
    return m_look.colours;
}

namespace {

// Laid out when first drawn, for the painter's scale (a layout made for another scale would be made again).
QStaticText staticText(const QString &text)
{
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    return st;
}

// The room a text's picture keeps around it for glyphs that reach beyond their advance.
constexpr int PictureMargin = 2;

} // namespace

/// Draws a laid-out text in the painter's font and the colour, in the rectangle's height from x: from its picture where
/// the painter lands on the device's pixels one to one (the window, a picture of the panel), made anew for another
/// colour or scale; as text anywhere else.
void WatchlistDelegate::drawAt(QPainter *painter, qreal x, const QRect &rect, const QStaticText &text,
    TextPicture &picture, const QColor &colour, const QFontMetrics &fm)
{
    const QPointF at(x, rect.top() + (rect.height() - fm.height()) / 2);
    const QTransform device = painter->deviceTransform();
    const qreal ratio = device.m11();
    const QPointF corner = at - QPointF(PictureMargin, PictureMargin);
    const QPointF onDevice = device.map(corner);
    const bool exact = painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster
        && device.type() <= QTransform::TxScale && ratio > 0 && ratio == device.m22()
        && onDevice == QPointF(onDevice.toPoint());
    if (!exact) {
        painter->setPen(colour);
        painter->drawStaticText(at, text);
        return;
    }
    if (!picture.made || picture.colour != colour.rgba() || picture.ratio != ratio) {
        const QSize size = text.size().toSize() + QSize(2 * PictureMargin + 1, 2 * PictureMargin + 1);
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(painter->font());
        p.setPen(colour);
        p.drawStaticText(QPointF(PictureMargin, PictureMargin), text);
        p.end();
        // Only the rows that hold ink: a blend costs by the pixel, and a line of figures is mostly the space above
        // and below them.
        const auto inked = [&image](int y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            return std::any_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; });
        };
        int top = 0, bottom = image.height() - 1;
        while (top <= bottom && !inked(top))
            ++top;
        while (bottom >= top && !inked(bottom))
            --bottom;
        picture.offset = top;
        picture.image = top <= bottom ? image.copy(0, top, image.width(), bottom - top + 1) : QImage();
        picture.image.setDevicePixelRatio(ratio);
        picture.colour = colour.rgba();
        picture.ratio = ratio;
        picture.made = true;
    }
    if (!picture.image.isNull())
        painter->drawImage(corner + QPointF(0, picture.offset / ratio), picture.image);
}

WatchlistDelegate::RowTexts &WatchlistDelegate::textsOf(int row, const QFont &font) const
{
    if (m_textsGeneration != m_model.generation() || m_textsFont != font
        || m_texts.size() != size_t(m_model.lineCount())) {
        m_texts.assign(size_t(m_model.lineCount()), RowTexts());
        m_textsGeneration = m_model.generation();
        m_textsFont = font;
    }
    RowTexts &t = m_texts[size_t(m_model.lineIndex(row))];
    if (!t.made) {
        const WatchlistModel::Shown &s = m_model.shownAt(row);
        const QFontMetrics fm(font);
        for (int c = 1; c < WatchlistColumnCount; ++c) {
            t.cells[size_t(c)] = staticText(s.texts[size_t(c)]);
            t.widths[size_t(c)] = fm.horizontalAdvance(s.texts[size_t(c)]);
        }
        t.nameWidth = QFontMetrics(boldFont(font)).horizontalAdvance(s.name);
        t.boldNameWidth = t.nameWidth;
        t.nameWidth = fm.horizontalAdvance(s.name);
        const QString symbol = s.symbol.isEmpty() ? QString() : u' ' + s.symbol;
        t.symbol = staticText(symbol);
        t.widths[0] = fm.horizontalAdvance(symbol);
        t.made = true;
    }
    return t;
}

void WatchlistDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    const WatchlistColours &look = colours(option.palette);
    const QColor highlighted = option.palette.color(group, QPalette::HighlightedText);
    const QColor text = selected ? highlighted : look.text;
    const QColor secondary = selected ? highlighted : look.secondary;
    const int row = index.row();
    const WatchlistModel::Shown &s = m_model.shownAt(row);
    const int c = index.column();
    const QFontMetrics fm(option.font);
    const int pad = padding(fm);
    const QRect inner = option.rect.adjusted(pad, 0, -pad, 0);

    painter->setFont(option.font);
    if (c == column(WatchlistColumn::Coin)) {
        paintCoin(painter, option.rect, row, text, secondary, m_model.lineAt(row).id == m_model.chartedCoin());
    } else if (!s.found) {
        // Words, not a number: shortened when the row is narrower than they are.
        if (c == column(WatchlistColumn::Price)) {
            painter->setPen(secondary);
            painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(s.texts[size_t(c)], Qt::ElideRight, inner.width()));
        }
    } else if (c == column(WatchlistColumn::Sparkline)) {
        using Direction = SparklineSummary::Direction;
        const Direction d = s.sparkline.direction;
        const QColor colour = selected ? highlighted
            : d == Direction::Up       ? look.rising
            : d == Direction::Down     ? look.falling
                                       : secondary;
        if (d != Direction::Unknown)
            paintSparkline(painter, inner, row, colour);
        else {
            painter->setPen(secondary);
            painter->drawText(inner, Qt::AlignCenter, WatchlistModel::unknownText());
        }
    } else {
        QColor colour = text;
        if (s.texts[size_t(c)] == WatchlistModel::unknownText())
            colour = secondary;
        else if (!selected && c >= column(WatchlistColumn::Change1h) && c <= column(WatchlistColumn::Change7d)) {
            const int sign = s.signs[size_t(c - column(WatchlistColumn::Change1h))];
            colour = sign > 0 ? look.rising : sign < 0 ? look.falling : text;
        }
        RowTexts &texts = textsOf(row, option.font);
        // Right-aligned and whole: the panel gives the column the width of its widest text.
        drawAt(painter, inner.right() + 1 - texts.widths[size_t(c)], option.rect, texts.cells[size_t(c)],
            texts.cellPictures[size_t(c)], colour, fm);
    }
}

void WatchlistDelegate::paintCoin(
    QPainter *painter, const QRect &rect, int row, const QColor &text, const QColor &secondary, bool charted) const
{
    const WatchlistModel::Shown &s = m_model.shownAt(row);
    const QFont font = painter->font();
    RowTexts &texts = textsOf(row, font);
    const QFontMetrics fm(font);
    const int pad = padding(fm);
    int x = rect.left() + pad;
    const int marker = markerWidth(fm);
    if (charted) {
        // A solid triangle before the name, in the text's colour: the marked row reads without telling colours apart.
        const double h = marker * 1.1, cy = rect.center().y() + 0.5;
        const QPolygonF triangle({ QPointF(x, cy - h / 2), QPointF(x + marker, cy), QPointF(x, cy + h / 2) });
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(text);
        painter->drawPolygon(triangle);
        painter->restore();
    }
    x += marker + markerGap(fm);
    const int available = rect.right() - pad - x + 1;
    const QFont nameFont = charted ? boldFont(font) : font;
    const QFontMetrics nameMetrics(nameFont);
    const int symbolWidth = s.symbol.isEmpty() ? 0 : texts.widths[0];
    const int nameWidth = charted ? texts.boldNameWidth : texts.nameWidth;
    // The symbol shows where the whole name fits beside it; a narrower cell gives the name its room (the row's
    // tooltip and its sentence still name the symbol).
    const bool withSymbol = !s.symbol.isEmpty() && nameWidth + symbolWidth <= available;
    const int nameRoom = withSymbol ? std::min(nameWidth, available - symbolWidth) : available;
    const int room = nameWidth <= nameRoom ? -1 : nameRoom;
    if (texts.name.text().isNull() || texts.nameRoom != room || texts.boldName != charted) {
        const QString name = room < 0 ? s.name : nameMetrics.elidedText(s.name, Qt::ElideRight, room);
        texts.name = staticText(name);
        texts.namePicture = TextPicture();
        texts.shownNameWidth = room < 0 ? nameWidth : nameMetrics.horizontalAdvance(name);
        texts.nameRoom = room;
        texts.boldName = charted;
    }
    painter->setFont(nameFont);
    drawAt(painter, x, rect, texts.name, texts.namePicture, text, nameMetrics);
    if (withSymbol) {
        painter->setFont(font);
        drawAt(painter, x + texts.shownNameWidth, rect, texts.symbol, texts.symbolPicture, secondary, fm);
    }
}

void WatchlistDelegate::paintSparkline(QPainter *painter, const QRect &rect, int row, const QColor &colour) const
{
    const QRect area = rect.adjusted(0, rect.height() / 5, 0, -rect.height() / 5);
    if (area.width() < 4 || area.height() < 4)
        return;
    // The scale the painter draws at: the screen's pixel ratio, or the picture's when the panel is rendered into one
    // (the painter's device is then the widget, whose ratio is the screen's).
    const QTransform device = painter->deviceTransform();
    const qreal ratio = std::max<qreal>(1.0, std::hypot(device.m11(), device.m12()));
    if (m_linesGeneration != m_model.generation()) {
        // New rows: the lines of coins no longer shown go too.
        m_lines.clear();
        m_linesGeneration = m_model.generation();
    }
    const WatchlistLine &line = m_model.lineAt(row);
    CachedLine &cached = m_lines[line.id];
    if (cached.generation != m_model.generation() || cached.size != area.size() || cached.ratio != ratio
        || cached.colour != colour.rgba()) {
        const std::vector<double> &prices = line.row->sparkline;
        const SparklineSummary s = m_model.shownAt(row).sparkline;
        QPixmap pixmap(area.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal dot = std::max<qreal>(1.5, area.height() / 9.0);
        const QRectF plot = QRectF(QPointF(0, 0), QSizeF(area.size())).adjusted(dot, dot, -dot, -dot);
        const double span = s.high - s.low;
        const qsizetype n = qsizetype(prices.size());
        const auto at = [&](qsizetype i) {
            const double x = n > 1 ? plot.left() + plot.width() * double(i) / double(n - 1) : plot.center().x();
            const double y
                = span > 0 ? plot.bottom() - plot.height() * (prices[size_t(i)] - s.low) / span : plot.center().y();
            return QPointF(x, y);
        };
        QPolygonF points;
        points.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            points << at(i);
        // Bevelled joins: round ones cost a turn of the stroker per point and look the same at this width.
        p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        p.drawPolyline(points);
        // The low and the high as dots on the line.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(at(s.lowIndex), dot, dot);
        if (s.highIndex != s.lowIndex)
            p.drawEllipse(at(s.highIndex), dot, dot);
        p.end();
        cached = { m_model.generation(), area.size(), ratio, colour.rgba(), pixmap };
    }
    painter->drawPixmap(area.topLeft(), cached.pixmap);
}
