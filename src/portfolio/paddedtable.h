#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>

/// Table cells with room on either side, so that a right-aligned figure never touches the next column's text; a
/// row whose index says so (RuleAboveRole) gets a rule above it, as a total line does.
class PaddedCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    /// A true value: the row is a total, drawn under a rule.
    static constexpr int RuleAboveRole = Qt::UserRole + 1;
    static constexpr int Padding = 8;

    explicit PaddedCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

/// A horizontal header whose labels keep the cells' padding, so that a column's title lines up with its figures.
class PaddedHeaderView final : public QHeaderView
{
    Q_OBJECT

public:
    explicit PaddedHeaderView(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
