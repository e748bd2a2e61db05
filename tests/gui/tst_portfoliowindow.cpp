// The Portfolio window: a transaction added through its dialog and seen in the holdings, the totals and the value
// chart (prices and histories injected as its owner gives them, the figures worked out at once or on a worker
// thread); the dialog's reasons; Delete and Undo; a bad CSV import that changes nothing; a file that can't be read,
// reported with its path and left as it was; a busy file whose edit waits and is saved later; costs in another
// currency shown as unknown with the reason; and the colours in both looks.

#include "app/theme.h"
#include "chart/view/chartview.h"
#include "portfolio/allocationbar.h"
#include "portfolio/portfoliocsv.h"
#include "portfolio/portfoliolook.h"
#include "portfolio/portfoliowindow.h"
#include "portfolio/transactiondialog.h"
#include "portfolio/valuechartpanel.h"
#include "support/testfiles.h"
#include "unit/portfoliofixture.h"
#include "widgets/colourmaths.h"
#include "widgets/dialogs.h"
#include "widgets/infobar.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The same ids serve as the text put in the dialog's coin box, the keys of injected prices and
// histories, and the names expected in the tables.
const QString Btc = QStringLiteral("bitcoin");
const QString Eth = QStringLiteral("ethereum");

/// The fields of the transaction dialog as a user fills them, by name: "date" ("2024-03-01 00:00:00"), "coin"
/// (bitcoin), "kind" (Buy), "amount", "price", "currency" (usd), "fee", "note"; those not given as in brackets or
/// empty.
using Entry = QHash<QString, QString>;

// Searches the whole tree below the parent and ends the program when nothing matches, so callers
// use the result without a null check. A closed dialog may still wait in the window's tree, so
// fields of a dialog are looked up from that dialog and not from the window.
template <typename T> T *Find(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    // QVERIFY returns without a value, which a function returning a pointer can't do, hence
    // qFatal, which also prints the missing type and name.
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

/// The rows of a table as shown, cells joined by " | ".
QStringList Rows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        // An empty cell still takes its place between the bars, so a total row without amount and
        // cost reads "Total |  |  | ...".
        for (int c = 0; c < model.columnCount(); ++c)
            cells.append(model.index(r, c).data().toString());
        rows.append(cells.join(QStringLiteral(" | ")));
    }
    return rows;
}

/// What another store on the folder reads, one line a transaction.
QStringList InFile(const QString &folder)
{
    // A new store has nothing in memory from the window's store, so what it returns was really
    // written to the file. A change that is still waiting doesn't show here.
    PortfolioStore store(folder);
    const PortfolioStore::Status status = store.load();
    // The reason stands in for the lines, so a comparison that fails prints why the file couldn't
    // be read.
    if (status.state != PortfolioStore::State::Ready)
        return { status.reason };
    QStringList lines;
    // The kind comes from TransactionKindName and not from the dialog's label: a Buy of 0.5 gives
    // "buy bitcoin 0.5".
    for (const Transaction &t : store.transactions())
        lines.append(QStringLiteral("%1 %2 %3").arg(TransactionKindName(t.kind), t.coin).arg(t.amount));
    return lines;
}

/// Another program holding the file's write lock until it goes out of scope.
class LockHolder
{
public:
    // Uses a connection name of its own, so it stays apart from other connections in the process
    // and SQLite sees two users of one file. The file and its transactions table must exist
    // already.
    explicit LockHolder(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        m_db.setDatabaseName(path);
        QVERIFY(m_db.open());
        QSqlQuery query(m_db);
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. Others can't start a write until the ROLLBACK.
        QVERIFY2(query.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(query.lastError().text()));
        // Left uncommitted: the rollback in release() takes the note "held" away again, so the
        // user's rows come out unchanged.
        QVERIFY(query.exec(QStringLiteral("UPDATE transactions SET note = 'held'")));
    }
    ~LockHolder() { release(); }
    // May be called early and then again by the destructor; the second call finds the database
    // closed and does nothing.
    void release()
    {
        if (!m_db.isOpen())
            return;
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_db.close();
        // removeDatabase() needs every handle of the connection gone, so the member is replaced by
        // an empty one first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }

private:
    QSqlDatabase m_db;
};

QStringList Entries(const QString &folder)
{
    // Hidden files are listed too, so a stray copy or journal left beside the portfolio shows up
    // as a difference. Sorting by name lets two listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// A test opens the window on a temporary folder, drives it through its named widgets and actions,
// then checks both what is shown and what InFile() reads back. Prices and histories are handed in
// by the test itself, which plays the window's owner.
class TestPortfolioWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // What the window's file chooser returns; set it before triggering the import action.
    QString m_nextImport;

    // Builds a window on the test's folder and returns it once its first figures are done. An
    // inline limit of 0 sends the figures to a worker thread, and a retry interval of 0 makes the
    // save timer fire as soon as events run. The default interval of a minute keeps that timer out
    // of tests that don't look at it.
    std::unique_ptr<PortfolioWindow> open(qsizetype inlineLimit = 20000, int retryMs = 60000)
    {
        PortfolioWindow::Options options;
        options.folder = m_dir->path();
        // No waiting on a locked file: the edit is reported as busy straight away.
        options.store.busyTimeoutMs = 0;
        options.locale = LocaleFormats::enUS();
        // A fixed noon in UTC, so the results don't depend on the day or the time zone of the run.
        // The dates entered in the tests lie before it.
        options.clock = std::make_shared<FakeClock>(QDateTime(QDate(2024, 3, 31), QTime(12, 0), Qt::UTC));
        options.retryIntervalMs = retryMs;
        options.inlineWorkLimit = inlineLimit;
        // Reads the member when called, not now, so a test can name another file for each import
        // while the window stays open. The window must not outlive this object.
        options.chooseImportFile = [this](QWidget *) { return m_nextImport; };
        auto window = std::make_unique<PortfolioWindow>(options);
        window->setCurrency(QStringLiteral("usd"), QStringLiteral("USD"));
        window->setDays(30);
        // Has to be shown, since the tests ask isVisible(), which is false for the children of a
        // hidden window.
        window->show();
        settle(*window);
        return window;
    }

    // Runs the event loop until the figures are done, which is what lets a worker thread's result
    // reach the window. Call it after a change and before reading tables, totals or the chart.
    static void settle(const PortfolioWindow &window) { QTRY_VERIFY(!window.isCalculating()); }

    /// The transaction dialog open (those that closed may still wait to be deleted).
    static TransactionDialog *shownDialog(const PortfolioWindow &window)
    {
        for (TransactionDialog *dialog : window.findChildren<TransactionDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        qFatal("no transaction dialog open");
    }

    /// Opens the dialog with the action, fills it and presses Save; the dialog, when it stays open.
    static TransactionDialog *enter(PortfolioWindow &window, const char *action, const Entry &entry)
    {
        // The action comes back with the dialog still open, so the dialog can be found and filled
        // by the lines that follow.
        Find<QAction>(window, action)->trigger();
        TransactionDialog *dialog = shownDialog(window);
        const QString date = entry.value(QStringLiteral("date"), QStringLiteral("2024-03-01 00:00:00"));
        // Splits "2024-03-02 14:30:00" into its first 10 characters for the date and those from
        // position 11 for the time, skipping the space. UTC is given explicitly so that the stored
        // instant is the same in any time zone.
        Find<QDateTimeEdit>(*dialog, "DateEdit")
            ->setDateTime(QDateTime(QDate::fromString(date.left(10), Qt::ISODate),
                QTime::fromString(date.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC));
        Find<QComboBox>(*dialog, "CoinBox")->setCurrentText(entry.value(QStringLiteral("coin"), Btc));
        auto *kind = Find<QComboBox>(*dialog, "KindBox");
        // The text must match an entry exactly; one that isn't there gives index -1 and leaves no
        // kind chosen.
        kind->setCurrentIndex(kind->findText(entry.value(QStringLiteral("kind"), QStringLiteral("Buy"))));
        Find<QLineEdit>(*dialog, "AmountEdit")->setText(entry.value(QStringLiteral("amount")));
        Find<QLineEdit>(*dialog, "PriceEdit")->setText(entry.value(QStringLiteral("price")));
        Find<QComboBox>(*dialog, "CurrencyBox")
            ->setCurrentText(entry.value(QStringLiteral("currency"), QStringLiteral("usd")));
        Find<QLineEdit>(*dialog, "FeeEdit")->setText(entry.value(QStringLiteral("fee")));
        Find<QLineEdit>(*dialog, "NoteEdit")->setText(entry.value(QStringLiteral("note")));
        // A dialog that saved closes and is deleted.
        const QPointer<TransactionDialog> open = dialog;
        // Judging and saving happen in this click. The guarded pointer made just before turns null
        // if the dialog is deleted while settle() runs events.
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        settle(window);
        // Null means the entry was accepted, whether the dialog is deleted or only hidden by now.
        // A dialog returned was refused and shows its problems. Tests therefore write
        // QVERIFY(!enter(...)) for an entry that should go through.
        return open && open->isVisible() ? open.data() : nullptr;
    }

    static void selectRow(PortfolioWindow &window, int row)
    {
        // Rows run from the newest transaction to the oldest: with entries of 1, 2 and 3 March,
        // row 0 is that of 3 March and row 2 that of 1 March.
        Find<QTableView>(window, "TransactionsTable")->selectRow(row);
    }

    static QString text(const PortfolioWindow &window, const char *label)
    {
        return Find<QLabel>(window, label)->text();
    }

private slots:
    // Qt Test runs this before each test function and each of its data rows, so no row sees the
    // files of another.
    void init()
    {
        // Replacing the old object also removes its folder with all that is in it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_nextImport.clear();
        // Drops messages left from the test before, so that a test counts only its own.
        Dialogs::takeShown();
    }

    void addsATransactionAndSeesTheValue_data();
    void addsATransactionAndSeesTheValue();
    void dialogSaysWhyItCantSave_data();
    void dialogSaysWhyItCantSave();
    void editStartsFromTheTransaction();
    void deleteCanBeUndone();
    void badImportChangesNothing();
    void unreadableFileIsReportedAndKept_data();
    void unreadableFileIsReportedAndKept();
    void busyFileKeepsTheEditAndSavesItLater();
    void costInAnotherCurrencyIsUnknown_data();
    void costInAnotherCurrencyIsUnknown();
    void staleAndFailedHistoriesAreSaid();
    void coloursReadInBothLooks_data();
    void coloursReadInBothLooks();
};

void TestPortfolioWindow::addsATransactionAndSeesTheValue_data()
{
    QTest::addColumn<qsizetype>("inlineLimit");
    // The cast matters: QFETCH wants exactly the column's type, and a bare 20000 would be an int.
    QTest::newRow("figures at once") << qsizetype(20000);
    QTest::newRow("figures on a worker thread") << qsizetype(0);
}

// Follows one portfolio through its stages: no price, a price, a history, then a second coin whose
// history comes later. Both data rows expect the same figures, so work on a thread must not change
// a result.
void TestPortfolioWindow::addsATransactionAndSeesTheValue()
{
    QFETCH(qsizetype, inlineLimit);
    auto window = open(inlineLimit);
    // The spies start after the window has opened, so they count only what the edits below ask
    // for.
    QSignalSpy prices(window.get(), &PortfolioWindow::pricesWanted);
    QSignalSpy histories(window.get(), &PortfolioWindow::historiesWanted);

    QVERIFY(!enter(
        *window, "AddAction", { { "amount", "0.5" }, { "price", "40000" }, { "fee", "10" }, { "note", "first" } }));
    QCOMPARE(InFile(m_dir->path()), QStringList { "buy bitcoin 0.5" });
    // The owner is asked for coin ids and the currency, nothing else of the portfolio.
    QCOMPARE(prices.size(), 1);
    QCOMPARE(prices.first(), QVariantList({ QStringList { Btc }, QStringLiteral("usd") }));
    QCOMPARE(histories.size(), 1);
    QCOMPARE(histories.first(), QVariantList({ QStringList { Btc }, QStringLiteral("usd"), 30 }));
    // No price yet: value unknown, and why, on screen.
    const QAbstractItemModel &holdings = *Find<QTableView>(*window, "HoldingsTable")->model();
    // The cost column is the average for one coin with the fee included: (0.5 x 40,000 + 10) / 0.5
    // = 40,020. It needs no market price, so it is known while the others still show a dash.
    QCOMPARE(Rows(holdings),
        QStringList({ "bitcoin | 0.5 | 40,020.00 | \u2014 | \u2014 | \u2014 | \u2014",
            "Total |  |  | \u2014 | \u2014 | \u2014 | \u2014" }));
    QCOMPARE(text(*window, "TotalValue"), "\u2014");
    QVERIFY(text(*window, "TotalsNote").contains("No price yet for bitcoin"));

    window->setPricesNow(QStringLiteral("usd"), { { Btc, 50000 } },
        QDateTime(QDate(2024, 3, 31), QTime(12, 0), Qt::UTC), false, QString());
    settle(*window);
    // Cost 0.5 x 40,000 + 10 = 20,010; value 25,000; profit 4,990, 24.94 %.
    QCOMPARE(Rows(holdings),
        QStringList({ "bitcoin | 0.5 | 40,020.00 | 25,000.00 | +4,990.00 | +24.94% | 100.0%",
            "Total |  |  | 25,000.00 | +4,990.00 | +24.94% | 100.0%" }));
    QCOMPARE(text(*window, "TotalValue"), "25,000.00 USD");
    QCOMPARE(text(*window, "TotalProfit"), "+4,990.00 USD  (+24.94%)");
    // The figure alone doesn't say what it is, so the accessible name puts the words before it for
    // a screen reader.
    QCOMPARE(Find<QLabel>(*window, "TotalProfit")->accessibleName(), "Profit or loss: +4,990.00 USD  (+24.94%)");
    QCOMPARE(Find<AllocationBar>(*window, "AllocationBar")->accessibleDescription(), "Allocation: bitcoin 100.0%.");

    // The history: value and cost basis from the buy's time on.
    std::vector<PricePoint> points;
    // Five daily prices from 46,000 to 50,000 around At(0), which is the buy's own time,
    // 2024-03-01 00:00 UTC.
    for (int day = -2; day <= 2; ++day)
        points.push_back({ At(day), 48000.0 + 1000 * day });
    window->setHistory(Btc, QStringLiteral("usd"), 30, points, false);
    settle(*window);
    auto *chart = Find<ChartView>(*window, "ValueChart");
    QCOMPARE(chart->count(), 5);
    // Index 1 is the day before the buy, when nothing was held.
    QCOMPARE(chart->yValue(1), 0.0);
    // Index 2 is the buy's own moment and already counts it: 0.5 x 48,000 = 24,000.
    QCOMPARE(chart->yValue(2), 24000.0);
    QCOMPARE(chart->studyLines().size(), size_t(1));
    QCOMPARE(chart->studyLines().front().name, "Cost basis");
    // The basis is the whole cost, 20,000 + 10, not the 40,020 for one coin that the table shows.
    QCOMPARE(chart->studyLines().front().ys[4], 20010.0);
    QVERIFY(Find<InfoBar>(*window, "ChartNotice")->isHidden());

    // A second coin: its history is asked for, the chart says how far they have come, and the read-out names the
    // coin that counts as 0.
    QVERIFY(!enter(*window, "AddAction",
        { { "date", "2024-02-28 00:00:00" }, { "coin", "ethereum" }, { "amount", "2" }, { "price", "3000" } }));
    QCOMPARE(histories.size(), 2);
    // Only the new coin's history is asked for, as bitcoin's is already there, while the prices
    // are asked for both coins.
    QCOMPARE(histories.last(), QVariantList({ QStringList { Eth }, QStringLiteral("usd"), 30 }));
    QCOMPARE(prices.last(), QVariantList({ QStringList { Btc, Eth }, QStringLiteral("usd") }));
    QVERIFY(Find<InfoBar>(*window, "ChartNotice")->text().contains("Histories: 1 of 2 coins."));
    // The chart's tab has to be in front, or the chart is hidden and can't take the focus for the
    // key press.
    Find<QTabWidget>(*window, "PortfolioTabs")->setCurrentWidget(Find<QWidget>(*window, "ValueChartPanel"));
    chart->setFocus();
    // End goes to the last point, 3 March. Ethereum counts as 0 in the value, 0.5 x 50,000 =
    // 25,000, but its cost is in the basis: 20,010 + 2 x 3,000 = 26,010.
    QTest::keyClick(chart, Qt::Key_End);
    QCOMPARE(text(*window, "ReadOut"),
        "03/03/2024   \u00b7   Value: 25,000.00 USD   \u00b7   Cost: 26,010.00 USD   \u00b7   "
        "No price yet, counts as 0: ethereum");
    QVERIFY(chart->accessibleDescription().endsWith("No price yet, counts as 0: ethereum."));
    window->setHistory(Eth, QStringLiteral("usd"), 30, { { At(-2), 3000 }, { At(2), 3500 } }, false);
    settle(*window);
    QVERIFY(Find<InfoBar>(*window, "ChartNotice")->isHidden());
    // Bitcoin's 25,000 and 2 ethereum at 3,500 each.
    QCOMPARE(chart->yValue(4), 25000.0 + 7000.0);
}

void TestPortfolioWindow::dialogSaysWhyItCantSave_data()
{
    // Each entry is tried on a portfolio that holds 1 bitcoin since 1 February. An entry without a
    // date falls on 1 March, so that coin is held by then.
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a sell beyond what is held") << Entry { { "kind", "Sell" }, { "amount", "2" },
        { "price", "50000" } } << "Can't save: the sell of 2 bitcoin on 2024-03-01 is more than the 1 held then";
    // Two problems are listed as bullets on lines of their own, while a single one follows "Can't
    // save:" on the same line.
    QTest::newRow("no number, no price") << Entry { { "amount",
        "abc" } } << "Can't save:\n\u2022 the amount is not a number above 0\n\u2022 a buy needs a price";
    QTest::newRow("not a currency code") << Entry { { "amount", "1" }, { "price", "1" }, { "currency", "us dollar" } }
                                         << "Can't save: the currency \"us dollar\" is not a code such as usd";
    // A transfer out needs no price, so the only problem left is the amount held, and the message
    // has to repeat the odd coin id.
    QTest::newRow("a coin id as markup, shown as it is")
        << Entry { { "coin", "<b>x</b> y" }, { "kind", "Transfer out" }, { "amount", "1" } }
        << "Can't save: the transfer out of 1 <b>x</b> y on 2024-03-01 is more than the 0 held then";
}

void TestPortfolioWindow::dialogSaysWhyItCantSave()
{
    QFETCH(Entry, entry);
    QFETCH(QString, shown);
    auto window = open();
    QVERIFY(
        !enter(*window, "AddAction", { { "date", "2024-02-01 00:00:00" }, { "amount", "1" }, { "price", "40000" } }));
    // Taken after the first buy and before the refused entry, so the comparison below covers just
    // that entry.
    const QStringList before = InFile(m_dir->path());

    TransactionDialog *dialog = enter(*window, "AddAction", entry);
    QVERIFY(dialog);
    auto *problems = Find<QLabel>(*dialog, "ProblemsLabel");
    QVERIFY(problems->isVisible());
    // With plain text the label shows "<b>x</b>" as typed; rich text would turn it into bold.
    QCOMPARE(problems->textFormat(), Qt::PlainText);
    QCOMPARE(problems->text(), shown);
    QCOMPARE(InFile(m_dir->path()), before);
    // The store in memory is checked as well as the file, since an entry could be kept there
    // without being written.
    QCOMPARE(window->store().transactions().size(), 1);
    dialog->reject();
}

// The edited sell must come back with its own values, and a changed one must be judged as if the
// old one weren't there.
void TestPortfolioWindow::editStartsFromTheTransaction()
{
    auto window = open();
    QVERIFY(!enter(*window, "AddAction", { { "amount", "2" }, { "price", "100" } }));
    QVERIFY(!enter(*window, "AddAction",
        { { "date", "2024-03-02 14:30:00" }, { "kind", "Sell" }, { "amount", "1" }, { "price", "150.5" },
            { "fee", "0.25" }, { "note", "half, \"quoted\"" } }));
    // Row 0 is the newer of the two, the sell.
    selectRow(*window, 0);
    Find<QPushButton>(*window, "EditButton")->click();
    TransactionDialog *dialog = shownDialog(*window);
    QCOMPARE(dialog->windowTitle(), "Edit Transaction");
    // At(1, 14) is 14:00 on 2 March; 30 x 60,000 ms brings it to 14:30.
    QCOMPARE(Find<QDateTimeEdit>(*dialog, "DateEdit")->dateTime().toMSecsSinceEpoch(), At(1, 14) + 30 * 60000);
    QCOMPARE(Find<QComboBox>(*dialog, "KindBox")->currentText(), "Sell");
    QCOMPARE(Find<QLineEdit>(*dialog, "AmountEdit")->text(), "1");
    QCOMPARE(Find<QLineEdit>(*dialog, "PriceEdit")->text(), "150.5");
    QCOMPARE(Find<QLineEdit>(*dialog, "FeeEdit")->text(), "0.25");
    QCOMPARE(Find<QLineEdit>(*dialog, "NoteEdit")->text(), "half, \"quoted\"");
    auto *save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);

    // Judged in place of the one it edits: 2 of the 2 held may be sold, 3 may not.
    Find<QLineEdit>(*dialog, "AmountEdit")->setText(QStringLiteral("3"));
    // Clicked directly and not through enter(), which would open a new dialog through an action
    // and fill in all the fields again.
    save->click();
    QVERIFY(dialog->isVisible());
    // The message gives the time as well, because this sell isn't at midnight; those at midnight
    // show just the date.
    QCOMPARE(Find<QLabel>(*dialog, "ProblemsLabel")->text(),
        "Can't save: the sell of 3 bitcoin on 2024-03-02T14:30:00Z is more than the 2 held then");
    Find<QLineEdit>(*dialog, "AmountEdit")->setText(QStringLiteral("2"));
    // Were the old sell of 1 still counted, only 1 of the 2 would be left and this would be
    // refused.
    save->click();
    settle(*window);
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 2", "sell bitcoin 2" }));
    QCOMPARE(window->store().transactions().last().note, "half, \"quoted\"");
    // Nothing is held any more, and then the table is quite empty, without even a total row.
    QCOMPARE(Rows(*Find<QTableView>(*window, "HoldingsTable")->model()), QStringList());
}

// Deleting is judged like an edit: the transactions that remain must still make sense in order of
// time. Undo goes back step by step, the last deletion first.
void TestPortfolioWindow::deleteCanBeUndone()
{
    auto window = open();
    QVERIFY(!enter(*window, "AddAction", { { "date", "2024-03-01 00:00:00" }, { "amount", "2" }, { "price", "100" } }));
    QVERIFY(!enter(*window, "AddAction",
        { { "date", "2024-03-02 00:00:00" }, { "kind", "Sell" }, { "amount", "1" }, { "price", "150" } }));
    QVERIFY(!enter(*window, "AddAction",
        { { "date", "2024-03-03 00:00:00" }, { "coin", "ethereum" }, { "amount", "3" }, { "price", "10" } }));
    auto *undo = Find<QPushButton>(*window, "UndoButton");
    QVERIFY(!undo->isEnabled());
    const QAbstractItemModel &table = *Find<QTableView>(*window, "TransactionsTable")->model();
    QCOMPARE(table.rowCount(), 3);

    // The buy the sell needs can't go: refused with the reason, nothing changed, nothing to undo.
    selectRow(*window, 2);
    QCOMPARE(table.index(2, 2).data().toString(), "Buy");
    // Must be set before the click, since the message appears and is answered while the click is
    // being handled.
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    Find<QPushButton>(*window, "DeleteButton")->click();
    QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, "Not saved: the sell of 1 bitcoin on 2024-03-02 is more than the 0 held then");
    QCOMPARE(InFile(m_dir->path()).size(), 3);
    QVERIFY(!undo->isEnabled());

    // The newest, ethereum, goes, and Undo (the button, then Ctrl+Z) brings it back through the store.
    selectRow(*window, 0);
    Find<QPushButton>(*window, "DeleteButton")->click();
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 2", "sell bitcoin 1" }));
    // Twelve characters reach just past the amount, so the trailing space tells 1 from 1.5 or 10.
    QCOMPARE(Rows(*Find<QTableView>(*window, "HoldingsTable")->model()).first().left(12), "bitcoin | 1 ");
    QVERIFY(text(*window, "StatusLine").startsWith("Deleted the buy of 3 ethereum on 2024-03-03."));
    QVERIFY(undo->isEnabled());
    // With ethereum gone, row 0 is now the bitcoin sell. It can go, as nothing later depends on
    // it.
    selectRow(*window, 0);
    Find<QPushButton>(*window, "DeleteButton")->click();
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 2" }));

    undo->click();
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 2", "sell bitcoin 1" }));
    window->activateWindow();
    // A keyboard shortcut works only in the active window, so the test waits for that before
    // sending the keys.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence::Undo);
    // The first undo brought back the sell, deleted last; this one brings back ethereum. The file
    // lists them by date and not by the order in which they returned.
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 2", "sell bitcoin 1", "buy ethereum 3" }));
    QCOMPARE(table.rowCount(), 3);
    // Both deletions are undone and the refused one was never recorded, so nothing is left to
    // undo.
    QVERIFY(!undo->isEnabled());
    QCOMPARE(Dialogs::takeShown().size(), 0);
}

void TestPortfolioWindow::badImportChangesNothing()
{
    auto window = open();
    QVERIFY(!enter(*window, "AddAction", { { "date", "2024-03-01 00:00:00" }, { "amount", "1" }, { "price", "100" } }));
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("portfolio.sqlite"));
    // Kept as raw bytes: even a rewrite of the file with the same transactions would count as a
    // change if it altered a byte.
    const QByteArray fileBefore = ReadFileBytes(path);

    m_nextImport = QDir(m_dir->path()).filePath(QStringLiteral("bad.csv"));
    WriteFileBytes(m_nextImport,
        "date,coin,kind,amount,price,currency,fee,note\r\n"
        "2024-03-02,ethereum,buy,1,10,usd,,fine\r\n"
        "2024-03-03,bitcoin,swap,1,10,usd,,\r\n"
        "2024-03-04,bitcoin,sell,5,10,usd,,\r\n");
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    Find<QAction>(*window, "ImportCsvAction")->trigger();
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, "Import CSV");
    QCOMPARE(shown.first().text,
        "Nothing was imported from bad.csv: 2 rows can't be imported.\n\n"
        "line 3: the kind \"swap\" is not buy, sell, transfer_in or transfer_out\n"
        "line 4: the sell of 5 bitcoin on 2024-03-04 is more than the 1 held then");
    QCOMPARE(window->store().transactions().size(), 1);
    QCOMPARE(ReadFileBytes(path), fileBefore);
    QCOMPARE(text(*window, "StatusLine"), "Nothing was imported from bad.csv.");

    // A good file imports whole; an export is byte-identical when repeated.
    m_nextImport = QDir(m_dir->path()).filePath(QStringLiteral("good.csv"));
    // Differs from the bad file in form too: plain line feeds, a quoted note holding a comma and a
    // date with a time. The sell of 0.5 fits the 1 bitcoin held since 1 March.
    WriteFileBytes(m_nextImport,
        "date,coin,kind,amount,price,currency,fee,note\n"
        "2024-03-02,ethereum,buy,1,10,usd,,\"a note, quoted\"\n"
        "2024-03-04T09:00:00Z,bitcoin,sell,0.5,120,usd,1,\n");
    Find<QAction>(*window, "ImportCsvAction")->trigger();
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QCOMPARE(text(*window, "StatusLine"), "Imported 2 transactions from good.csv.");
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 1", "buy ethereum 1", "sell bitcoin 0.5" }));
    const QString first = QDir(m_dir->path()).filePath(QStringLiteral("first.csv"));
    const QString second = QDir(m_dir->path()).filePath(QStringLiteral("second.csv"));
    Dialogs::setNextSaveFileName(first);
    Find<QAction>(*window, "ExportCsvAction")->trigger();
    Dialogs::setNextSaveFileName(second);
    Find<QAction>(*window, "ExportCsvAction")->trigger();
    QCOMPARE(ReadFileBytes(first), ReadFileBytes(second));
    // The export must be just what the writer makes of the store's transactions, with nothing
    // added by the window.
    QCOMPARE(ReadFileBytes(first), WritePortfolioCsv(window->store().transactions()));
    QVERIFY(ReadFileBytes(first).contains("\"a note, quoted\""));
}

void TestPortfolioWindow::unreadableFileIsReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<QString>("reason");
    // The %1 is filled with the file's path in the test, as the folder isn't known until then.
    QTest::newRow("not SQLite") << QByteArray(4096, 'Z') << "%1 is not a portfolio: it is not an SQLite database";
    // "later" is only a mark telling the test to build a real database; it is never written as the
    // file's contents.
    QTest::newRow("a later version") << QByteArray("later")
                                     << "%1 was written by a later version of Pricelume (file version 9";
}

void TestPortfolioWindow::unreadableFileIsReportedAndKept()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, reason);
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("portfolio.sqlite"));
    if (damage == "later") {
        // Saving one transaction makes a proper portfolio first, so the version number is the only
        // thing wrong with it afterwards.
        PortfolioStore writer(m_dir->path());
        QCOMPARE(writer.add(Buy(Btc, 1, 1, At(0))).outcome, PortfolioStore::Outcome::Saved);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 9")));
        db.close();
        // The handle has to go before the connection can be removed by name.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("later"));
    } else {
        WriteFileBytes(path, damage);
    }
    // Read after the damage and before the window opens, so whatever the window did to the file
    // would show.
    const QByteArray bytes = ReadFileBytes(path);
    const QStringList entries = Entries(m_dir->path());

    auto window = open();
    auto *bar = Find<InfoBar>(*window, "StoreBar");
    QVERIFY(bar->isVisible());
    QVERIFY2(bar->text().startsWith(reason.arg(path)), qPrintable(bar->text()));
    QVERIFY(bar->text().contains("Pricelume leaves the file exactly as it is"));
    QVERIFY(Find<QPushButton>(*window, "TryAgainButton")->isVisible());
    // The window works without a portfolio: nothing to edit, import or export, nothing that would touch the file.
    for (const char *name : { "AddAction", "ImportCsvAction", "ExportCsvAction", "EditAction", "DeleteAction" })
        QVERIFY2(!Find<QAction>(*window, name)->isEnabled(), name);
    QCOMPARE(Rows(*Find<QTableView>(*window, "HoldingsTable")->model()), QStringList());
    QCOMPARE(text(*window, "TotalValue"), "\u2014");

    // The file is still as bad as before, so trying again must leave the report standing.
    Find<QPushButton>(*window, "TryAgainButton")->click();
    QVERIFY(bar->isVisible());
    window->close();
    // The window is destroyed before the files are compared, so anything written on closing is
    // caught too.
    window.reset();
    QCOMPARE(ReadFileBytes(path), bytes);
    QCOMPARE(Entries(m_dir->path()), entries);

    // Mended by the user (here: moved away by hand), Try Again reads it.
    window = open();
    // With the file moved away the folder has no portfolio, which is a fresh start and not an
    // error: the report goes and adding works again.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".mine")));
    Find<QPushButton>(*window, "TryAgainButton")->click();
    QVERIFY(!Find<QWidget>(*window, "StorePanel")->isVisible());
    QVERIFY(Find<QAction>(*window, "AddAction")->isEnabled());
}

void TestPortfolioWindow::busyFileKeepsTheEditAndSavesItLater()
{
    // With an interval of 0 the retry timer fires whenever events run, so the save follows soon
    // after the lock is released.
    auto window = open(20000, 0);
    QVERIFY(!enter(*window, "AddAction", { { "date", "2024-03-01 00:00:00" }, { "amount", "2" }, { "price", "100" } }));
    const QString path = window->store().filePath();
    auto *bar = Find<InfoBar>(*window, "StoreBar");
    auto *timer = Find<QTimer>(*window, "RetryTimer");
    // The timer must rest while nothing waits to be saved.
    QVERIFY(!timer->isActive());
    {
        // Locks the file only after the first buy has created it.
        LockHolder holder(path);
        // The dialog closes even though the file is locked: the change is accepted and kept in
        // memory, so the user doesn't have to enter it again.
        QVERIFY(
            !enter(*window, "AddAction", { { "date", "2024-03-02 00:00:00" }, { "amount", "1" }, { "price", "110" } }));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(),
            QStringLiteral("Not saved yet: %1 is in use by another program. The change is kept and will be saved as "
                           "soon as the file can be written.")
                .arg(path));
        QCOMPARE(text(*window, "StatusLine"), "Added the buy of 1 bitcoin on 2024-03-02. (not saved yet)");
        // Shown, marked, counted: not in the file.
        const QAbstractItemModel &table = *Find<QTableView>(*window, "TransactionsTable")->model();
        // The waiting buy of 2 March is the newest, so it is the one in row 0 below.
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(table.index(0, 0).data(Qt::ToolTipRole).toString().startsWith("Not saved yet"));
        QVERIFY(table.index(0, 0).data(Qt::FontRole).value<QFont>().italic());
        // The waiting buy counts in the holdings: 2 + 1 = 3.
        QVERIFY(Rows(*Find<QTableView>(*window, "HoldingsTable")->model()).first().startsWith("bitcoin | 3 |"));
        QVERIFY(timer->isActive());
        // Asking for a retry while the lock still holds changes the words from "Not saved yet" to
        // "Still not saved", so the user can see that it was tried.
        window->retrySaving();
        QVERIFY(bar->text().startsWith(QStringLiteral("Still not saved: %1 is in use").arg(path)));
        // Released by hand, as the wait below is still inside the block and the destructor would
        // come too late.
        holder.release();
        // The timer saves it once the lock is gone.
        QTRY_VERIFY(!bar->isVisible());
    }
    QVERIFY(!timer->isActive());
    QCOMPARE(text(*window, "StatusLine"), QStringLiteral("Saved: the changes that waited are now in %1.").arg(path));
    QCOMPARE(InFile(m_dir->path()), QStringList({ "buy bitcoin 2", "buy bitcoin 1" }));
    const QAbstractItemModel &table = *Find<QTableView>(*window, "TransactionsTable")->model();
    // Once saved, the row loses its mark.
    QVERIFY(table.index(0, 0).data(Qt::ToolTipRole).isNull());
}

void TestPortfolioWindow::costInAnotherCurrencyIsUnknown_data()
{
    QTest::addColumn<QList<Transaction>>("transactions");
    QTest::addColumn<QString>("why");
    const QString reason = "Bought or sold in %1, not only in usd: costs in another currency are not converted.";
    // Both rows leave 1 bitcoin held, bought alone or as 2 - 1, so the same table is expected of
    // them. In the second the buy is in usd and the sell alone makes the cost unknown.
    QTest::newRow("bought in euros") << QList { Buy(Btc, 1, 100, At(0), std::nullopt, QStringLiteral("eur")) }
                                     << reason.arg("eur");
    QTest::newRow("bought in dollars, sold in pounds")
        << QList { Buy(Btc, 2, 100, At(0)), Sell(Btc, 1, 90, At(1), std::nullopt, QStringLiteral("gbp")) }
        << reason.arg("gbp");
}

void TestPortfolioWindow::costInAnotherCurrencyIsUnknown()
{
    QFETCH(QList<Transaction>, transactions);
    QFETCH(QString, why);
    QCOMPARE(PortfolioStore(m_dir->path()).addAll(transactions).outcome, PortfolioStore::Outcome::Saved);
    // A coin paid for in usd, to show that one unknown cost doesn't hide the figures of another.
    // These stores are temporaries, gone before the window opens.
    QCOMPARE(PortfolioStore(m_dir->path()).add(Buy(Eth, 1, 10, At(0))).outcome, PortfolioStore::Outcome::Saved);
    auto window = open();
    window->setPricesNow(QStringLiteral("usd"), { { Btc, 150 }, { Eth, 20 } }, QDateTime(), false, QString());
    settle(*window);
    const QAbstractItemModel &holdings = *Find<QTableView>(*window, "HoldingsTable")->model();
    // The value needs only amount and price, so it and the shares stay known: 150 / 170 = 88.2%
    // and 20 / 170 = 11.8%. The total's profit is unknown because it would need bitcoin's cost.
    QCOMPARE(Rows(holdings),
        QStringList({ "bitcoin | 1 | \u2014 | 150.00 | \u2014 | \u2014 | 88.2%",
            "ethereum | 1 | 10.00 | 20.00 | +10.00 | +100.00% | 11.8%",
            "Total |  |  | 170.00 | \u2014 | \u2014 | 100.0%" }));
    // The average cost, the profit and its percentage: the three columns that depend on the cost.
    // A dash says little when read aloud, so the accessible text carries the reason too.
    for (int column : { 2, 4, 5 }) {
        QCOMPARE(holdings.index(0, column).data(Qt::ToolTipRole).toString(), why);
        QCOMPARE(holdings.index(0, column).data(Qt::AccessibleTextRole).toString(), "unknown: " + why);
    }
    QVERIFY(holdings.index(2, 4).data(Qt::ToolTipRole).toString().contains("than USD: bitcoin."));
    QCOMPARE(text(*window, "TotalProfit"), "\u2014");
    // Said on screen too, not only on hover.
    QVERIFY(text(*window, "TotalsNote").contains("No cost in USD for bitcoin: bought or sold in another currency"));
    // A profit's colour is never its only cue: the sign is there.
    QCOMPARE(holdings.index(1, 4).data(Qt::ForegroundRole).value<QColor>(),
        PortfolioColoursFor(IsDarkPalette(window->palette())).gain);
}

void TestPortfolioWindow::staleAndFailedHistoriesAreSaid()
{
    QCOMPARE(PortfolioStore(m_dir->path()).addAll({ Buy(Btc, 1, 100, At(-5)), Buy(Eth, 2, 10, At(-5)) }).outcome,
        PortfolioStore::Outcome::Saved);
    auto window = open();
    auto *notice = Find<InfoBar>(*window, "ChartNotice");
    auto *chart = Find<ChartView>(*window, "ValueChart");
    // No history has arrived yet, and the notice says so from the start.
    QCOMPARE(notice->text(),
        "Histories: 0 of 2 coins. The value is drawn from the coins there are; the others count as 0 until theirs "
        "come.");
    // Replies of another currency or range are not this window's.
    window->setHistory(Btc, QStringLiteral("eur"), 30, { { At(0), 1 } }, false);
    window->setHistory(Btc, QStringLiteral("usd"), 7, { { At(0), 1 } }, false);
    QCOMPARE(chart->count(), 0);

    // The last argument marks the prices as stored ones, which mutes the chart and adds the
    // notice's last line.
    window->setHistory(Btc, QStringLiteral("usd"), 30, { { At(0), 120 }, { At(1), 130 } }, true);
    // A failed coin doesn't count among those that have come, so the notice says 1 of 2, and its
    // reason gets a line of its own.
    window->historyFailed(Eth, QStringLiteral("usd"), 30, QStringLiteral("<b>429</b> rate limit"));
    QCOMPARE(chart->count(), 2);
    QVERIFY(chart->isMuted());
    QCOMPARE(notice->text(),
        "Histories: 1 of 2 coins. The value is drawn from the coins there are; the others count as 0 until theirs "
        "come.\nNo history for ethereum: <b>429</b> rate limit\n"
        "Drawn from stored prices, not fresh ones: the value may be out of date.");
    // The reason comes from outside, so it is shown as plain text and its "<b>" stays visible.
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("InfoText"))->textFormat(), Qt::PlainText);

    // The owner's refresh asks for everything again; fresh replies end the notice and the muted look.
    QSignalSpy histories(window.get(), &PortfolioWindow::historiesWanted);
    window->refresh();
    QCOMPARE(histories.size(), 1);
    // The first argument of the first signal is the list of coins: both are asked for, also the
    // one whose history is there.
    QCOMPARE(histories.first().first().toStringList(), QStringList({ Btc, Eth }));
    window->setHistory(Btc, QStringLiteral("usd"), 30, { { At(0), 120 }, { At(1), 130 } }, false);
    window->setHistory(Eth, QStringLiteral("usd"), 30, { { At(0), 12 }, { At(1), 13 } }, false);
    QVERIFY(!chart->isMuted());
    QVERIFY(notice->isHidden());
}

void TestPortfolioWindow::coloursReadInBothLooks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestPortfolioWindow::coloursReadInBothLooks()
{
    QFETCH(bool, dark);
    auto &app = *qApp;
    // Sets the palette of the whole application, which the windows opened later take over. The
    // last line of the test puts the light look back.
    dark ? ApplyDarkLook(app) : ApplyLightLook(app);
    const QPalette palette = QApplication::palette();
    QCOMPARE(IsDarkPalette(palette), dark);
    const PortfolioColours colours = PortfolioColoursFor(dark);
    // Profit and loss as table text: 4.5:1 on the rows, the alternate rows and the window (the totals).
    for (QPalette::ColorRole role : { QPalette::Base, QPalette::AlternateBase, QPalette::Window }) {
        // 4.5:1 is the WCAG level AA minimum for text of normal size; the graphic parts further
        // down need 3:1.
        QVERIFY2(ContrastRatio(colours.gain, palette.color(role)) >= 4.5, qPrintable(palette.color(role).name()));
        QVERIFY2(ContrastRatio(colours.loss, palette.color(role)) >= 4.5, qPrintable(palette.color(role).name()));
    }
    // The bar's parts against the window, and the chart's lines against its background in that look.
    for (const QColor &part : colours.allocation)
        QVERIFY2(ContrastRatio(part, palette.color(QPalette::Window)) >= 3.0, qPrintable(part.name()));
    const ChartStyle style = ChartStyleFor(dark, palette);
    // The dark chart is drawn on a gradient, so a line has to stand out at its start, middle and
    // end. The light one has a single background.
    const QList<QColor> backgrounds = dark ? QList { style.price.start, style.price.middle, style.price.end }
                                           : QList { palette.color(QPalette::Base) };
    for (const QColor &background : backgrounds) {
        QVERIFY2(ContrastRatio(colours.valueLine, background) >= 3.0, qPrintable(background.name()));
        QVERIFY2(ContrastRatio(colours.costLine, background) >= 3.0, qPrintable(background.name()));
    }

    // The window takes the look when the palette changes.
    auto window = open();
    // The style is handed in here as the window's owner would do it, and the allocation bar must
    // then use the colours of the same look.
    window->setChartStyle(style);
    QCOMPARE(Find<AllocationBar>(*window, "AllocationBar")->partColour(0), colours.allocation.first());
    ApplyLightLook(app);
}

// Makes the application object and runs the private slots as tests. The include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPortfolioWindow)
#include "tst_portfoliowindow.moc"
