#pragma once

#include "core/localeformats.h"
#include "marketrow.h"
#include "sparkline.h"
#include "watchlistcolumns.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

/// The watchlist's rows: one per favourite in the favourites' order, or sorted by a column (sort(); column -1 is
/// the favourites' order again). Its texts follow the chart's number rules in the user's locale; an unknown value
/// shows as unknown ("—"), never as 0, and a favourite CoinGecko doesn't name as its id with "not found on
/// CoinGecko". Each row's texts are made once when the rows, the currency or the precision change, not when drawn.
class WatchlistModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// What a cell shows, beside its text: the sign of a change (for its colour), and whether the row is found.
    enum Role {
        SignRole = Qt::UserRole + 1, ///< int: 1 up, -1 down, 0 unchanged or unknown (change columns)
        IdRole, ///< QString: the coin id
        FoundRole, ///< bool: CoinGecko named the coin
        KnownRole, ///< bool: the cell's value is known
        ChartedRole, ///< bool: the row's coin is the one on the chart
    };

    /// What the delegate draws of a row, made once per change of the rows.
    struct Shown
    {
        std::array<QString, WatchlistColumnCount> texts; ///< as drawn; "—" where unknown
        std::array<QString, WatchlistColumnCount> spoken; ///< for a screen reader
        QString name; ///< the coin cell's name (or the id), on one line
        QString symbol; ///< in capitals; empty when unknown
        QString toolTip;
        std::array<int, 3> signs {}; ///< 1h, 24h, 7d: 1, -1 or 0
        SparklineSummary sparkline;
        bool found = false;
    };

    static QString unknownText() { return QStringLiteral("—"); }

    explicit WatchlistModel(const LocaleFormats &locale, QObject *parent = nullptr);

    /// New lines (LineUpWithFavorites): with the same favourites in the same order the rows keep their place in
    /// the view (selection included) and their sort; otherwise the model is reset.
    void setLines(std::vector<WatchlistLine> lines);
    /// The currency of the rows: its code ("usd", for the spoken sentence) and its text ("USD", as shown).
    void setCurrency(const QString &code, const QString &text);
    void setFullPrecision(bool on);
    void setLocale(const LocaleFormats &locale);
    const LocaleFormats &locale() const { return m_locale; }

    /// The coin on the chart, whose row is marked; empty for none.
    void setChartedCoin(const QString &id);
    QString chartedCoin() const { return m_charted; }

    /// The row (in view order) of a favourite; -1 when it has none.
    int rowOf(const QString &id) const;
    QString idAt(int row) const;
    /// The row's drawn texts; row in view order, valid.
    const Shown &shownAt(int row) const { return m_shown[size_t(m_order[size_t(row)])]; }
    const WatchlistLine &lineAt(int row) const { return m_lines[size_t(m_order[size_t(row)])]; }
    /// The row's place among the lines in the favourites' order (what stays with a row when it is sorted).
    int lineIndex(int row) const { return m_order[size_t(row)]; }
    int lineCount() const { return int(m_lines.size()); }

    /// Counts the changes of the rows' texts: whatever is kept for drawing a row is kept for one generation.
    quint64 generation() const { return m_generation; }

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void rebuildShown();
    Shown shownFor(const WatchlistLine &line) const;
    /// Puts the rows in the sort's order, moving the persistent indexes with them.
    void applySort();

    LocaleFormats m_locale;
    QString m_currencyCode = QStringLiteral("usd");
    QString m_currencyText = QStringLiteral("USD");
    bool m_fullPrecision = false;
    QString m_charted;
    std::vector<WatchlistLine> m_lines; ///< the favourites' order
    std::vector<Shown> m_shown; ///< per line
    std::vector<int> m_order; ///< view row -> line
    quint64 m_generation = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
