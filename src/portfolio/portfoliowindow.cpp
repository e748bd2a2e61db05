/*
 * Shows a portfolio of coin transactions as totals, an allocation bar, two tables and a chart, and
 * carries out the commands that change it. An edit goes to m_store, takeResult reports its
 * outcome, and storeChanged then refreshes the table, notice and commands and calls recalculate.
 * The calculator hands its result to showFigures, which fills the views and, through askForData,
 * emits signals for prices and histories still lacking. The answers come back through
 * setPricesNow, setHistory and historyFailed. The coin lists come from m_figures, the last result,
 * not straight from the store. Edits that could not be saved wait in the store, and m_retryTimer
 * tries them again.
 */
#include "portfoliowindow.h"

#include "allocationbar.h"
#include "core/messagetext.h"
#include "core/savefile.h"
#include "holdingsmodel.h"
#include "paddedtable.h"
#include "portfoliocalculator.h"
#include "portfoliocsv.h"
#include "portfoliotext.h"
#include "portfoliowindowtext.h"
#include "transactiondialog.h"
#include "transactionsmodel.h"
#include "valuechartpanel.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "widgets/infobar.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString BoxTitle()
{
    return QStringLiteral("Portfolio");
}

/// "the buy of 0.5 bitcoin on 2024-03-01", for the status line.
QString Described(const Transaction &t, const LocaleFormats &locale)
{
    // One arg call with four texts fills the places in a single pass, so a "%1" inside a coin id
    // is left as it is.
    return QStringLiteral("the %1 of %2 %3 on %4")
        .arg(TransactionKindText(t.kind).toLower(), AmountText(t.amount, locale), t.coin, UtcDateText(t.timeMs));
}

// Built anew at each applyColours, so the chart follows a palette change. Once setChartStyle has
// stored a style, value_or takes that one and this result goes unused.
ChartStyle ChartStyleOfPalette(const QPalette &palette)
{
    // Until the owner gives the program's chart colours: the plot in the palette's own colours.
    const bool dark = IsDarkPalette(palette);
    const QColor text = palette.color(QPalette::WindowText);
    return { dark, ChartLook { false, text, text, text }, {}, {},
        palette.color(QPalette::Disabled, QPalette::WindowText) };
}

// Sets up what both tables share. The view doesn't own the model, which keeps its own parent. A
// caller that wants one column to behave differently must set that after this call.
QTableView *MakeTable(QAbstractItemModel *model, const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    // The header is replaced before the header settings below; made earlier, they would go to the
    // one that is thrown away.
    view->setHorizontalHeader(new PaddedHeaderView(view));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->setVisible(false);
    // Rows as high as the text and a little air; cells with room on either side.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->setItemDelegate(new PaddedCellDelegate(view));
    view->horizontalHeader()->setHighlightSections(false);
    // Sets the mode of the whole header. The callers then give a single column Stretch, which
    // needs the model's columns to exist and would be overwritten if it were done before this
    // line.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return view;
}

} // namespace

// m_store is built from m_options, not from the moved-from parameter, so the class must declare
// m_options before m_store: members are initialised in the order of their declaration.
PortfolioWindow::PortfolioWindow(Options options, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_options(std::move(options))
    , m_store(std::make_unique<PortfolioStore>(m_options.folder, m_options.store))
{
    setObjectName(QStringLiteral("PortfolioWindow"));
    setWindowTitle(QStringLiteral("Portfolio"));
    setWindowIcon(ProgramIcon(QStringLiteral("app")));
    // The callback holds a bare pointer to this window and is the way the figures come back after
    // recalculate.
    m_calculator = std::make_unique<PortfolioCalculator>(
        m_options.inlineWorkLimit, [this](PortfolioFigures figures) { showFigures(std::move(figures)); });
    // The widgets and models must exist before applyColours and storeChanged, which use them
    // without checking.
    buildWindow();
    applyColours();

    // The first read of the file. m_everRead stays true once the store has been Ready, so that the
    // notice can tell a file that was read before from one that never was.
    m_everRead = m_store->load().state == PortfolioStore::State::Ready;
    storeChanged();

    // Roomy, but never larger than the screen it opens on (at any scale).
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // On a screen with 800 x 600 available this gives 720 x 540, nine tenths of each side; with
    // 1920 x 1080 available the fixed 940 x 680 is the smaller and is used.
    resize(std::min(940, available.width() * 9 / 10), std::min(680, available.height() * 9 / 10));
}

// Defined here, where portfoliocalculator.h is included, because the unique_ptr members need
// complete types to delete what they hold.
PortfolioWindow::~PortfolioWindow() = default;

// ---------------------------------------------------------------------------------------------- the window

void PortfolioWindow::buildWindow()
{
    // The slot's type is left open so that the same helper takes this class's own methods and
    // QWidget::close. Empty keys leave the action without a shortcut.
    const auto action = [this](const QString &text, const char *name, const QKeySequence &keys, auto slot) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The actions are made before the tabs, since buildTransactionsTab connects its buttons to
    // them.
    m_importAction = action(QStringLiteral("&Import CSV..."), "ImportCsvAction", {}, &PortfolioWindow::importCsv);
    m_exportAction = action(QStringLiteral("&Export CSV..."), "ExportCsvAction", {}, &PortfolioWindow::exportCsv);
    QAction *closeAction = action(QStringLiteral("&Close"), "CloseAction", QKeySequence::Close, &QWidget::close);
    m_undoAction
        = action(QStringLiteral("&Undo Delete"), "UndoAction", QKeySequence::Undo, &PortfolioWindow::undoDelete);
    m_addAction = action(
        QStringLiteral("&Add Transaction..."), "AddAction", QKeySequence::New, &PortfolioWindow::addTransaction);
    m_editAction = action(QStringLiteral("&Edit Transaction..."), "EditAction", QKeySequence(Qt::CTRL | Qt::Key_E),
        &PortfolioWindow::editTransaction);
    m_deleteAction = action(QStringLiteral("&Delete Transaction"), "DeleteAction", QKeySequence::Delete,
        &PortfolioWindow::deleteTransaction);
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_importAction);
    file->addAction(m_exportAction);
    file->addSeparator();
    file->addAction(closeAction);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(m_undoAction);
    edit->addSeparator();
    edit->addAction(m_addAction);
    edit->addAction(m_editAction);
    edit->addAction(m_deleteAction);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(10, 8, 10, 6);
    column->setSpacing(8);

    // The file's state: why it can't be read or saved, in words on screen.
    m_storePanel = new QWidget(central);
    m_storePanel->setObjectName(QStringLiteral("StorePanel"));
    auto *storeRow = new QHBoxLayout(m_storePanel);
    storeRow->setContentsMargins(0, 0, 0, 0);
    m_storeBar = new InfoBar(m_storePanel);
    m_storeBar->setObjectName(QStringLiteral("StoreBar"));
    m_tryAgain = new QPushButton(QStringLiteral("&Try Again"), m_storePanel);
    m_tryAgain->setObjectName(QStringLiteral("TryAgainButton"));
    connect(m_tryAgain, &QPushButton::clicked, this, &PortfolioWindow::retrySaving);
    storeRow->addWidget(m_storeBar, 1);
    storeRow->addWidget(m_tryAgain, 0, Qt::AlignTop);
    // Hidden until showStoreState has a text to show; the button inside it has a visibility of its
    // own.
    m_storePanel->setVisible(false);

    m_pricesBar = new InfoBar(central);
    m_pricesBar->setObjectName(QStringLiteral("PricesBar"));

    column->addWidget(m_storePanel);
    column->addWidget(m_pricesBar);
    column->addWidget(buildTotals());
    m_allocation = new AllocationBar(central);
    column->addWidget(m_allocation);

    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("PortfolioTabs"));
    m_holdings = new HoldingsModel(this);
    m_holdingsView = MakeTable(m_holdings, QStringLiteral("HoldingsTable"), QStringLiteral("Holdings"), m_tabs);
    // The coin column takes the width that is left, while the others stay as wide as their
    // contents.
    m_holdingsView->horizontalHeader()->setSectionResizeMode(HoldingsModel::Coin, QHeaderView::Stretch);
    m_tabs->addTab(m_holdingsView, QStringLiteral("&Holdings"));
    m_tabs->addTab(buildTransactionsTab(), QStringLiteral("T&ransactions"));
    m_chartPanel = new ValueChartPanel(m_options.locale, m_tabs);
    m_tabs->addTab(m_chartPanel, QStringLiteral("&Value over Time"));
    column->addWidget(m_tabs, 1);
    // Its least size is small (about 400 x 330 at the usual font): the window fits a small screen at scale 2.
    setCentralWidget(central);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    // It names files and coin ids: never markup.
    m_statusLine->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_statusLine, 1);
    // When the prices shown were downloaded, at the right end of the status bar.
    m_pricesTime = new QLabel(this);
    m_pricesTime->setObjectName(QStringLiteral("PricesTime"));
    m_pricesTime->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(m_pricesTime);
    statusBar()->setSizeGripEnabled(true);

    m_retryTimer = new QTimer(this);
    m_retryTimer->setObjectName(QStringLiteral("RetryTimer"));
    // The timer is only prepared here. showStoreState starts and stops it as the state of the
    // store changes.
    m_retryTimer->setInterval(m_options.retryIntervalMs);
    connect(m_retryTimer, &QTimer::timeout, this, &PortfolioWindow::retrySaving);
}

QWidget *PortfolioWindow::buildTotals()
{
    auto *totals = new QWidget(this);
    totals->setObjectName(QStringLiteral("Totals"));
    auto *grid = new QGridLayout(totals);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(36);
    grid->setVerticalSpacing(2);
    QFont figureFont = font();
    // A window font of 10 points gives figures of 14 points.
    figureFont.setPointSizeF(figureFont.pointSizeF() * 1.4);
    figureFont.setBold(true);
    const auto caption = [totals](const QString &text) {
        auto *label = new QLabel(text, totals);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    const auto figure = [&](const char *name) {
        auto *label = new QLabel(totals);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setFont(figureFont);
        // Lets the user mark a figure with the mouse and copy it.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A narrow window breaks "+1,234.56 USD  (+5.00%)" between its words, never inside a number.
        label->setWordWrap(true);
        return label;
    };
    m_totalValue = figure("TotalValue");
    m_totalProfit = figure("TotalProfit");
    m_totalsNote = new QLabel(totals);
    m_totalsNote->setObjectName(QStringLiteral("TotalsNote"));
    m_totalsNote->setTextFormat(Qt::PlainText);
    m_totalsNote->setWordWrap(true);
    m_totalsNote->setVisible(false);
    grid->addWidget(caption(QStringLiteral("Total value")), 0, 0);
    grid->addWidget(caption(QStringLiteral("Profit or loss")), 0, 1);
    grid->addWidget(m_totalValue, 1, 0);
    grid->addWidget(m_totalProfit, 1, 1);
    // The note lies under both figures and spans three columns, so its long sentences wrap over
    // the full width, not within one figure's column.
    grid->addWidget(m_totalsNote, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    return totals;
}

// Builds the tab around actions that buildWindow has already made. The tab gets its final parent
// when addTab takes it.
QWidget *PortfolioWindow::buildTransactionsTab()
{
    auto *tab = new QWidget(this);
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(6, 6, 6, 6);
    auto *buttons = new QHBoxLayout;
    const auto button = [tab](QAction *action, const QString &text, const char *name) {
        auto *b = new QPushButton(text, tab);
        b->setObjectName(QLatin1String(name));
        // A button triggers its action and does not call the command itself, so button, menu and
        // shortcut share one path, and a disabled action stays without effect.
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        return b;
    };
    m_addButton = button(m_addAction, QStringLiteral("Add..."), "AddButton");
    m_editButton = button(m_editAction, QStringLiteral("Edit..."), "EditButton");
    m_deleteButton = button(m_deleteAction, QStringLiteral("Delete"), "DeleteButton");
    m_undoButton = button(m_undoAction, QStringLiteral("Undo Delete"), "UndoButton");
    m_undoButton->setToolTip(QStringLiteral("Brings back the transaction deleted last (Ctrl+Z)"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_deleteButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_undoButton);
    buttons->addStretch(1);
    m_transactions = new TransactionsModel(this);
    m_transactionsView
        = MakeTable(m_transactions, QStringLiteral("TransactionsTable"), QStringLiteral("Transactions"), tab);
    m_transactionsView->horizontalHeader()->setSectionResizeMode(TransactionsModel::Note, QHeaderView::Stretch);
    // A double click goes straight to editTransaction and not through the action, which is why
    // that method checks for itself whether the action is enabled.
    connect(m_transactionsView, &QTableView::doubleClicked, this, &PortfolioWindow::editTransaction);
    // Must follow MakeTable: setModel gives the view a new selection model, and a connection to an
    // earlier one would be lost.
    connect(m_transactionsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &PortfolioWindow::updateCommands);
    column->addLayout(buttons);
    column->addWidget(m_transactionsView, 1);
    return tab;
}

// Runs at the start, on a palette change and on a new chart style. m_colours is set first because
// showTotals, at the end, colours the profit from it.
void PortfolioWindow::applyColours()
{
    m_colours = PortfolioColoursFor(IsDarkPalette(palette()));
    m_holdings->setColours(m_colours);
    m_allocation->setColours(m_colours.allocation);
    m_chartPanel->setLook(m_chartStyle.value_or(ChartStyleOfPalette(palette())), m_colours);
    showTotals();
}

// The test on m_holdings holds back a palette change that comes before buildWindow has made the
// models that applyColours uses.
void PortfolioWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && m_holdings)
        applyColours();
    QMainWindow::changeEvent(event);
}

void PortfolioWindow::setChartStyle(const ChartStyle &style)
{
    // Kept, not just applied, so that a later palette change uses this style again in place of the
    // one made from the palette.
    m_chartStyle = style;
    applyColours();
}

void PortfolioWindow::say(const QString &text)
{
    m_statusLine->setText(text);
}

// ------------------------------------------------------------------------------------------- the store

void PortfolioWindow::storeChanged()
{
    // Run after each edit, reload or retry, whether it succeeded or not. It brings the window in
    // line with what the store holds now; callers that want to select a row do so afterwards, when
    // the table has its new rows.
    if (m_store->status().state == PortfolioStore::State::Ready)
        m_everRead = true;
    // A failed retry counts only for the edits it was made for: once none wait, the next edit that
    // has to wait starts with the plain notice again.
    if (m_store->waitingEdits() == 0)
        m_retried = false;
    // The selection is carried over by id, not by row, because the same transaction may stand in
    // another row of the new list.
    const std::optional<Transaction> selected = selectedTransaction();
    // leftOut is still that of the last calculation here. showFigures replaces the marks when the
    // calculation started below is done.
    m_transactions->setTransactions(m_store->transactions(), m_figures.leftOut, m_options.locale);
    if (selected)
        selectTransaction(selected->id);
    showStoreState();
    // Comes after the selection is restored, since the Edit and Delete commands depend on it.
    updateCommands();
    recalculate();
}

// Turns the store's status into the notice, the Try Again button and the timer. An empty notice
// text hides the whole panel, the button with it.
void PortfolioWindow::showStoreState()
{
    const PortfolioStore::Status status = m_store->status();
    const qsizetype waiting = m_store->waitingEdits();
    const QString text = StoreNoticeText(status.state, status.reason, waiting, m_retried, m_everRead);
    m_storeBar->setText(text);
    m_storePanel->setVisible(!text.isEmpty());
    // Try Again reads the file anew: for a file that could not be read, and one that is busy with nothing waiting.
    m_tryAgain->setVisible(status.state == PortfolioStore::State::Unreadable
        || (status.state != PortfolioStore::State::Ready && waiting == 0));
    // Waiting edits and a file that may become reachable again are worth repeated tries. An
    // unreadable file with nothing waiting is not: it is read again by the button or when the
    // window is next shown.
    const bool wanted = waiting > 0 || status.state == PortfolioStore::State::Busy
        || status.state == PortfolioStore::State::Unavailable;
    // Starting a running timer would begin its interval anew, so frequent calls could put off the
    // next try again and again.
    if (wanted && !m_retryTimer->isActive())
        m_retryTimer->start();
    else if (!wanted)
        m_retryTimer->stop();
}

// Sets the actions first and then copies their state to the buttons, so the two can't differ. It
// must run after changes to the store's state, the selection or m_deleted.
void PortfolioWindow::updateCommands()
{
    const bool readable = m_store->status().state != PortfolioStore::State::Unreadable;
    const bool selected = selectedTransaction().has_value();
    m_addAction->setEnabled(readable);
    m_importAction->setEnabled(readable);
    m_exportAction->setEnabled(readable && !m_store->transactions().isEmpty());
    m_editAction->setEnabled(readable && selected);
    m_deleteAction->setEnabled(readable && selected);
    m_undoAction->setEnabled(readable && !m_deleted.isEmpty());
    m_addButton->setEnabled(m_addAction->isEnabled());
    m_editButton->setEnabled(m_editAction->isEnabled());
    m_deleteButton->setEnabled(m_deleteAction->isEnabled());
    m_undoButton->setEnabled(m_undoAction->isEnabled());
}

// Returns true when the store has taken the edit, be it saved or waiting, and false when it was
// refused. On true, callers may treat the edit as part of the portfolio: deleteTransaction, for
// one, then remembers what it removed.
bool PortfolioWindow::takeResult(const PortfolioStore::EditResult &result, const QString &done)
{
    switch (result.outcome) {
    case PortfolioStore::Outcome::Saved:
        say(done);
        return true;
    case PortfolioStore::Outcome::Waiting:
        // The bar above says why it waits and that it is kept.
        say(done + QStringLiteral(" (not saved yet)"));
        return true;
    case PortfolioStore::Outcome::Refused:
        break;
    }
    // Clears the line so that the message of an earlier success doesn't stand beside the refusal.
    say(QString());
    Dialogs::message(this, QMessageBox::Warning, BoxTitle(), QStringLiteral("Not saved: ") + result.reason);
    return false;
}

// Shared by the Try Again button, the timer, a repeated show and closing. With edits waiting it
// tries to save them; with none it reads the file anew, which also picks up changes made
// elsewhere.
void PortfolioWindow::retrySaving()
{
    // Counted before the try, since afterwards the number no longer tells whether there was
    // something to save. With 2 waiting before and 0 after, the status line reports them saved;
    // with 0 before, it stays as it was.
    const qsizetype waited = m_store->waitingEdits();
    if (waited > 0)
        m_retried = m_store->retry().outcome != PortfolioStore::Outcome::Saved;
    else
        m_store->load();
    if (waited > 0 && m_store->waitingEdits() == 0)
        say(QStringLiteral("Saved: the changes that waited are now in %1.").arg(m_store->filePath()));
    storeChanged();
}

void PortfolioWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; that is no new opening, so nothing is read or asked.
    if (event->spontaneous())
        return;
    // Shown again: what other programs (pricelume-cli) changed meanwhile, and whether a bad file was mended.
    if (std::exchange(m_shownBefore, true))
        retrySaving();
    // Needed on the first show: the figures calculated in the constructor asked for nothing, as
    // the window was not visible then. After retrySaving it does no harm, because what was asked
    // already is not asked twice.
    askForData();
}

// Makes a last try to save. If edits still wait, the user is told why, but the window closes all
// the same.
void PortfolioWindow::closeEvent(QCloseEvent *event)
{
    if (m_store->waitingEdits() > 0)
        retrySaving();
    // Counted again after the try, so the message gives the number still unsaved and the reason of
    // the latest attempt.
    if (const qsizetype waiting = m_store->waitingEdits(); waiting > 0) {
        Dialogs::message(this, QMessageBox::Warning, BoxTitle(),
            QStringLiteral("%1 not saved yet: %2.\n\nPricelume keeps trying while it runs; what is still not saved "
                           "when it ends is lost.")
                .arg(waiting == 1 ? QStringLiteral("1 change is") : QStringLiteral("%1 changes are").arg(waiting),
                    m_store->status().reason));
    }
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------- commands

std::optional<Transaction> PortfolioWindow::selectedTransaction() const
{
    // Gives nullopt when no row is selected or the row lies beyond the model's rows, so callers
    // need to test one thing only.
    if (!m_transactionsView || !m_transactionsView->selectionModel())
        return std::nullopt;
    const QModelIndexList rows = m_transactionsView->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_transactions->rowCount())
        return std::nullopt;
    return m_transactions->transactionAt(rows.first().row());
}

void PortfolioWindow::selectTransaction(qint64 id)
{
    const int row = m_transactions->rowOf(id);
    // An id that is not in the table leaves the selection as it was.
    if (row < 0)
        return;
    m_transactionsView->selectRow(row);
    m_transactionsView->scrollTo(m_transactions->index(row, 0));
}

// Serves both adding and editing: replacing is the id of the transaction to change, or 0 to add a
// new one, so 0 can't stand for an existing transaction here.
void PortfolioWindow::openDialog(const QString &title, const Transaction &start, qint64 replacing)
{
    // Favourites come first, then the coins of the transactions that are not among them.
    // Favourites bitcoin and ethereum with transactions in ethereum and solana give bitcoin,
    // ethereum, solana.
    QStringList coins = m_favourites;
    for (const QString &coin : transactionCoins()) {
        if (!coins.contains(coin))
            coins.append(coin);
    }
    auto *dialog = new TransactionDialog(
        title, coins, m_currency,
        [this, replacing](const Transaction &t) { return CheckTransaction(m_store->transactions(), t, replacing); },
        m_options.locale, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTransaction(start);
    // open returns at once, so the edit is made here, when the dialog is accepted; a cancelled
    // dialog changes nothing. The transaction is copied out first, as the dialog deletes itself
    // once closed.
    connect(dialog, &QDialog::accepted, this, [this, dialog, replacing] {
        const Transaction t = dialog->transaction();
        const PortfolioStore::EditResult result = replacing ? m_store->replace(replacing, t) : m_store->add(t);
        const QString done = replacing ? QStringLiteral("Changed %1.").arg(Described(t, m_options.locale))
                                       : QStringLiteral("Added %1.").arg(Described(t, m_options.locale));
        const bool taken = takeResult(result, done);
        // Also after a refusal, as the store's state may have changed. The selection has to wait
        // for it: a new id has no row in the table before.
        storeChanged();
        if (taken)
            selectTransaction(replacing ? replacing : result.id);
    });
    dialog->open();
}

void PortfolioWindow::addTransaction()
{
    if (!m_addAction->isEnabled())
        return;
    Transaction start;
    // Now, to the minute; the user sets when it was.
    const qint64 now = m_options.clock->nowUtc().toMSecsSinceEpoch();
    // Cuts off the seconds: 1709303425400 (14:30:25.4 UTC) less its remainder of 25400 gives
    // 1709303400000, which is 14:30:00.
    start.timeMs = now - now % 60000;
    start.currency = m_currency;
    openDialog(QStringLiteral("Add Transaction"), start, 0);
}

void PortfolioWindow::editTransaction()
{
    const std::optional<Transaction> selected = selectedTransaction();
    if (!selected || !m_editAction->isEnabled())
        return;
    openDialog(QStringLiteral("Edit Transaction"), *selected, selected->id);
}

void PortfolioWindow::deleteTransaction()
{
    const std::optional<Transaction> selected = selectedTransaction();
    if (!selected || !m_deleteAction->isEnabled())
        return;
    // The transaction was copied before this call, so it can still be described and kept for undo
    // when the store no longer has it.
    const PortfolioStore::EditResult result = m_store->remove(selected->id);
    if (takeResult(result,
            QStringLiteral("Deleted %1. Undo Delete (Ctrl+Z) brings it back.")
                .arg(Described(*selected, m_options.locale)))) {
        // m_deleted is a stack: undoDelete takes from its end, so several deletions come back in
        // reverse order. A refused removal is not put on it, since undoing that would add a second
        // copy.
        m_deleted.append(*selected);
    }
    storeChanged();
}

void PortfolioWindow::undoDelete()
{
    if (m_deleted.isEmpty() || !m_undoAction->isEnabled())
        return;
    const Transaction back = m_deleted.takeLast();
    const PortfolioStore::EditResult result = m_store->add(back);
    // A refusal puts the transaction back on the end, so the order of undo stays the same and the
    // user can try again.
    if (!takeResult(result, QStringLiteral("Brought back %1.").arg(Described(back, m_options.locale))))
        m_deleted.append(back);
    storeChanged();
    // Selects by the id in the store's result, not by the one the transaction had before it was
    // deleted.
    if (result.outcome != PortfolioStore::Outcome::Refused)
        selectTransaction(result.id);
}

// An import is all or nothing: a single problem in the file stops it before the store is touched.
// The caller of the window may supply its own file chooser; an empty path from either one means
// cancelled.
void PortfolioWindow::importCsv()
{
    if (!m_importAction->isEnabled())
        return;
    const QString path = m_options.chooseImportFile ? m_options.chooseImportFile(this)
                                                    : QFileDialog::getOpenFileName(this, QStringLiteral("Import CSV"),
                                                        QString(), QStringLiteral("CSV File (*.csv);;All Files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::message(this, QMessageBox::Warning, QStringLiteral("Import CSV"),
            QStringLiteral("Can't read %1: %2").arg(path, file.errorString()));
        return;
    }
    const CsvImport imported = ReadPortfolioCsv(file.readAll(), m_store->transactions());
    const QString name = QFileInfo(path).fileName();
    if (!imported.problems.isEmpty()) {
        QStringList lines;
        for (const CsvProblem &problem : imported.problems)
            lines.append(CsvProblemText(problem));
        // Only problems with a line number above 0 belong to a row. If there are none, the heading
        // names no count and leads straight into the list of problems.
        const qsizetype rows = std::count_if(imported.problems.cbegin(), imported.problems.cend(),
            [](const CsvProblem &problem) { return problem.line > 0; });
        const QString head = rows == 0 ? QStringLiteral("Nothing was imported from %1:").arg(name)
            : rows == 1
            ? QStringLiteral("Nothing was imported from %1: 1 row can't be imported.").arg(name)
            : QStringLiteral("Nothing was imported from %1: %2 rows can't be imported.").arg(name).arg(rows);
        say(QStringLiteral("Nothing was imported from %1.").arg(name));
        Dialogs::message(this, QMessageBox::Warning, QStringLiteral("Import CSV"),
            head + QStringLiteral("\n\n") + lines.join(u'\n'));
        return;
    }
    if (imported.transactions.isEmpty()) {
        say(QStringLiteral("%1 holds no transactions: nothing was imported.").arg(name));
        return;
    }
    // The rows go in as one edit with one outcome, so takeResult reports on them together.
    const PortfolioStore::EditResult result = m_store->addAll(imported.transactions);
    takeResult(result,
        imported.transactions.size() == 1
            ? QStringLiteral("Imported 1 transaction from %1.").arg(name)
            : QStringLiteral("Imported %1 transactions from %2.").arg(imported.transactions.size()).arg(name));
    storeChanged();
}

void PortfolioWindow::exportCsv()
{
    if (!m_exportAction->isEnabled())
        return;
    const QString path = Dialogs::saveFileName(
        this, QStringLiteral("portfolio.csv"), QStringLiteral("CSV File (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // Filled by the save function when it fails, and shown with the path. The success message is
    // reached only after the file was written.
    QString error;
    if (!SaveFileAtomically(path, WritePortfolioCsv(m_store->transactions()), &error)) {
        Dialogs::message(this, QMessageBox::Critical, QStringLiteral("Export CSV"), WriteFailureText(path, error));
        return;
    }
    say(QStringLiteral("Exported %1 transactions to %2.").arg(m_store->transactions().size()).arg(path));
}

// ---------------------------------------------------------------------------------------- prices and figures

void PortfolioWindow::setCurrency(const QString &code, const QString &text)
{
    // A new code makes the prices and histories at hand meaningless, so they are dropped together
    // with the record of what was asked; without that, askForData would not ask again for the same
    // coins. If just the text differs, the data stay and the figures are shown with the new text.
    const bool changed = code != m_currency;
    m_currency = code;
    m_currencyText = text;
    if (changed) {
        m_pricesNow.clear();
        m_pricesFetched = QDateTime();
        m_pricesStale = false;
        m_pricesNotice.clear();
        m_pricesBar->setText(QString());
        m_histories.clear();
        m_staleHistories.clear();
        m_failedHistories.clear();
        m_askedPrices.clear();
        m_askedHistories.clear();
    }
    recalculate();
}

// Histories belong to one span of days and are dropped when it changes. The present prices don't
// depend on it and are kept.
void PortfolioWindow::setDays(int days)
{
    if (days == m_days)
        return;
    m_days = days;
    m_histories.clear();
    m_staleHistories.clear();
    m_failedHistories.clear();
    m_askedHistories.clear();
    recalculate();
}

void PortfolioWindow::setFavourites(const QStringList &ids)
{
    // Used when the next dialog is opened; no figure depends on it, so nothing is calculated.
    m_favourites = ids;
}

void PortfolioWindow::setPricesNow(const QString &currency, const QHash<QString, double> &prices,
    const QDateTime &fetched, bool stale, const QString &notice)
{
    // An answer to a question asked before the currency was changed is dropped: with EUR now
    // chosen, late USD prices would otherwise be shown as EUR.
    if (currency != m_currency)
        return;
    m_pricesNow = prices;
    m_pricesFetched = fetched;
    m_pricesStale = stale;
    m_pricesNotice = notice;
    m_pricesBar->setText(notice);
    recalculate();
}

void PortfolioWindow::setHistory(
    const QString &coin, const QString &currency, int days, std::vector<PricePoint> points, bool stale)
{
    // Both must match what is shown now. A 30-day history that arrives after a change to 90 days
    // is ignored.
    if (currency != m_currency || days != m_days)
        return;
    m_histories[coin] = std::move(points);
    if (stale)
        m_staleHistories.insert(coin);
    else
        m_staleHistories.remove(coin);
    // A history that has come settles an earlier failure, so its notice goes away.
    m_failedHistories.erase(coin);
    recalculate();
}

// Changes the notice alone, as the figures are the same without the history. The coin stays in
// m_askedHistories, so it isn't asked for again until refresh or a change of currency or days.
void PortfolioWindow::historyFailed(const QString &coin, const QString &currency, int days, const QString &reason)
{
    if (currency != m_currency || days != m_days)
        return;
    m_failedHistories[coin] = reason;
    showChartNotice();
}

// Forgets what was asked and what failed, then asks anew. A hidden window stops after forgetting,
// and the next show asks through askForData.
void PortfolioWindow::refresh()
{
    m_askedPrices.clear();
    m_askedHistories.clear();
    m_failedHistories.clear();
    // Asked again for all, also for those there are: the owner's store answers at once, the service with fresh ones.
    if (!isVisible())
        return;
    const QStringList held = heldCoins();
    if (!held.isEmpty()) {
        // Recorded before the signal is emitted: an answer given within it leads back to
        // askForData, which would otherwise ask for the same coins again.
        m_askedPrices = held;
        emit pricesWanted(held, m_currency);
    }
    const QStringList all = transactionCoins();
    if (!all.isEmpty()) {
        m_askedHistories = QSet<QString>(all.cbegin(), all.cend());
        emit historiesWanted(all, m_currency, m_days);
    }
    showChartNotice();
}

QStringList PortfolioWindow::heldCoins() const
{
    QStringList coins;
    for (const Holding &holding : m_figures.holdings) {
        // A coin that was sold completely needs no present price, though its history may still be
        // wanted for the chart.
        if (holding.amount > 0)
            coins.append(holding.coin);
    }
    return coins;
}

QStringList PortfolioWindow::transactionCoins() const
{
    return m_figures.series.coins;
}

bool PortfolioWindow::isCalculating() const
{
    return m_calculator->isWorking();
}

// Gathers the inputs as copies, so the calculator works on a fixed state. The result arrives in
// showFigures.
void PortfolioWindow::recalculate()
{
    PortfolioInputs inputs;
    inputs.transactions = m_store->transactions();
    inputs.currency = m_currency;
    inputs.pricesNow = m_pricesNow;
    inputs.histories = m_histories;
    m_calculator->calculate(std::move(inputs));
}

void PortfolioWindow::showFigures(PortfolioFigures figures)
{
    // Stored before the rest, because showTotals, showChartNotice and askForData read m_figures.
    m_figures = std::move(figures);
    const LocaleFormats &locale = m_options.locale;
    m_holdings->setValuation(m_figures.valuation, m_currencyText, locale);
    m_transactions->setProblems(m_figures.leftOut);
    QList<AllocationShare> shares;
    for (const HoldingValue &row : std::as_const(m_figures.valuation.rows)) {
        // Rows without a share are left out. With no shares at all, the text given below tells an
        // empty portfolio from one whose shares aren't known.
        if (row.share)
            shares.append({ row.holding.coin, *row.share });
    }
    m_allocation->setShares(shares, locale,
        m_figures.valuation.rows.isEmpty() ? QStringLiteral("Nothing held.")
                                           : QStringLiteral("Not known until every coin held has a price."));
    showTotals();
    m_chartPanel->setSeries(m_figures.series, m_currencyText, QString::number(m_days));
    showChartNotice();
    // Asked here since new transactions can bring in coins without prices or histories. Each
    // answer calculates again and comes back to this point, until there is nothing new to ask for.
    askForData();
    emit figuresShown();
}

// Writes the totals, the notes below them and the time of the prices. It uses the last figures and
// the store's present state, so it can also be called for a change of colours alone.
void PortfolioWindow::showTotals()
{
    if (!m_totalValue)
        return;
    const LocaleFormats &locale = m_options.locale;
    const PortfolioValuation &v = m_figures.valuation;
    const QString unknown(UnknownFigure);
    // A file that can't be read is no empty portfolio: its figures are not known.
    const bool unreadable = m_store->status().state == PortfolioStore::State::Unreadable;
    m_totalValue->setText(
        v.totalValue && !unreadable ? MoneyText(*v.totalValue, locale) + u' ' + m_currencyText : unknown);
    QString profit = unknown;
    int sign = 0;
    if (v.totalProfit && !unreadable) {
        profit = SignedMoneyText(*v.totalProfit, locale, v.totalCost.value_or(0)) + u' ' + m_currencyText;
        if (v.totalProfitPercent)
            profit += QStringLiteral("  (%1)").arg(ProfitPercentText(*v.totalProfitPercent, locale));
        // The colour follows the sign in the written text, not the number, so the two agree after
        // rounding: "+1,234.56 USD" takes the gain colour, and a text without a sign keeps the
        // normal one.
        sign = profit.startsWith(u'+') ? 1 : profit.startsWith(u'-') ? -1 : 0;
    }
    m_totalProfit->setText(profit);
    // A screen reader hears the caption with the figure.
    m_totalValue->setAccessibleName(QStringLiteral("Total value: ") + m_totalValue->text());
    m_totalProfit->setAccessibleName(QStringLiteral("Profit or loss: ") + profit);
    // Starts from the window's palette each time, so the green or red of an earlier figure does
    // not remain when the sign is gone.
    QPalette profitPalette = palette();
    if (sign != 0)
        profitPalette.setColor(QPalette::WindowText, sign > 0 ? m_colours.gain : m_colours.loss);
    m_totalProfit->setPalette(profitPalette);

    // The notes are independent of each other, and several can stand together, one to a line.
    // Without notes the label is hidden and takes no room.
    QStringList notes;
    if (m_store->transactions().isEmpty() && m_store->status().state != PortfolioStore::State::Unreadable)
        notes.append(QStringLiteral("No transactions yet: add one on the Transactions tab, or import a CSV file "
                                    "(File > Import CSV...)."));
    if (!v.coinsWithoutPrice.isEmpty())
        notes.append(QStringLiteral("No price yet for %1: the total value is not known without it.")
                         .arg(v.coinsWithoutPrice.join(QStringLiteral(", "))));
    if (!v.coinsWithoutCost.isEmpty())
        notes.append(QStringLiteral("No cost in %1 for %2: bought or sold in another currency, and costs are not "
                                    "converted. The total profit or loss is not known without it.")
                         .arg(m_currencyText, v.coinsWithoutCost.join(QStringLiteral(", "))));
    if (!m_figures.leftOut.isEmpty())
        notes.append(QStringLiteral("%1 left out of the holdings: a sell beyond what was held then (see the "
                                    "Transactions tab).")
                         .arg(m_figures.leftOut.size() == 1
                                 ? QStringLiteral("1 transaction is")
                                 : QStringLiteral("%1 transactions are").arg(m_figures.leftOut.size())));
    m_totalsNote->setText(notes.join(u'\n'));
    m_totalsNote->setVisible(!notes.isEmpty());

    // Stays empty while no valid time is known, as after a change of currency, so the status bar
    // shows no old time.
    QString when;
    if (m_pricesFetched.isValid()) {
        const QDateTime local = m_pricesFetched.toLocalTime();
        when = QStringLiteral("Prices of %1 %2")
                   .arg(locale.formatShortDate(local.date()), locale.formatLongTime(local.time()));
        if (m_pricesStale)
            when += QStringLiteral(" (not fresh)");
    }
    m_pricesTime->setText(when);
}

// Counts over the coins of the transactions, not over the histories, so one kept for a coin that
// is no longer there doesn't count. With 3 coins and 2 histories, the notice says that one is
// still to come.
void PortfolioWindow::showChartNotice()
{
    const QStringList coins = transactionCoins();
    QStringList parts;
    qsizetype received = 0;
    for (const QString &coin : coins)
        received += m_histories.count(coin) ? 1 : 0;
    if (received < coins.size()) {
        parts.append(QStringLiteral("Histories: %1. The value is drawn from the coins there are; the others count "
                                    "as 0 until theirs come.")
                         .arg(HistoryProgressText(received, coins.size())));
    }
    for (const auto &[coin, reason] : m_failedHistories) {
        // A failure for a coin that has since left the transactions is not shown.
        if (coins.contains(coin))
            parts.append(QStringLiteral("No history for %1: %2").arg(coin, reason));
    }
    // One stale history is enough to mark the whole chart, since its value is the sum over the
    // coins.
    bool stale = false;
    for (const QString &coin : coins)
        stale = stale || m_staleHistories.contains(coin);
    if (stale)
        parts.append(QStringLiteral("Drawn from stored prices, not fresh ones: the value may be out of date."));
    m_chartPanel->setNotice(parts.join(u'\n'));
    m_chartPanel->setStale(stale);
}

// Asks for what is lacking and has not been asked for. It can be called after each calculation
// without repeating a question.
void PortfolioWindow::askForData()
{
    // Only while shown: a hidden window asks for nothing.
    if (!isVisible())
        return;
    const QStringList held = heldCoins();
    // Compares the whole list, so one more or one fewer coin held asks for the prices of all of
    // them again; the same list asks for nothing.
    if (!held.isEmpty() && held != m_askedPrices) {
        m_askedPrices = held;
        emit pricesWanted(held, m_currency);
    }
    QStringList missing;
    for (const QString &coin : transactionCoins()) {
        // Histories are asked for coin by coin, unlike prices: adding a coin asks for that one and
        // leaves the histories already there or on their way alone.
        if (!m_histories.count(coin) && !m_askedHistories.contains(coin))
            missing.append(coin);
    }
    if (!missing.isEmpty()) {
        m_askedHistories.unite(QSet<QString>(missing.cbegin(), missing.cend()));
        emit historiesWanted(missing, m_currency, m_days);
    }
}
