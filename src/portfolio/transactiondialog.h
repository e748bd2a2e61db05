#pragma once

#include "core/localeformats.h"
#include "transaction.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

/// A transaction to add or edit: date and time in UTC, coin id (the favourites offered, any id typed), kind,
/// amount, and for buys and sells the price, its currency and an optional fee; a note. Save checks it with the
/// checker given (CheckTransaction() against the portfolio) and, while there are reasons not to, lists them in
/// the dialog as plain text and stays open.
class TransactionDialog final : public QDialog
{
    Q_OBJECT

public:
    /// Why the transaction can't be saved; empty when it can.
    using Checker = std::function<QStringList(const Transaction &transaction)>;

    TransactionDialog(const QString &title, const QStringList &coins, const QString &currency, Checker checker,
        const LocaleFormats &locale, QWidget *parent = nullptr);

    /// Fills the fields with a transaction (to edit it).
    void setTransaction(const Transaction &transaction);
    /// The transaction as the fields give it (id 0). A number field that holds no number gives NaN, which the
    /// checks name; an empty price or fee gives none.
    Transaction transaction() const;
    /// The reasons shown, from the last Save.
    QStringList problems() const { return m_problems; }

    /// Saves when the checker finds nothing against it; else shows why.
    void accept() override;

private:
    void kindChanged();

    Checker m_checker;
    LocaleFormats m_locale;
    QStringList m_problems;
    QDateTimeEdit *m_date = nullptr;
    QComboBox *m_coin = nullptr;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_price = nullptr;
    QComboBox *m_currency = nullptr;
    QLineEdit *m_fee = nullptr;
    QLineEdit *m_note = nullptr;
    QLabel *m_problemsLabel = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
