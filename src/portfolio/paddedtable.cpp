/*
 * Draws table cells and header sections with the same inset at either side, so that titles and
 * figures line up. Backgrounds fill the full rectangle and only the text is moved in; the size
 * hints add the same room, so painting and measuring must change together.
 */
#include "paddedtable.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

PaddedCellDelegate::PaddedCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void PaddedCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The selection and the alternate rows' background fill the whole cell; the text keeps off its edges.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    cell.rect.adjust(Padding, 0, -Padding, 0);
    // The panel is painted already over the full width. Brush and focus state are cleared so that
    // the narrower rectangle gets no second fill and no focus frame of its own.
    cell.backgroundBrush = Qt::NoBrush;
    cell.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (index.data(RuleAboveRole).toBool()) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1));
        // Uses option.rect, not the narrowed cell.rect, so that the rules of neighbouring cells
        // join into one line.
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->restore();
    }
}

QSize PaddedCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return { size.width() + 2 * Padding, size.height() };
}

PaddedHeaderView::PaddedHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{ }

void PaddedHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader header;
    initStyleOption(&header);
    initStyleOptionForIndex(&header, logicalIndex);
    header.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);
    // Where a cell's text begins: the padding, then the style's own margin inside an item.
    const int inset
        = PaddedCellDelegate::Padding + style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Drawn after the section, whose background would otherwise cover the label.
    QStyleOptionHeader label(header);
    label.rect = rect.adjusted(inset, 0, -inset, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
}

QSize PaddedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    // The style leaves its own margin on either side; the labels take the cells' padding instead.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int inset
        = PaddedCellDelegate::Padding + style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The base size already holds the style's margin, so only the difference is added: an inset of
    // 11 and a margin of 4 add 14.
    return { size.width() + 2 * std::max(0, inset - margin), size.height() };
}
