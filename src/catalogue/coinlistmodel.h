#pragma once

#include <QAbstractTableModel>
#include <functional>

class CoinCatalogue;

/// The picker's rows: reads the catalogue's ShownRecords on demand and holds no rows of its own.
/// Columns "ID", "Name", "Symbol"; the tick shows as the first column's check state. It shows no rows
/// until its first rebuild, and never more than ShownRecords holds.
class CoinListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CoinListModel(const CoinCatalogue &catalogue, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Runs change (which rebuilds ShownRecords) inside a model reset.
    void rebuild(const std::function<void()> &change);
    /// Row k's tick changed.
    void rowChanged(int k);

private:
    const CoinCatalogue &m_catalogue;
    int m_rows = 0;
};
