/*
 * Shows the watchlist as a table between a notice above and the time of the last fetch below. The
 * panel's setters hand data to the model, and the model's signals make the table measure its
 * contents, renew its spans and fit its columns to the viewport. User input goes the other way:
 * the table finds the row's coin id and the panel emits it as coinActivated. Header and table take
 * their paddings and sizes from the delegate, so that labels and cell texts line up. Sorting runs
 * through the header's sort indicator, for clicks and setSort() alike.
 */
#include "watchlistpanel.h"

#include "chart/refreshstate.h"
#include "watchlistcolumns.h"
#include "watchlistdelegate.h"
#include "watchlistmodel.h"
#include "widgets/infobar.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// The header's labels stand where the cells' texts stand (the cells keep more room at their sides than the styles'
// headers do), with the sort's arrow on the label's inner side, so that it never covers the label in any style.
class WatchlistHeader final : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

    // The room a section's label and its arrow take, also while the section is hidden.
    int contentWidth(int section) const
    {
        // The label comes from the model, so a hidden section can be measured too. An advance of
        // 30.2 pixels counts as 31 plus 1 to spare. The arrow's room is included whether or not
        // the section is sorted, so a click on the header doesn't change the column's width.
        const QString label = model() ? model()->headerData(section, orientation()).toString() : QString();
        // Whole pixels up from the fractional width: the label is shortened only when it doesn't fit in full.
        return 2 * labelPadding() + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(label))) + 1 + arrowWidth()
            + arrowGap();
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        // Filled in by the base class with the section's label, alignment and sort state. The
        // style then draws the bare section from it (CE_HeaderSection), without label or arrow,
        // which follow below. The save and restore around that call keep the style's painter
        // changes out of them.
        QStyleOptionHeader option;
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        const QString label = option.text;
        const bool right = option.textAlignment & Qt::AlignRight;
        const auto sort = option.sortIndicator;
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        painter->restore();

        const QFontMetrics fm = fontMetrics();
        QRect text = rect.adjusted(labelPadding(), 0, -labelPadding(), 0);
        if (logicalIndex == int(WatchlistColumn::Coin))
            text.setLeft(rect.left() + WatchlistDelegate::coinTextOffset(fm));
        // Taken off the label's width even when no arrow is drawn, so that the label is shortened
        // at the same letter sorted or unsorted.
        const int room = arrowWidth() + arrowGap();
        const QString shown = fm.elidedText(label, Qt::ElideRight, std::max(0, text.width() - room));
        const int width = fm.horizontalAdvance(shown);
        painter->save();
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(text, int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter), shown);
        // The option only tells whether this section is the sorted one; the direction is asked of
        // the header itself.
        if (sort != QStyleOptionHeader::None) {
            // Up for ascending, down for descending, whatever the style would draw.
            const bool ascending = sortIndicatorOrder() == Qt::AscendingOrder;
            const double w = arrowWidth(), h = w * 0.6;
            // The arrow stands left of a right-aligned label and right of a left-aligned one. With
            // a font height of 16 it is 8 wide with a gap of 3. If text.right() is 99 and the
            // label 30 wide, the label starts at 70 and the arrow runs from 59 to 67. The 1 is
            // added because QRect::right() is the last pixel inside.
            const double x = right ? text.right() + 1 - width - arrowGap() - w : text.left() + width + arrowGap();
            const double cy = rect.center().y() + 0.5;
            const QPolygonF arrow = ascending
                ? QPolygonF({ QPointF(x, cy + h / 2), QPointF(x + w, cy + h / 2), QPointF(x + w / 2, cy - h / 2) })
                : QPolygonF({ QPointF(x, cy - h / 2), QPointF(x + w, cy - h / 2), QPointF(x + w / 2, cy + h / 2) });
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(QPalette::ButtonText));
            painter->drawPolygon(arrow);
        }
        painter->restore();
    }

private:
    int labelPadding() const { return WatchlistDelegate::padding(fontMetrics()); }
    // Grows with the font; the lower bounds here and in arrowGap() keep the arrow recognisable and
    // apart from the label in small fonts.
    int arrowWidth() const { return std::max(7, fontMetrics().height() / 2); }
    int arrowGap() const { return std::max(3, fontMetrics().height() / 5); }
};

} // namespace

// The table: its columns fitted to its width, the keyboard's cursor kept on the coin cell (whose accessible text is
// the row's sentence), and a click, a double click or Enter passed on as the row's coin.
class WatchlistTable final : public QTableView
{
public:
    WatchlistTable(WatchlistModel *model, WatchlistDelegate *delegate, QWidget *parent)
        : QTableView(parent)
        , m_model(model)
        , m_delegate(delegate)
        , m_header(new WatchlistHeader(Qt::Horizontal, this))
    {
        setHorizontalHeader(m_header);
        setModel(model);
        setItemDelegate(delegate);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One stop for Tab: the arrows move inside the table, Tab goes on.
        setTabKeyNavigation(false);
        setAccessibleName(QStringLiteral("Watchlist"));
        setWordWrap(false);
        setShowGrid(false);
        // The rows' bands are painted here in one pass (see paintEvent) rather than the base under all and the
        // alternate colour over every second row.
        setAlternatingRowColors(false);
        viewport()->setAutoFillBackground(false);
        // A promise to Qt that paintEvent() fills its whole area, since nothing is erased
        // beforehand. A pixel left out there would keep old content, such as traces of scrolled
        // rows.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        setCornerButtonEnabled(false);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        viewport()->setCursor(Qt::PointingHandCursor);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Fixed keeps the user from dragging the borders, while setColumnWidth() still works: the
        // widths belong to fitColumns().
        m_header->setSectionResizeMode(QHeaderView::Fixed);
        m_header->setStretchLastSection(false);
        m_header->setHighlightSections(false);
        m_header->setSectionsClickable(true);
        m_header->setSortIndicatorShown(true);
        // A third click on a header returns to the favourites' order.
        m_header->setSortIndicatorClearable(true);
        // Cleared before sorting is enabled, because setSortingEnabled(true) sorts at once by the
        // header's current section. The table thus starts in the favourites' order.
        m_header->setSortIndicator(-1, Qt::AscendingOrder);
        setSortingEnabled(true);
        setRowHeights();

        // A new text, row order or header label can change widths and the rows that need a span,
        // so both are redone. The connections follow setModel(), so the view's own slots for these
        // signals run first.
        const auto changed = [this] {
            m_measured = false;
            refreshSpans();
            fitColumns();
        };
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::headerDataChanged, this, changed);
        connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
            // Remembered before activate(), whose callback may change the model. The coin column's
            // index stands for the row, so that two clicks in different cells of one row compare
            // equal.
            m_clicked = index.siblingAtColumn(0);
            activate(index);
        });
        // A double click's first click has charted its row already; one whose first click hit another row charts it.
        connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.siblingAtColumn(0) != m_clicked)
                activate(index);
            m_clicked = QPersistentModelIndex();
        });
    }

    // Called with the coin id of the activated row. It takes the place of a signal, as the class
    // has no Q_OBJECT, and may be empty, which activate() checks.
    std::function<void(const QString &)> onActivated;

    void fitColumns()
    {
        // Hiding or resizing columns can make a scroll bar come or go, which resizes the viewport
        // and leads back here through resizeEvent(). The flag ends that recursion.
        if (m_fitting || !model())
            return;
        m_fitting = true;
        measure();
        const int available = std::max(0, viewport()->width());
        std::vector<int> widths(m_widths.begin(), m_widths.end());
        // The coin column enters the choice with its least width, so a long name is shortened
        // before another column is dropped. This is a copy; m_widths keeps the wanted widths.
        widths[size_t(WatchlistColumn::Coin)] = m_coinMinimum;
        const std::vector<bool> shown = WatchlistColumnsThatFit(widths, available);
        int others = 0, count = 0;
        for (int c = 1; c < WatchlistColumnCount; ++c) {
            if (shown[size_t(c)]) {
                others += m_widths[size_t(c)];
                ++count;
            }
        }
        // With 704 available, 400 for five other columns and a coin between 120 and 180, the coin
        // gets 180 and 124 are spare. Divided by six columns that is a share of 20, which makes
        // 700 in total, and the last column takes the remaining 4. If even the minimum doesn't
        // fit, the coin keeps it and the table scrolls sideways.
        const int coin = std::clamp(available - others, m_coinMinimum, std::max(m_coinMinimum, m_widths[0]));
        // Room left over is shared out, so that the columns fill the panel with their numbers to the right.
        const int spare = std::max(0, available - others - coin);
        const int share = spare / (count + 1);
        int given = coin + share;
        setColumnWidth(0, given);
        // Stays at the coin column when no other is shown, so the rounding rest then goes there.
        int lastShown = 0;
        for (int c = 1; c < WatchlistColumnCount; ++c) {
            setColumnHidden(c, !shown[size_t(c)]);
            if (!shown[size_t(c)])
                continue;
            setColumnWidth(c, m_widths[size_t(c)] + share);
            given += m_widths[size_t(c)] + share;
            lastShown = c;
        }
        if (given < available)
            setColumnWidth(lastShown, columnWidth(lastShown) + available - given);
        m_fitting = false;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        // Only the room has changed, not the content, so the measured widths are used again.
        fitColumns();
    }

    void changeEvent(QEvent *event) override
    {
        QTableView::changeEvent(event);
        // Font and style enter into the text widths and row heights, so the cached measurements
        // are dropped. The base class handles the event first.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            setRowHeights();
            m_measured = false;
            fitColumns();
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        {
            // Kept in a scope of its own: this painter must be gone before
            // QTableView::paintEvent() opens another on the same viewport.
            QPainter painter(viewport());
            const QRect area = event->rect();
            const QBrush base = palette().brush(QPalette::Base), alternate = palette().brush(QPalette::AlternateBase);
            const int rows = m_model->rowCount();
            // rowAt() gives -1 when no row lies at that height. Starting from row 0 then still
            // works: the bands outside the area are clipped, and y ends below the last row.
            int row = rows > 0 ? std::max(0, rowAt(area.top())) : 0;
            int y = area.top();
            for (; row < rows && y <= area.bottom(); ++row) {
                const int top = rowViewportPosition(row), height = rowHeight(row);
                if (height <= 0)
                    continue;
                // The band spans the painted width, also beyond the last column. The colour goes
                // by the row's place in the view, so the stripes stay regular after a sort.
                painter.fillRect(QRect(area.left(), top, area.width(), height), row % 2 ? alternate : base);
                y = top + height;
            }
            // The room below the last row, or the whole area of an empty table, has to be filled
            // as well, as the viewport is declared opaque.
            if (y <= area.bottom())
                painter.fillRect(QRect(area.left(), y, area.width(), area.bottom() - y + 1), base);
        }
        QTableView::paintEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            event->accept();
            // The coin is now chosen by key, so the remembered click no longer tells which row was
            // activated last.
            m_clicked = QPersistentModelIndex();
            activate(currentIndex());
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        QTableView::mousePressEvent(event);
        // The base class has just made the clicked cell current; the cursor goes back to the coin
        // cell while the selection stays.
        keepCursorOnCoin();
    }

    // Up and down move between rows on the coin cell; left and right scroll a table wider than the panel.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const int rows = model() ? model()->rowCount() : 0;
        switch (action) {
        case MoveLeft:
        case MoveRight:
            // The current index is returned unchanged, so these keys move the scroll bar but
            // neither cursor nor selection.
            horizontalScrollBar()->triggerAction(
                action == MoveLeft ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
            return currentIndex();
        case MoveHome:
            // Home and End go to the first and last row, not to the ends of the current one. An
            // empty table gives an invalid index.
            return rows > 0 ? model()->index(0, 0) : QModelIndex();
        case MoveEnd:
            return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
        default: {
            // The base class works out the target row, for paging too; its column is replaced by
            // the coin's. An invalid result is passed on as it is.
            const QModelIndex next = QTableView::moveCursor(action, modifiers);
            return next.isValid() ? next.siblingAtColumn(0) : next;
        }
        }
    }

private:
    void activate(const QModelIndex &index)
    {
        // The model answers IdRole for every column, so the cell that was hit doesn't matter. An
        // invalid index yields an empty id and activates nothing.
        const QString id = index.data(WatchlistModel::IdRole).toString();
        if (!id.isEmpty() && onActivated)
            onActivated(id);
    }

    void keepCursorOnCoin()
    {
        const QModelIndex current = currentIndex();
        // NoUpdate moves the current index alone and leaves the selected row as it is.
        if (current.isValid() && current.column() != 0)
            selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    }

    void setRowHeights()
    {
        const int height = WatchlistDelegate::rowHeight(font());
        // The header's lower limit on section sizes is reduced to 1, so that the delegate's
        // rowHeight() alone decides. The rows share the default size instead of being sized one by
        // one.
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setDefaultSectionSize(height);
    }

    // A favourite CoinGecko doesn't name says so across the cells after its id.
    void refreshSpans()
    {
        // Spans are tied to positions in the view, not to coins. After a sort or a reset the old
        // ones would cover the wrong rows, so they are dropped and set anew.
        clearSpans();
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (!m_model->shownAt(row).found)
                setSpan(row, 1, 1, WatchlistColumnCount - 1);
        }
    }

    void measure()
    {
        // Measuring goes through every cell, so the result is kept until a model signal or a
        // change of font or style clears the flag. Resizing the panel doesn't measure again.
        if (m_measured)
            return;
        m_measured = true;
        const QFont f = font();
        // The header labels set the least widths; the cells below can only widen them.
        for (int c = 0; c < WatchlistColumnCount; ++c)
            m_widths[size_t(c)] = m_header->contentWidth(c);
        for (int row = 0; row < m_model->rowCount(); ++row) {
            for (int c = 0; c < WatchlistColumnCount; ++c) {
                m_widths[size_t(c)]
                    = std::max(m_widths[size_t(c)], m_delegate->contentWidth(m_model->index(row, c), f));
            }
        }
        // Without rows no cell asks for the line's width, and the header label alone would decide
        // it.
        if (m_model->rowCount() == 0)
            m_widths[size_t(WatchlistColumn::Sparkline)] = WatchlistDelegate::sparklineWidth(f);
        // A long name may be shortened: the coin column asks for no more than about twenty-five letters, and keeps
        // room for about eleven (most names whole) before other columns are left out.
        m_coinMinimum
            = std::min(std::max(WatchlistDelegate::coinMinimumWidth(f), m_header->contentWidth(0)), m_widths[0]);
        // The minimum was limited to the content's width above, so only the upper bound can take
        // effect here. With a minimum of 110 and letters 8 wide on average, the limit is 110 + 14
        // * 8 = 222: a name needing 300 gets 222, one needing 160 keeps 160.
        m_widths[0] = std::clamp(m_widths[0], m_coinMinimum, m_coinMinimum + QFontMetrics(f).averageCharWidth() * 14);
    }

    WatchlistModel *m_model;
    WatchlistDelegate *m_delegate;
    WatchlistHeader *m_header;
    // The widths the contents ask for, hidden columns included; the widths in use also contain the
    // shared spare room.
    std::array<int, WatchlistColumnCount> m_widths {};
    int m_coinMinimum = 0;
    bool m_measured = false;
    bool m_fitting = false;
    // The coin cell of the last clicked row. Being persistent, it follows its row through a sort
    // and turns invalid when the model is reset.
    QPersistentModelIndex m_clicked;
};

WatchlistPanel::WatchlistPanel(const LocaleFormats &locale, QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_model(new WatchlistModel(locale, this))
    , m_delegate(new WatchlistDelegate(*m_model, this))
{
    setObjectName(QStringLiteral("WatchlistPanel"));
    m_notice = new InfoBar(this);
    m_notice->setObjectName(QStringLiteral("WatchlistNotice"));
    m_table = new WatchlistTable(m_model, m_delegate, this);
    m_table->setObjectName(QStringLiteral("WatchlistTable"));
    // Passes the table's activation on as the panel's own signal.
    m_table->onActivated = [this](const QString &id) { emit coinActivated(id); };
    m_fetched = new QLabel(this);
    m_fetched->setObjectName(QStringLiteral("WatchlistFetched"));
    m_fetched->setTextFormat(Qt::PlainText);
    m_fetched->setWordWrap(true);
    // Hidden until showFetched() has a valid time to show.
    m_fetched->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_notice);
    layout->addWidget(m_table, 1);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(6, 0, 6, 4);
    footer->addWidget(m_fetched);
    layout->addLayout(footer);
    setFocusProxy(m_table);

    // Also reports changes made through setSort(), not just clicks on the header. The column is -1
    // when the favourites' order is back.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
        [this](int column, Qt::SortOrder order) { emit sortChanged(column, order); });
}

void WatchlistPanel::setLines(std::vector<WatchlistLine> lines, const QDateTime &fetched)
{
    m_model->setLines(std::move(lines));
    m_fetchedAt = fetched;
    // New lines count as current, so the muted look is taken off along with the update of the
    // fetch time.
    setStale(false);
    showFetched();
}

void WatchlistPanel::setCurrency(const QString &code, const QString &text)
{
    m_model->setCurrency(code, text);
}

void WatchlistPanel::setFullPrecision(bool on)
{
    m_model->setFullPrecision(on);
}

void WatchlistPanel::setLocale(const LocaleFormats &locale)
{
    // The panel keeps its own copy for the footer's time, which the model doesn't format; hence
    // showFetched() below.
    m_locale = locale;
    m_model->setLocale(locale);
    showFetched();
}

void WatchlistPanel::setStale(bool stale)
{
    if (stale == m_delegate->isStale())
        return;
    m_delegate->setStale(stale);
    // Staleness affects the drawing alone. Repainting the viewport is enough, and without a model
    // signal the columns aren't measured again.
    m_table->viewport()->update();
}

bool WatchlistPanel::isStale() const
{
    return m_delegate->isStale();
}

void WatchlistPanel::setNotice(const QString &text)
{
    m_notice->setText(text);
}

QString WatchlistPanel::notice() const
{
    return m_notice->text();
}

void WatchlistPanel::setChartedCoin(const QString &id)
{
    m_model->setChartedCoin(id);
}

int WatchlistPanel::sortColumn() const
{
    return m_model->sortColumn();
}

Qt::SortOrder WatchlistPanel::sortOrder() const
{
    return m_model->sortOrder();
}

void WatchlistPanel::setSort(int column, Qt::SortOrder order)
{
    // Set on the header rather than the model: the indicator's change makes the view sort the
    // model, so arrow and rows agree. A column outside the table is turned into -1, the
    // favourites' order.
    m_table->horizontalHeader()->setSortIndicator(column >= 0 && column < WatchlistColumnCount ? column : -1, order);
}

QTableView *WatchlistPanel::table() const
{
    return m_table;
}

void WatchlistPanel::showFetched()
{
    // Without a valid fetch time the label is emptied and hidden, so the footer shows no text.
    m_fetched->setText(m_fetchedAt.isValid() ? LastUpdatedText(m_fetchedAt, m_locale) : QString());
    m_fetched->setVisible(m_fetchedAt.isValid());
}
