#pragma once

#include "portfoliowindowtext.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

/// The portfolio's allocation: a horizontal bar of the coins' shares, one part a coin in its own colour with a
/// gap between parts, and under it a legend of each coin's colour, name and share (so that the names are
/// legible however thin a part is). A screen reader is told the shares in its description.
class AllocationBar final : public QWidget
{
    Q_OBJECT

public:
    /// At most this many parts; smaller coins beyond them are one part, "other".
    static constexpr qsizetype MaxParts = 8;

    explicit AllocationBar(QWidget *parent = nullptr);

    /// The coins' shares in per cent (AllocationParts() orders and groups them); without any, emptyText says why.
    void setShares(const QList<AllocationShare> &shares, const LocaleFormats &locale, const QString &emptyText = {});
    /// The parts' colours, in order; the last one is that of "other".
    void setColours(const QList<QColor> &colours);
    const QList<AllocationShare> &parts() const { return m_parts; }
    /// The colour a part is drawn in.
    QColor partColour(qsizetype part) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct LegendItem
    {
        QRect swatch;
        QRect text;
        QString label;
    };
    int barHeight() const;
    /// The legend laid out in rows for a width, from top y.
    QList<LegendItem> layOutLegend(int width, int top, int *bottom) const;

    QList<AllocationShare> m_parts;
    QStringList m_labels; // "bitcoin 45.2%"
    bool m_hasOther = false; // the last part sums the smallest coins
    QList<QColor> m_colours;
    QString m_emptyText;
};
