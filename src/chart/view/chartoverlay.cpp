/*
 * Paints the marks that lie over or behind a chart's series: crosshair, time axis, value axis,
 * measuring band and alert lines. Each is drawn by a free function that gets the painter, the plot
 * rectangle and a look, drops positions that are not finite or not in the plot, and rounds the
 * rest to whole pixels. PaintValueGridLine leaves its pen and antialiasing changes behind, so its
 * caller has to save and restore the painter around it. The laid-out time labels and the ring's
 * picture live in function statics shared by all charts, which ties the painting to one thread.
 */
#include "chartoverlay.h"

#include "chartview_p.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTickLength = 3; // as the value axis's tick marks
constexpr int kLabelGap = 2; // between a time tick's mark and its label
constexpr int kLabelSpacing = 4; // the least room kept between two time labels
constexpr double kRingRadius = 6; // around a marker of up to 5 px
constexpr int kSmallestFont = 7;

// How far the ring reaches from its centre pixel: its radius, half its halo's width and a pixel of antialiasing.
constexpr int RingReach()
{
    // 6 + 2 + 1 = 9, so the ring's square is 19 pixels wide: nine on each side of the centre
    // pixel.
    return int(kRingRadius) + 3;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// A column or row clamped into the range a QPainter line takes without overflow.
int pixelOf(double v)
{
    // The clamp cannot bring NaN into the range, so callers test isfinite before they come here.
    return int(std::lround(std::clamp(v, -1.0e6, 1.0e6)));
}

QFont withPixelSize(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

// The time axis's labels laid out once for their font: the same few dates are drawn in every frame of a chart, and
// shaping them anew each time was most of the axis's cost. Painting happens on the GUI thread only.
const QStaticText &StaticLabel(const QString &text, const QFont &font)
{
    static QFont cachedFont;
    static QHash<QString, QStaticText> cache;
    // One font is kept at a time: another font empties the cache, so charts with different fonts
    // that paint in turn lay their labels out again. The size is tested before the lookup, which
    // bounds the cache at 513 labels.
    if (font != cachedFont || cache.size() > 512) {
        cache.clear();
        cachedFont = font;
    }
    auto it = cache.find(text);
    if (it == cache.end()) {
        QStaticText label(text);
        label.setTextFormat(Qt::PlainText);
        label.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out in this font now, so that size() measures in it. PaintTimeAxis sets
        // the same font on its painter; with another one the layout would have to be redone at
        // drawing.
        label.prepare(QTransform(), font);
        it = cache.insert(text, label);
    }
    // The reference points into the hash and holds only until the next call, which may clear it or
    // insert into it.
    return *it;
}

// One row of the measuring box: a caption, a figure, and how the figure is drawn.
struct BoxRow
{
    QString caption;
    QString figure;
    QColor colour;
    bool bold = false;
};

// The measurements of the box at one font size, kept so that PaintMeasure draws with the same
// numbers by which the box was placed.
struct BoxLayout
{
    QFont font;
    QFont bold;
    double padding = 0;
    double captionWidth = 0;
    double lineHeight = 0;
    QSizeF size;
};

BoxLayout layOutBox(const std::vector<BoxRow> &rows, const QFont &font)
{
    BoxLayout box;
    box.font = font;
    box.bold = font;
    box.bold.setBold(true);
    const QFontMetricsF plain(box.font), strong(box.bold);
    double figureWidth = 0;
    for (const BoxRow &row : rows) {
        box.captionWidth = std::max(box.captionWidth, plain.horizontalAdvance(row.caption));
        // Each figure is measured in the weight it is drawn in, as a bold one is usually wider and
        // would otherwise run into the gap.
        figureWidth = std::max(figureWidth, (row.bold ? strong : plain).horizontalAdvance(row.figure));
    }
    box.lineHeight = std::ceil(std::max(plain.height(), strong.height())) + 1;
    box.padding = std::round(std::max(4.0, plain.height() * 0.45));
    const double gap = std::round(plain.height() * 0.9);
    // With a font height of 14 in both weights the padding is 6 and the line height 15, so five
    // rows take 12 + 75 - 1 = 86. The 1 taken off is the spacing pixel that the last row does not
    // need below it.
    box.size = QSizeF(std::ceil(2 * box.padding + box.captionWidth + gap + figureWidth),
        std::ceil(2 * box.padding + box.lineHeight * double(rows.size()) - 1));
    return box;
}

} // namespace

// ------------------------------------------------------------------------------------------------ looks

ChartOverlayLook DarkOverlayLook(const QFont &font)
{
    ChartOverlayLook look;
    look.font = font;
    look.text = Qt::white;
    look.axis = withAlpha(Qt::white, 0.55);
    look.grid = withAlpha(Qt::white, 0.16);
    look.ring = QColor(0xff, 0xb3, 0x00); // 7:1 on (50, 50, 50), apart from the white-to-lime line
    look.halo = QColor(0, 0, 0, 180);
    look.guide = QColor(0x9a, 0xa3, 0xad); // 5:1 on (50, 50, 50)
    look.band = QColor(0x4d, 0xa3, 0xff, 40);
    look.bandEdge = QColor(0x4d, 0xa3, 0xff); // 4.9:1 on (50, 50, 50)
    look.boxFill = QColor(0x1c, 0x1f, 0x24, 238);
    look.boxEdge = QColor(0x5c, 0x66, 0x73);
    look.boxText = QColor(0xe6, 0xe9, 0xee); // 14:1 on the fill
    look.boxCaption = QColor(0xa3, 0xac, 0xb8); // 7:1 on the fill
    look.rise = QColor(0x3f, 0xd3, 0x7f); // 8:1 on the fill
    look.fall = QColor(0xff, 0x6b, 0x6b); // 5.6:1 on the fill
    look.alert = QColor(0xc7, 0x92, 0xea); // 5.3:1 on (50, 50, 50)
    look.alertText = QColor(0x1b, 0x1e, 0x23); // 7:1 on the alert colour
    return look;
}

ChartOverlayLook LightOverlayLook(const QFont &font)
{
    ChartOverlayLook look;
    look.font = font;
    look.text = Qt::black;
    look.axis = withAlpha(Qt::black, 0.55);
    look.grid = withAlpha(Qt::black, 0.16);
    look.ring = QColor(0xc2, 0x5e, 0x00); // 4.3:1 on white, apart from the black-to-lime line
    look.halo = QColor(255, 255, 255, 220);
    look.guide = QColor(0x6b, 0x72, 0x80); // 4.8:1 on white
    look.band = QColor(0x1f, 0x6f, 0xd1, 30);
    look.bandEdge = QColor(0x1f, 0x6f, 0xd1); // 4.9:1 on white
    look.boxFill = QColor(255, 255, 255, 242);
    look.boxEdge = QColor(0x9a, 0xa3, 0xad);
    look.boxText = QColor(0x1f, 0x23, 0x28); // 15:1 on the fill
    look.boxCaption = QColor(0x5b, 0x63, 0x70); // 6:1 on the fill
    look.rise = QColor(0x1a, 0x7f, 0x37); // 5.1:1 on the fill
    look.fall = QColor(0xc6, 0x28, 0x28); // 5.6:1 on the fill
    look.alert = QColor(0x8e, 0x3c, 0xcb); // 5.7:1 on white
    look.alertText = Qt::white;
    return look;
}

// -------------------------------------------------------------------------------------------- crosshair

namespace {

// The ring with its halo around a pixel's centre, drawn on the painter.
void DrawRing(QPainter &p, QPointF centre, const ChartOverlayLook &look)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // The halo goes first: the ring, 2 wide on the same circle, covers the middle of its 4 and
    // leaves one pixel of halo on either side.
    p.setPen(QPen(look.halo, 4));
    p.drawEllipse(centre, kRingRadius, kRingRadius);
    p.setPen(QPen(look.ring, 2));
    p.drawEllipse(centre, kRingRadius, kRingRadius);
}

// The ring drawn once for its colours and the device's pixel ratio: stroking two circles was most of a crosshair
// move's cost. Its picture puts the ring's centre on the middle of its middle pixel, as every ring is placed.
const QImage &RingPicture(const ChartOverlayLook &look, qreal ratio)
{
    static QImage picture;
    static QColor halo, ring;
    // The test names what DrawRing reads from the look. Should DrawRing come to use another
    // colour, that colour must be compared and kept here too, or a stale picture would be shown
    // after a change of theme.
    if (picture.isNull() || picture.devicePixelRatio() != ratio || halo != look.halo || ring != look.ring) {
        const int side = 2 * RingReach() + 1;
        // The image is sized in device pixels: at a ratio of 2 the 19 logical pixels become 38.
        // The ratio has to be set on it before the painter begins, so that DrawRing can work in
        // logical coordinates.
        picture = QImage(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised pixels, which would show around the ring.
        picture.fill(Qt::transparent);
        QPainter rp(&picture);
        DrawRing(rp, QPointF(RingReach() + 0.5, RingReach() + 0.5), look);
        halo = look.halo;
        ring = look.ring;
    }
    return picture;
}

} // namespace

void PaintCrosshair(QPainter &p, const QRect &plot, QPointF point, bool ring, const ChartOverlayLook &look)
{
    if (!std::isfinite(point.x()) || plot.width() < 1 || plot.height() < 1)
        return;
    // floor and not a plain cast: for a plot that starts at column 0, -0.5 becomes -1 and is
    // passed over, where a cast would give 0 and draw a guide.
    const int column = int(std::floor(point.x()));
    if (column < plot.left() || column > plot.right())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The guide: dashes of 4 pixels with gaps of 3, from the plot's top
    for (int y = plot.top(); y <= plot.bottom(); y += 7)
        p.fillRect(QRect(column, y, 1, std::min(4, plot.bottom() - y + 1)), look.guide);
    // The guide does not depend on the row, so a point whose row is NaN or outside the plot loses
    // its ring only.
    if (ring && std::isfinite(point.y()) && plot.contains(QPoint(column, int(std::floor(point.y()))))) {
        const QPoint centre(column, int(std::floor(point.y())));
        const QPoint corner = centre - QPoint(RingReach(), RingReach());
        // The kept picture where it lands on the device's pixels one to one; drawn afresh anywhere else (a vector
        // file, a scaled painter).
        const std::optional<qreal> ratio = ChartViewParts::PixelExactRatio(p);
        // At a scale of 1.5 a corner at 3 would map to 4.5, between two device pixels, and the
        // picture would be resampled. Comparing the mapped point with its rounded self finds such
        // cases.
        const QPointF onDevice = p.deviceTransform().map(QPointF(corner));
        if (ratio && onDevice == onDevice.toPoint())
            p.drawImage(corner, RingPicture(look, *ratio));
        else
            DrawRing(p, QPointF(centre) + QPointF(0.5, 0.5), look);
    }
    p.restore();
}

QRect CrosshairArea(const QRect &plot, QPointF point)
{
    if (!std::isfinite(point.x()))
        return {};
    const int reach = RingReach();
    const int column = int(std::floor(point.x()));
    // Only the ring's centre has to be inside the plot, so the ring may stand out past each edge
    // by its reach; hence the margin on all four sides. Column 100 gives columns 91 to 109. The
    // point's row plays no part, as the guide takes the full height anyway.
    return QRect(column - reach, plot.top() - reach, 2 * reach + 1, plot.height() + 2 * reach);
}

// -------------------------------------------------------------------------------------------- time axis

int TimeAxisBandHeight(const QFont &font)
{
    // A font 13.2 high gives 3 + 2 + 14 + 2 = 21. PaintTimeAxis and PaintTimeAxisCaption build
    // their baseline from the same tick length and gap, so a new element in the band must be added
    // in all three.
    return kTickLength + kLabelGap + int(std::ceil(QFontMetricsF(font).height())) + 2;
}

void PaintTimeAxis(QPainter &p, const QRect &plot, std::span<const AxisTick> ticks, const ChartOverlayLook &look)
{
    if (plot.width() < 2 || plot.height() < 2)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(look.font);
    const QFontMetricsF fm(look.font);
    const double baseline = plot.bottom() + 1 + kTickLength + kLabelGap + fm.ascent();
    // Far enough left that the first label passes the spacing test wherever it stands.
    double lastRight = -1e9;
    for (const AxisTick &tick : ticks) {
        if (!std::isfinite(tick.pixel))
            continue;
        const int x = pixelOf(plot.left() + tick.pixel);
        if (x < plot.left() || x > plot.right())
            continue;
        // PaintUprightLine takes its colour from the pen, so the pen is set before the call.
        p.setPen(look.grid);
        PaintUprightLine(p, x, plot.top() + 1, plot.bottom() - 1);
        p.setPen(look.axis);
        p.drawLine(x, plot.bottom() + 1, x, plot.bottom() + kTickLength);
        if (tick.text.isEmpty())
            continue;
        const QStaticText &label = StaticLabel(tick.text, look.font);
        const double width = label.size().width();
        // Must come before the clamp: for a label wider than the plot the upper bound would fall
        // below the lower one, which std::clamp does not allow.
        if (width > plot.width())
            continue;
        // In a plot of columns 50 to 449, a label 40 wide at column 445 would begin at 425.5; it
        // is moved in to 410 and ends with the plot.
        const double left = std::clamp(x + 0.5 - width / 2, double(plot.left()), plot.right() + 1 - width);
        // Compares with the last label drawn only, so the ticks have to come from left to right.
        // The earlier label wins; the later one is skipped but keeps its mark and grid line, and
        // does not count against the label after it.
        if (left < lastRight + kLabelSpacing || left < plot.left())
            continue;
        p.setPen(look.text);
        // drawStaticText takes the text's top-left corner instead of its baseline, so the ascent
        // comes off again.
        p.drawStaticText(QPointF(left, baseline - fm.ascent()), label);
        lastRight = left + width;
    }
    p.restore();
}

void PaintTimeAxisCaption(QPainter &p, const QRect &plot, const QString &caption, const ChartOverlayLook &look)
{
    if (caption.isEmpty() || plot.width() < 2 || plot.height() < 2)
        return;
    const QFontMetricsF fm(look.font);
    const double right = plot.left() - kTickLength - kLabelGap;
    const double width = fm.horizontalAdvance(caption);
    // Column 0 is the widget's left edge, and a caption starting before it would be cut.
    if (right - width < 0)
        return;
    p.save();
    p.setFont(look.font);
    p.setPen(look.text);
    p.drawText(QPointF(right - width, plot.bottom() + 1 + kTickLength + kLabelGap + fm.ascent()), caption);
    p.restore();
}

// ------------------------------------------------------------------------------------------- value axis

void PaintUprightLine(QPainter &p, int x, int top, int bottom)
{
    // m22 is the vertical scale to the device, so a piece is at most 64 device rows once the scale
    // is 1 or more: 64 rows at 1, 42 at 1.5, 32 at 2.
    const double scale = std::abs(p.deviceTransform().m22());
    const int piece = std::max(1, int(64 / std::max(1.0, scale)));
    // Filled, not stroked: the same pixels for a fraction of a stroke's set-up.
    const QColor colour = p.pen().color();
    // The pieces meet without overlapping: rows 0 to 99 at scale 1 are filled as 0 to 63 and 64 to
    // 99. A row filled twice would show darker in a translucent colour such as the grid's.
    for (int y = top; y <= bottom; y += piece)
        p.fillRect(QRect(x, y, 1, std::min(bottom, y + piece - 1) - y + 1), colour);
}

void PaintValueGridLine(QPainter &p, const QRect &plot, QPoint depth, int y, const QColor &color)
{
    p.setPen(QPen(color, 1, depth.isNull() ? Qt::SolidLine : Qt::DotLine));
    if (depth.isNull()) {
        // A filled row: Qt draws a translucent line as one span per pixel, and hands hundreds of spans to threads
        p.fillRect(QRect(plot.left() + 1, y, plot.right() - plot.left(), 1), color);
        return;
    }
    // The back wall is the plot shifted by depth: with a depth of (12, -8) the line for row 100
    // runs along row 92 there, and the slanted line joins the two rows at the left.
    const QRect back = plot.translated(depth);
    p.drawLine(back.left() + 1, y + depth.y(), back.right(), y + depth.y());
    // Only the slanted line needs smoothing; its half-pixel offsets put both ends on pixel
    // centres.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawLine(QPointF(plot.left() + 0.5, y + 0.5), QPointF(plot.left() + depth.x() + 0.5, y + depth.y() + 0.5));
    p.setRenderHint(QPainter::Antialiasing, false);
}

void PaintValueAxis(QPainter &p, const QRect &plot, QPoint depth, std::span<const AxisTick> ticks,
    const QRect &labelBand, const QFont &labelFont, const ChartOverlayLook &look)
{
    if (plot.width() < 2 || plot.height() < 2)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(labelFont);
    const QFontMetrics fm(labelFont);
    // Half the grid's opacity: 0.16 in either look becomes 0.08.
    const QColor minorGrid = withAlpha(look.grid, look.grid.alphaF() / 2);
    for (const AxisTick &tick : ticks) {
        if (!std::isfinite(tick.pixel))
            continue;
        // Here the tick's pixel is a widget row already, unlike in PaintTimeAxis, where it counts
        // from the plot's left.
        const int y = pixelOf(tick.pixel);
        if (y < plot.top() || y > plot.bottom())
            continue;
        const bool labelled = !tick.text.isEmpty();
        PaintValueGridLine(p, plot, depth, y, labelled ? look.grid : minorGrid);
        if (!labelled)
            continue;
        // PaintValueGridLine has left its own pen on the painter, so the mark's colour is set
        // after it.
        p.setPen(look.axis);
        p.drawLine(plot.left() - kTickLength, y, plot.left() - 1, y);
        p.setPen(look.text);
        // As high as the font and centred on the tick: with a height of 14, row 100 gets rows 93
        // to 106. At the plot's top, half the label rises above the plot.
        const QRect row(labelBand.x(), y - fm.height() / 2, labelBand.width(), fm.height());
        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, tick.text);
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------- measure

std::optional<QRectF> PaintMeasure(
    QPainter &p, const QRect &plot, double x0, double x1, const MeasureLabel &label, const ChartOverlayLook &look)
{
    if (!std::isfinite(x0) || !std::isfinite(x1) || plot.width() < 2 || plot.height() < 2)
        return std::nullopt;
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    if (hi < plot.left() || lo > plot.right() + 1)
        return std::nullopt;
    const int left = pixelOf(std::max(lo, double(plot.left())));
    const int right = pixelOf(std::min(hi, double(plot.right())));

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())), look.band);
    p.setPen(look.bandEdge);
    // An edge is drawn only where the band itself ends. In a plot of columns 50 to 449, a band
    // from 20 to 200 is filled from 50 but gets its edge at 200 alone, so a clipped side is seen
    // to go on.
    if (lo >= plot.left())
        PaintUprightLine(p, left, plot.top(), plot.bottom());
    if (hi <= plot.right())
        PaintUprightLine(p, right, plot.top(), plot.bottom());

    QString change = label.change;
    if (!label.changePercent.isEmpty())
        change += QStringLiteral("  (") + label.changePercent + u')';
    const QColor changeColour = label.direction > 0 ? look.rise : label.direction < 0 ? look.fall : look.boxText;
    const std::vector<BoxRow> rows {
        { label.fromCaption, label.startDate, look.boxText },
        { label.toCaption, label.endDate, look.boxText },
        { label.changeCaption, change, changeColour, true },
        { label.highCaption, label.high, look.boxText },
        { label.lowCaption, label.low, look.boxText },
    };

    // The look's size first, then smaller ones until the box fits
    const int size = std::max(kSmallestFont, QFontInfo(look.font).pixelSize());
    std::optional<QRectF> place;
    BoxLayout box;
    // From 12 the loop tries 12, 11 and so on down to 7, and stops at the first size that gets a
    // place. box then still holds the layout of that size, which the drawing below relies on.
    for (int pixels = size; pixels >= kSmallestFont && !place; --pixels) {
        box = layOutBox(rows, pixels == size ? look.font : withPixelSize(look.font, pixels));
        place = MeasureBoxPlace(plot, left, right, box.size);
    }
    if (place) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(look.boxEdge, 1));
        p.setBrush(look.boxFill);
        // The inset of half the pen's width keeps the border inside the place that is returned to
        // the caller.
        p.drawRoundedRect(place->adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QFontMetricsF plain(box.font), strong(box.bold);
        double top = place->top() + box.padding;
        for (const BoxRow &row : rows) {
            // Caption and figure share the plain font's baseline, so the bold figure stands level
            // with its caption.
            const double baseline = top + plain.ascent();
            p.setFont(box.font);
            p.setPen(look.boxCaption);
            p.drawText(QPointF(place->left() + box.padding, baseline), row.caption);
            p.setFont(row.bold ? box.bold : box.font);
            p.setPen(row.colour);
            const double width = (row.bold ? strong : plain).horizontalAdvance(row.figure);
            p.drawText(QPointF(place->right() - box.padding - width, baseline), row.figure);
            top += box.lineHeight;
        }
    }
    p.restore();
    return place;
}

// ----------------------------------------------------------------------------------------------- alerts

std::vector<QRectF> PaintAlerts(QPainter &p, const QRect &plot, std::span<const AlertLine> alerts,
    const ValueToRow &toRow, const ChartOverlayLook &look)
{
    std::vector<QRectF> tags;
    // Calling an empty std::function would throw, so a missing mapping ends here with no tags.
    if (plot.width() < 2 || plot.height() < 2 || !toRow)
        return tags;
    struct Shown
    {
        int row;
        // Points into the caller's alerts, which stay in place during the call, so the text need
        // not be copied.
        const QString *text;
        double width;
    };
    std::vector<Shown> shown;
    QFont font = look.font;
    font.setBold(true);
    const QFontMetricsF fm(font);
    const double padding = std::round(fm.height() * 0.4);
    const double height = std::ceil(fm.height()) + 2;
    for (const AlertLine &alert : alerts) {
        const double y = toRow(alert.price);
        // The extra half lets in a row that still rounds onto the last one, such as 400.4 in a
        // plot ending at 400.
        if (!std::isfinite(y) || y < plot.top() || y > plot.bottom() + 0.5)
            continue;
        shown.push_back({ pixelOf(y), &alert.text, std::ceil(fm.horizontalAdvance(alert.text)) + 2 * padding });
    }
    if (shown.empty())
        return tags;
    // The stacking below compares neighbours only and needs the rows in rising order. Alerts on
    // the same row end up in no fixed order.
    std::sort(shown.begin(), shown.end(), [](const Shown &a, const Shown &b) { return a.row < b.row; });

    // Tags centred on their rows, then pushed down past the one above, then up from the plot's bottom
    const double highest = plot.top() + 1, lowest = plot.bottom() - height;
    std::vector<double> tops(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        // The inner max keeps the clamp's bounds in order when the plot is lower than a tag.
        double top = std::clamp(shown[i].row + 0.5 - height / 2, highest, std::max(highest, lowest));
        if (i > 0)
            top = std::max(top, tops[i - 1] + height + 1);
        tops[i] = top;
    }
    // In that plot, alerts at rows 95 and 98 leave the downward pass with tops 84 and 101. Going
    // up from the last, 101 is pulled back to 84 and 84 to 67, so both are inside, one pixel
    // apart.
    for (size_t i = shown.size(); i-- > 0;) {
        const double limit = i + 1 < shown.size() ? tops[i + 1] - height - 1 : lowest;
        tops[i] = std::min(tops[i], limit);
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen dashed(look.alert, 1);
    dashed.setDashPattern({ 6, 4 });
    for (size_t i = 0; i < shown.size(); ++i) {
        const double width = std::min(shown[i].width, double(plot.width() - 2));
        // In an overfull stack the upward pass pushes the uppermost tags past the plot's top, so
        // those are the ones left out. A tag wider than the plot is left out as well, and its line
        // then runs to the right end.
        const bool fits = tops[i] >= highest && shown[i].width <= plot.width() - 2;
        const QRectF tag(plot.right() - width, tops[i], width, height);
        // Set in each round, as drawing a tag replaces the pen.
        p.setPen(dashed);
        p.drawLine(plot.left() + 1, shown[i].row, fits ? int(tag.left()) - 1 : plot.right(), shown[i].row);
        if (!fits)
            continue;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(look.alert);
        p.drawRoundedRect(tag, 3, 3);
        p.setFont(font);
        p.setPen(look.alertText);
        p.drawText(tag, Qt::AlignCenter, *shown[i].text);
        // Off again for the next alert's dashed line, which is drawn before its tag.
        p.setRenderHint(QPainter::Antialiasing, false);
        tags.push_back(tag);
    }
    p.restore();
    return tags;
}
