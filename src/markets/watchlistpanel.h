#pragma once

#include "core/localeformats.h"
#include "marketrow.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <vector>

class InfoBar;
class QLabel;
class QTableView;
class WatchlistDelegate;
class WatchlistModel;
class WatchlistTable;

/// The watchlist: a table of the favourites (coin, price, 1 h, 24 h and 7 d change, the 7-day line, market cap, 24 h
/// volume, rank) with a line of its own above it that says in plain words why the rows may be old ("Offline: ...",
/// the rate limit's countdown, a failure's reason), and when they were downloaded below it. One Tab stop: the arrows
/// move between the rows. A click, Enter or a double click on a row asks for its coin on the chart. The columns that
/// don't fit the panel's width at their content's width are left out from the right; coin, price and the 24-hour
/// change always show. It draws in the application's palette and font, and follows their changes.
class WatchlistPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit WatchlistPanel(const LocaleFormats &locale, QWidget *parent = nullptr);

    /// The rows of a good reply (LineUpWithFavorites over the favourites) and when it was downloaded. The rows are
    /// no longer stale; the sort and the selected coin are kept.
    void setLines(std::vector<WatchlistLine> lines, const QDateTime &fetched);
    /// The window's currency: its code ("usd") and its text as the window shows it ("USD").
    void setCurrency(const QString &code, const QString &text);
    /// "Full Precision Prices".
    void setFullPrecision(bool on);
    void setLocale(const LocaleFormats &locale);
    /// Draws the rows muted (a refresh failed since they were downloaded), as the chart draws old data.
    void setStale(bool stale);
    bool isStale() const;
    /// The panel's own line: why the rows could not be refreshed, or the rate limit's countdown, in plain text;
    /// empty hides it.
    void setNotice(const QString &text);
    QString notice() const;
    /// The coin on the chart: its row is marked (a marker and its name in bold). Empty for none.
    void setChartedCoin(const QString &id);

    /// The sort to keep in the settings: a column (WatchlistColumn) and its order; -1 is the favourites' order.
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    /// Sorts as kept (a column out of range: the favourites' order).
    void setSort(int column, Qt::SortOrder order);

    QTableView *table() const;
    WatchlistModel *model() const { return m_model; }

signals:
    /// A row was clicked, double-clicked or chosen with Enter: chart this coin.
    void coinActivated(const QString &id);
    /// The user sorted by another column or order (a click on a header).
    void sortChanged(int column, Qt::SortOrder order);

private:
    void showFetched();

    LocaleFormats m_locale;
    WatchlistModel *m_model = nullptr;
    WatchlistDelegate *m_delegate = nullptr;
    WatchlistTable *m_table = nullptr;
    InfoBar *m_notice = nullptr;
    QLabel *m_fetched = nullptr;
    QDateTime m_fetchedAt;
};
