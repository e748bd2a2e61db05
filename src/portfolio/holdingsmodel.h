#pragma once

#include "core/localeformats.h"
#include "portfoliolook.h"
#include "valuation.h"

#include <QAbstractTableModel>

/// The holdings table: a row a coin held now, largest value first (coins without a price last), and a total row.
/// Figures are right-aligned texts; a figure that is not known is "—" with a tooltip (and, for a screen reader,
/// a text) saying why. Profits and losses carry their sign and their colour.
class HoldingsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Coin, Amount, AverageCost, Value, Profit, ProfitPercent, Share, ColumnCount };

    explicit HoldingsModel(QObject *parent = nullptr);

    void setValuation(const PortfolioValuation &valuation, const QString &currencyText, const LocaleFormats &locale);
    void setColours(const PortfolioColours &colours);
    /// The coin of a row; empty for the total row.
    QString coinAt(int row) const;
    /// The row of the totals, the last.
    int totalRow() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Cell
    {
        QString text;
        QString why; // why the figure is unknown; empty when it is known
        int sign = 0; // of a profit or loss: its colour
    };
    Cell cell(int row, int column) const;

    QList<HoldingValue> m_rows;
    PortfolioValuation m_totals; // rows left out
    QString m_currencyText;
    LocaleFormats m_locale;
    PortfolioColours m_colours;
};
