#pragma once

#include "core/localeformats.h"
#include "transaction.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

/// The transactions table: newest first (equal times: the later entry first). Numbers are right-aligned; a
/// transaction still waiting to be saved is in italics and says so in its tooltip, as does one that the holdings
/// leave out (a sell beyond what was held, written by another program).
class TransactionsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Coin, Kind, Amount, Price, Currency, Fee, Note, ColumnCount };

    explicit TransactionsModel(QObject *parent = nullptr);

    /// problems: why the holdings leave a transaction out, by its id.
    void setTransactions(
        const QList<Transaction> &transactions, const QHash<qint64, QString> &problems, const LocaleFormats &locale);
    /// The problems alone (the figures come after the transactions).
    void setProblems(const QHash<qint64, QString> &problems);
    const Transaction &transactionAt(int row) const { return m_rows[row]; }
    /// The row of the transaction with this id, or -1.
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(const Transaction &t, int column) const;

    QList<Transaction> m_rows;
    QHash<qint64, QString> m_problems;
    LocaleFormats m_locale;
};
