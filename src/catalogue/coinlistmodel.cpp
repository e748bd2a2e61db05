/*
 * Presents the catalogue's shown records as a read-only table of three columns, fetching a cell's
 * text from the catalogue when a view asks for it. m_rows is refreshed at the end of a rebuild and
 * caps what views see, so code that replaces the shown records has to do it through rebuild, while
 * a changed tick needs only rowChanged.
 */
#include "coinlistmodel.h"

#include "coincatalogue.h"

#include <algorithm>

CoinListModel::CoinListModel(const CoinCatalogue &catalogue, QObject *parent)
    : QAbstractTableModel(parent)
    , m_catalogue(catalogue)
{ }

int CoinListModel::rowCount(const QModelIndex &parent) const
{
    // Taking the smaller count keeps rows valid if the records shrink outside a rebuild: m_rows 10
    // with 4 records left gives 4. The table is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_rows, m_catalogue.ShownRecords().size()));
}

int CoinListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CoinListModel::data(const QModelIndex &index, int role) const
{
    // checkIndex tests the row against rowCount(), which keeps the at() below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TMyRecord &record = m_catalogue.ShownRecords().at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return m_catalogue.text(record.FColumn1);
        case 1:
            return m_catalogue.text(record.FColumn2);
        case 2:
            return m_catalogue.text(record.FColumn3);
        }
    }
    if (role == Qt::CheckStateRole && index.column() == 0)
        return record.FChecked ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant CoinListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return QStringLiteral("ID");
    case 1:
        return QStringLiteral("Name");
    case 2:
        return QStringLiteral("Symbol");
    }
    return {};
}

Qt::ItemFlags CoinListModel::flags(const QModelIndex &index) const
{
    // Not user-checkable: the picker toggles ticks itself (a press on the tick box, or Space).
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CoinListModel::rebuild(const std::function<void()> &change)
{
    beginResetModel();
    // endResetModel must follow whatever change does, a thrown read error included.
    struct EndReset
    {
        CoinListModel *model;
        ~EndReset()
        {
            // The count must be stored before endResetModel, since views ask for rowCount() while
            // they handle the reset.
            model->m_rows = int(model->m_catalogue.ShownRecords().size());
            model->endResetModel();
        }
    } endReset { this };
    change();
}

void CoinListModel::rowChanged(int k)
{
    if (k < 0 || k >= rowCount())
        return;
    emit dataChanged(index(k, 0), index(k, columnCount() - 1), { Qt::CheckStateRole });
}
