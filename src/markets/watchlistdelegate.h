#pragma once

#include "watchlistcolours.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class QFontMetrics;
class WatchlistModel;

/// Draws the watchlist's cells: numbers to the right in full (the panel gives each column the width of its
/// content), a change in the candles' teal or red beside its sign, the 7-day line in its cell with its low and high
/// marked, and the coin on the chart with a marker and its name in bold. Stale rows are drawn muted. The 7-day
/// line is drawn once per row, size and look and then copied, so a repaint costs little more than its texts.
class WatchlistDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    WatchlistDelegate(const WatchlistModel &model, QObject *parent);

    void setStale(bool stale);
    bool isStale() const { return m_stale; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The width the cell needs to show its content whole (for the coin: its name and symbol whole).
    int contentWidth(const QModelIndex &index, const QFont &font) const;
    /// The least width of the coin column: the marker and a short name.
    static int coinMinimumWidth(const QFont &font);
    /// The 7-day line's column width.
    static int sparklineWidth(const QFont &font);
    /// The room kept free on either side of a cell's text.
    static int padding(const QFontMetrics &metrics);
    /// A row's height: room around one line of text.
    static int rowHeight(const QFont &font);

private:
    struct Look
    {
        QRgb base = 0, alternate = 0, text = 0;
        bool stale = false;
        WatchlistColours colours;
    };
    const WatchlistColours &colours(const QPalette &palette) const;
    void paintCoin(QPainter *painter, const QRect &rect, const QModelIndex &index, const QColor &text,
        const QColor &secondary, bool charted) const;
    void paintSparkline(QPainter *painter, const QRect &rect, int row, const QColor &colour) const;

    const WatchlistModel &m_model;
    bool m_stale = false;
    mutable Look m_look;
    struct CachedLine
    {
        quint64 generation = 0;
        QSize size;
        qreal ratio = 0;
        QRgb colour = 0;
        QPixmap pixmap;
    };
    mutable QHash<QString, CachedLine> m_lines; ///< per coin id
    mutable quint64 m_linesGeneration = 0;
};
