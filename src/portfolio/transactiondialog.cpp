/*
 * Builds the form for one transaction and converts both ways between its fields and a Transaction.
 * setTransaction() writes numbers in a form that transaction() can parse back with the same
 * locale's decimal separator. The kind chosen decides which fields count: kindChanged() disables
 * price, currency and fee for transfers, and transaction() then leaves them out whatever they
 * still hold. Save runs accept(), which hands the fields' transaction to the checker and closes
 * the dialog only when no reasons come back.
 */
#include "transactiondialog.h"

#include "portfoliowindowtext.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "portfoliolook.h"

namespace {

// An unset number becomes an empty text, so a missing fee isn't shown as a fee of 0.
QString NumberText(std::optional<double> number, const LocaleFormats &locale)
{
    if (!number)
        return {};
    // As typed: no digit grouping, so that the text reads back.
    LocaleFormats plain = locale;
    plain.thousandsSeparator = QChar();
    return AmountText(*number, plain);
}

} // namespace

TransactionDialog::TransactionDialog(const QString &title, const QStringList &coins, const QString &currency,
    Checker checker, const LocaleFormats &locale, QWidget *parent)
    : QDialog(parent)
    , m_checker(std::move(checker))
    , m_locale(locale)
{
    setObjectName(QStringLiteral("TransactionDialog"));
    setWindowTitle(title);

    m_date = new QDateTimeEdit(this);
    m_date->setObjectName(QStringLiteral("DateEdit"));
    // timeMs counts in UTC, so the field shows and reads UTC too; in local time the same typed
    // text would mean another moment.
    m_date->setTimeSpec(Qt::UTC);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_date->setCalendarPopup(true);
    // The lower limit is timeMs 0, so the field can't give a negative time; the upper one is the
    // last second that a four-digit year can show.
    m_date->setMinimumDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    m_date->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));

    m_coin = new QComboBox(this);
    m_coin->setObjectName(QStringLiteral("CoinBox"));
    m_coin->setEditable(true);
    // Without this, Return in the editable box would add the typed text to the list.
    m_coin->setInsertPolicy(QComboBox::NoInsert);
    m_coin->addItems(coins);
    // Adding items to an empty box selects the first one; -1 undoes that, so no coin is chosen by
    // default and the placeholder shows.
    m_coin->setCurrentIndex(-1);
    m_coin->lineEdit()->setPlaceholderText(QStringLiteral("such as bitcoin"));

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("KindBox"));
    // Each entry carries its kind as item data, so reading and setting the kind depends on neither
    // the entry's position nor its text.
    for (TransactionKind kind :
        { TransactionKind::Buy, TransactionKind::Sell, TransactionKind::TransferIn, TransactionKind::TransferOut })
        m_kind->addItem(TransactionKindText(kind), int(kind));

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("AmountEdit"));
    m_amount->setAlignment(Qt::AlignRight);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("PriceEdit"));
    m_price->setAlignment(Qt::AlignRight);
    m_price->setPlaceholderText(QStringLiteral("per coin"));
    m_currency = new QComboBox(this);
    m_currency->setObjectName(QStringLiteral("CurrencyBox"));
    m_currency->setEditable(true);
    m_currency->setInsertPolicy(QComboBox::NoInsert);
    QStringList codes { QStringLiteral("usd"), QStringLiteral("eur"), QStringLiteral("gbp"), QStringLiteral("cad"),
        QStringLiteral("try"), QStringLiteral("btc"), QStringLiteral("bnb") };
    // A currency outside the list goes first, one in it isn't repeated: "jpy" gives jpy, usd, eur
    // and so on.
    if (!currency.isEmpty() && !codes.contains(currency))
        codes.prepend(currency);
    m_currency->addItems(codes);
    // In an editable box this sets the edit text itself, so an empty currency leaves the field
    // empty instead of showing the first code.
    m_currency->setCurrentText(currency);
    m_fee = new QLineEdit(this);
    m_fee->setObjectName(QStringLiteral("FeeEdit"));
    m_fee->setAlignment(Qt::AlignRight);
    m_fee->setPlaceholderText(QStringLiteral("optional"));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("NoteEdit"));

    // Wide enough for an amount with all its digits and a long coin id.
    for (QWidget *field : std::initializer_list<QWidget *> { m_coin, m_amount, m_price, m_fee, m_note })
        field->setMinimumWidth(fontMetrics().horizontalAdvance(u'0') * 24);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Date and time (UTC):"), m_date);
    form->addRow(QStringLiteral("C&oin:"), m_coin);
    form->addRow(QStringLiteral("&Kind:"), m_kind);
    form->addRow(QStringLiteral("&Amount:"), m_amount);
    form->addRow(QStringLiteral("&Price:"), m_price);
    form->addRow(QStringLiteral("C&urrency:"), m_currency);
    form->addRow(QStringLiteral("&Fee:"), m_fee);
    form->addRow(QStringLiteral("&Note:"), m_note);

    m_problemsLabel = new QLabel(this);
    m_problemsLabel->setObjectName(QStringLiteral("ProblemsLabel"));
    // Reasons name coin ids as typed: never markup.
    m_problemsLabel->setTextFormat(Qt::PlainText);
    m_problemsLabel->setWordWrap(true);
    m_problemsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problemsLabel->setVisible(false);
    QPalette warning = m_problemsLabel->palette();
    warning.setColor(QPalette::WindowText, PortfolioColoursFor(IsDarkPalette(palette())).loss);
    m_problemsLabel->setPalette(warning);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TransactionDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TransactionDialog::reject);
    // Connected only after the kinds are added: the first addItem() already changes the index, and
    // kindChanged() needs fields that are made later than m_kind.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TransactionDialog::kindChanged);

    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(m_problemsLabel);
    column->addWidget(m_buttons);
    // The first index was set before the connection, so the initial enabled state is set here.
    kindChanged();
}

// Unset values clear their fields, except the currency: a transaction without one, such as a
// transfer, keeps the code already in the box. The id isn't kept, so a caller that edits has to
// remember it.
void TransactionDialog::setTransaction(const Transaction &t)
{
    m_date->setDateTime(QDateTime::fromMSecsSinceEpoch(t.timeMs, Qt::UTC));
    m_coin->setCurrentText(t.coin);
    m_kind->setCurrentIndex(m_kind->findData(int(t.kind)));
    // An amount not above 0, such as that of a fresh Transaction, leaves the field empty for
    // typing.
    m_amount->setText(t.amount > 0 ? NumberText(t.amount, m_locale) : QString());
    m_price->setText(NumberText(t.price, m_locale));
    if (!t.currency.isEmpty())
        m_currency->setCurrentText(t.currency);
    m_fee->setText(NumberText(t.fee, m_locale));
    m_note->setText(t.note);
    kindChanged();
}

Transaction TransactionDialog::transaction() const
{
    Transaction t;
    t.timeMs = m_date->dateTime().toMSecsSinceEpoch();
    t.coin = m_coin->currentText().trimmed();
    t.kind = TransactionKind(m_kind->currentData().toInt());
    // The amount is a plain double and can't be unset, so NaN marks a text that isn't a number; a
    // comparison such as amount > 0 is false for it.
    t.amount = TypedNumber(m_amount->text(), m_locale.decimalSeparator).value_or(std::nan(""));
    if (IsTrade(t.kind)) {
        t.price = TypedNumber(m_price->text(), m_locale.decimalSeparator);
        // Codes are lower-case: " USD " becomes "usd".
        t.currency = m_currency->currentText().trimmed().toLower();
        t.fee = TypedNumber(m_fee->text(), m_locale.decimalSeparator);
    }
    t.note = m_note->text();
    return t;
}

// Disabling a field keeps its text, so switching from a buy to a transfer and back brings the
// typed price and fee back.
void TransactionDialog::kindChanged()
{
    const bool trade = IsTrade(TransactionKind(m_kind->currentData().toInt()));
    m_price->setEnabled(trade);
    m_currency->setEnabled(trade);
    m_fee->setEnabled(trade);
}

void TransactionDialog::accept()
{
    // Calling an empty std::function would throw, so without a checker there are no reasons and
    // the dialog closes.
    m_problems = m_checker ? m_checker(transaction()) : QStringList();
    if (m_problems.isEmpty()) {
        m_problemsLabel->setVisible(false);
        QDialog::accept();
        return;
    }
    // A single reason follows on the same line; several go below it, each on a bulleted line of
    // its own.
    QString text
        = m_problems.size() == 1 ? QStringLiteral("Can't save: ") + m_problems.first() : QStringLiteral("Can't save:");
    if (m_problems.size() > 1) {
        for (const QString &problem : std::as_const(m_problems))
            text += QStringLiteral("\n\u2022 ") + problem;
    }
    m_problemsLabel->setText(text);
    m_problemsLabel->setAccessibleDescription(text);
    m_problemsLabel->setVisible(true);
    // The label takes no room while hidden, so the dialog is resized once it shows.
    adjustSize();
}
