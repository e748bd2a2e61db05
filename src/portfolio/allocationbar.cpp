/*
 * Draws the shares as one bar with a wrapping legend below. setShares() groups the input into
 * parts and builds one label for each, so parts, labels and legend items share an index, which
 * partColour() also takes. The legend layout is computed afresh both for the height asked by the
 * layout system and for painting, so the two agree as long as they start from the same top and
 * width. Colours arrive separately through setColours() and can be set before or after the shares.
 */
#include "allocationbar.h"

#include "core/localeformats.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr int Gap = 2; // between parts, in the window's colour: neighbours of like colours stay apart
constexpr int Margin = 1;

} // namespace

AllocationBar::AllocationBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AllocationBar"));
    setAccessibleName(QStringLiteral("Allocation"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Gives the accessible description a value before the first real shares arrive.
    setShares({}, LocaleFormats::enUS());
}

// The locale is used here and not kept: labels and description hold finished text, so a change of
// number format needs another call.
void AllocationBar::setShares(
    const QList<AllocationShare> &shares, const LocaleFormats &locale, const QString &emptyText)
{
    m_parts = AllocationParts(shares, MaxParts);
    // Counted on the input, since the grouped parts don't tell whether the last one is a sum. Only
    // finite, positive shares count: 8 of them give false, 9 give true.
    m_hasOther = std::count_if(shares.cbegin(), shares.cend(), [](const AllocationShare &share) {
        return std::isfinite(share.percent) && share.percent > 0;
    }) > MaxParts;
    m_labels.clear();
    for (const AllocationShare &part : std::as_const(m_parts))
        m_labels.append(part.coin + u' ' + ShareText(part.percent, locale));
    m_emptyText = emptyText;
    const QString description = AllocationDescription(m_parts, locale);
    setAccessibleDescription(m_parts.isEmpty() && !emptyText.isEmpty() ? description + u' ' + emptyText : description);
    // New labels may wrap into a different number of rows, which changes the height; setColours()
    // needs only a repaint.
    updateGeometry();
    update();
}

void AllocationBar::setColours(const QList<QColor> &colours)
{
    m_colours = colours;
    update();
}

QColor AllocationBar::partColour(qsizetype part) const
{
    if (m_colours.isEmpty())
        return palette().color(QPalette::Highlight);
    // "other" is always the last part and always the last colour.
    if (m_hasOther && part == m_parts.size() - 1)
        return m_colours.last();
    // The last colour stays reserved, so parts cycle through the ones before it: with 5 colours,
    // part 4 takes colour 0 again. The max() keeps the divisor at 1 when there is a single colour.
    return m_colours[part % std::max<qsizetype>(1, m_colours.size() - 1)];
}

int AllocationBar::barHeight() const
{
    return std::max(12, fontMetrics().height());
}

QList<AllocationBar::LegendItem> AllocationBar::layOutLegend(int width, int top, int *bottom) const
{
    QList<LegendItem> items;
    const QFontMetrics fm = fontMetrics();
    const int line = fm.height();
    const int swatch = std::max(8, fm.ascent() - 2);
    const int spacing = fm.horizontalAdvance(QStringLiteral("MM"));
    int x = Margin, y = top;
    for (const QString &label : m_labels) {
        const int textWidth = fm.horizontalAdvance(label);
        const int itemWidth = swatch + 6 + textWidth;
        // A new row when the item doesn't fit the rest of this one; a row holds at least one item.
        if (x > Margin && x + itemWidth > width - Margin) {
            x = Margin;
            y += line + 2;
        }
        LegendItem item;
        item.swatch = QRect(x, y + (line - swatch) / 2, swatch, swatch);
        // The text is cut at the right margin and never gets a negative width, for a label wider
        // than a whole row.
        item.text = QRect(x + swatch + 6, y, std::min(textWidth, std::max(0, width - Margin - x - swatch - 6)), line);
        item.label = label;
        items.append(item);
        x += itemWidth + spacing;
    }
    *bottom = y + line + Margin;
    return items;
}

int AllocationBar::heightForWidth(int width) const
{
    int bottom = 0;
    // The top must equal the one paintEvent() uses, bar bottom plus 6, or the last row would not
    // fit the height reported here.
    layOutLegend(width, Margin + barHeight() + 6, &bottom);
    return bottom;
}

QSize AllocationBar::sizeHint() const
{
    return { 400, heightForWidth(400) };
}

QSize AllocationBar::minimumSizeHint() const
{
    return { 120, heightForWidth(width() > 0 ? width() : 400) };
}

void AllocationBar::changeEvent(QEvent *event)
{
    // Bar height, swatches and row breaks all derive from the font metrics.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void AllocationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bar(Margin, Margin, width() - 2 * Margin, barHeight());
    const double radius = bar.height() / 4;
    QPainterPath shape;
    shape.addRoundedRect(bar, radius, radius);
    if (m_parts.isEmpty()) {
        // An empty bar keeps its place: a faint outline and why it is empty.
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.35f);
        p.setPen(QPen(edge, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, int(bar.bottom()) + 6, width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter,
            m_emptyText);
        return;
    }
    // Confines the rounded clip to the bar; without the restore() below, the legend would be
    // clipped away too.
    p.save();
    p.setClipPath(shape);
    double total = 0;
    for (const AllocationShare &part : std::as_const(m_parts))
        total += part.percent;
    // Width left after the gaps: a widget 402 wide has a bar of 400, and 4 parts leave 394, so a
    // part with half the total gets 197.
    const double usable = bar.width() - Gap * double(m_parts.size() - 1);
    double x = bar.left();
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        // Every part at least 2 px wide, so that a small one is still seen; the last one ends at the bar's end.
        double w = std::max(2.0, usable * m_parts[i].percent / std::max(total, 1e-9));
        // Takes up rounding and whatever the 2 px minimum added to earlier parts; if those already
        // passed the end, the max() below makes the width 0.
        if (i == m_parts.size() - 1)
            w = bar.right() - x;
        p.fillRect(QRectF(x, bar.top(), std::max(0.0, w), bar.height()), partColour(i));
        x += w + Gap;
    }
    p.restore();

    int bottom = 0;
    const QList<LegendItem> legend = layOutLegend(width(), int(bar.bottom()) + 6, &bottom);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i < legend.size(); ++i) {
        p.fillRect(legend[i].swatch, partColour(i));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(legend[i].text, Qt::AlignLeft | Qt::AlignVCenter, legend[i].label);
    }
}
