#pragma once

#include "watchlistcolours.h"
#include "watchlistcolumns.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <array>
#include <vector>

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
    /// The least width of the coin column: the marker and a name of about eleven letters.
    static int coinMinimumWidth(const QFont &font);
    /// The 7-day line's column width.
    static int sparklineWidth(const QFont &font);
    /// The room kept free on either side of a cell's text.
    static int padding(const QFontMetrics &metrics);
    /// Where the coin's name starts in its cell: after the room for the charted coin's marker.
    static int coinTextOffset(const QFontMetrics &metrics);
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
    /// A text as a picture, made when first drawn in a colour at a scale: a repaint then blends the picture instead of
    /// the text's glyphs one by one, which was most of its cost.
    struct TextPicture
    {
        bool made = false;
        QImage image; ///< the rows of device pixels that hold ink (null: none)
        int offset = 0; ///< the device pixel row of the picture the image starts at
        QRgb colour = 0;
        qreal ratio = 0;
    };
    /// A row's texts laid out once (QStaticText), and their pictures.
    struct RowTexts
    {
        bool made = false;
        std::array<QStaticText, WatchlistColumnCount> cells;
        std::array<TextPicture, WatchlistColumnCount> cellPictures;
        TextPicture namePicture, symbolPicture;
        std::array<int, WatchlistColumnCount> widths {}; ///< the cells' texts' widths; [0]: the symbol's
        QStaticText name, symbol;
        int nameWidth = 0, boldNameWidth = 0; ///< the whole name's width, plain and bold
        int nameRoom = -1; ///< the width the name was shortened to; -1: whole
        int shownNameWidth = 0; ///< the width of the name as drawn
        bool boldName = false;
    };
    RowTexts &textsOf(int row, const QFont &font) const;
    static void drawAt(QPainter *painter, qreal x, const QRect &rect, const QStaticText &text, TextPicture &picture,
        const QColor &colour, const QFontMetrics &fm);
    void paintCoin(
        QPainter *painter, const QRect &rect, int row, const QColor &text, const QColor &secondary, bool charted) const;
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
    mutable std::vector<RowTexts> m_texts; ///< per line (WatchlistModel::lineIndex)
    mutable quint64 m_textsGeneration = 0;
    mutable QFont m_textsFont;
};
