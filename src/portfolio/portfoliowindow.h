#pragma once

#include "chart/chartstyle.h"
#include "core/clock.h"
#include "core/localeformats.h"
#include "portfoliofigures.h"
#include "portfoliolook.h"
#include "portfoliostore.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AllocationBar;
class HoldingsModel;
class InfoBar;
class PortfolioCalculator;
class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class TransactionDialog;
class TransactionsModel;
class ValueChartPanel;

/// The Portfolio window: the total value and profit or loss above the allocation bar, and three tabs: the
/// holdings, the transactions (Add, Edit, Delete, and Undo of a delete while the window lives) and the value over
/// time. Its File menu imports and exports the portfolio's CSV file. It owns the portfolio's store and says on
/// screen when the file can't be read (path and why; nothing is offered that would touch it) or is busy (the edit
/// is kept and saved later: tried again on a timer and with the next edit).
///
/// Prices come from its owner: the window asks with pricesWanted() and historiesWanted(), which carry coin ids and
/// the currency only (nothing of the portfolio leaves the machine), and is told with setPricesNow(), setHistory()
/// and historyFailed(); replies for another currency or range than the window's are dropped. Figures are worked
/// out again after each change, on a worker thread when the portfolio is large; only the newest are shown.
///
/// Placement: the owner keeps QWidget::saveGeometry() in its settings and gives it back with restoreGeometry().
/// Closing hides the window; the owner may delete it.
class PortfolioWindow final : public QMainWindow
{
    Q_OBJECT

public:
    struct Options
    {
        QString folder; ///< the data folder, which holds portfolio.sqlite
        /// How long an edit waits for another program's lock: short, for the window is not to be held up (the
        /// edit waits and is tried again instead).
        PortfolioStore::Options store = { 100 };
        LocaleFormats locale = LocaleFormats::system();
        std::shared_ptr<const Clock> clock = Clock::system();
        int retryIntervalMs = 5000; ///< between tries to save the edits that wait
        /// Inputs up to this size (PortfolioWorkSize()) are worked out at once, larger ones on a worker thread.
        qsizetype inlineWorkLimit = 20000;
        /// The file to import; an empty text: none. Null: a file dialog (tests answer here).
        std::function<QString(QWidget *parent)> chooseImportFile;
    };

    explicit PortfolioWindow(Options options, QWidget *parent = nullptr);
    ~PortfolioWindow() override;

    // What the owner tells the window.
    /// The main window's currency: its code ("usd") and how it is shown ("USD").
    void setCurrency(const QString &code, const QString &text);
    /// The range of the value chart, as the main window's days box has it.
    void setDays(int days);
    /// The coin ids the dialog offers first (the favourites).
    void setFavourites(const QStringList &ids);
    /// The prices now, per coin id, in currency, downloaded at fetched. stale: not fresh (offline, from the store);
    /// notice says why in plain words (shown as it is; empty: nothing to say).
    void setPricesNow(const QString &currency, const QHash<QString, double> &prices, const QDateTime &fetched,
        bool stale, const QString &notice);
    /// A coin's price history in currency over days (a market chart's prices), stale when not fresh.
    void setHistory(const QString &coin, const QString &currency, int days, std::vector<PricePoint> points, bool stale);
    /// A coin's history could not be had: reason in plain words.
    void historyFailed(const QString &coin, const QString &currency, int days, const QString &reason);
    /// The chart colours of the program's look (ChartStyleFor()); the window's own colours follow its palette.
    void setChartStyle(const ChartStyle &style);

    /// Asks again for the prices of the coins held and the histories of all coins (the owner's refresh).
    void refresh();

    QString currency() const { return m_currency; }
    int days() const { return m_days; }
    /// The coins held now, for the prices now; every coin of the transactions, for the histories.
    QStringList heldCoins() const;
    QStringList transactionCoins() const;
    const PortfolioStore &store() const { return *m_store; }
    const PortfolioFigures &figures() const { return m_figures; }
    /// Figures are being worked out on a worker thread.
    bool isCalculating() const;

    // Commands, as the buttons and menu items give them.
    void addTransaction();
    void editTransaction();
    void deleteTransaction();
    void undoDelete();
    void importCsv();
    void exportCsv();
    /// Saves the edits that wait (the timer's work), or reads the file again while it could not be read.
    void retrySaving();

signals:
    /// The prices now of these coins in currency are wanted (one request).
    void pricesWanted(const QStringList &coins, const QString &currency);
    /// The price histories of these coins in currency over days are wanted.
    void historiesWanted(const QStringList &coins, const QString &currency, int days);
    /// New figures are on screen.
    void figuresShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildTotals();
    QWidget *buildTransactionsTab();
    void applyColours();
    /// After the store changed or was read: the table, the notices, the buttons, then new figures.
    void storeChanged();
    void showStoreState();
    void updateCommands();
    /// The outcome of an edit: a refusal in a box, a wait in the bar; done is said in the status line.
    bool takeResult(const PortfolioStore::EditResult &result, const QString &done);
    void recalculate();
    void showFigures(PortfolioFigures figures);
    void showTotals();
    void showChartNotice();
    /// Asks the owner for what is missing while the window is shown.
    void askForData();
    void openDialog(const QString &title, const Transaction &start, qint64 replacing);
    /// The transaction of the selected row, if any.
    std::optional<Transaction> selectedTransaction() const;
    void selectTransaction(qint64 id);
    void say(const QString &text);

    Options m_options;
    std::unique_ptr<PortfolioStore> m_store;
    bool m_everRead = false;
    bool m_shownBefore = false;
    bool m_retried = false; // the edits waiting were tried again since they first waited

    QString m_currency = QStringLiteral("usd");
    QString m_currencyText = QStringLiteral("USD");
    int m_days = 30;
    QStringList m_favourites;

    QHash<QString, double> m_pricesNow; // in m_currency
    QDateTime m_pricesFetched;
    bool m_pricesStale = false;
    QString m_pricesNotice;
    std::map<QString, std::vector<PricePoint>> m_histories; // in m_currency over m_days
    QSet<QString> m_staleHistories;
    std::map<QString, QString> m_failedHistories; // coin to reason
    QStringList m_askedPrices; // the coins last asked for, in m_currency
    QSet<QString> m_askedHistories; // coins asked for in m_currency over m_days

    PortfolioFigures m_figures;
    QList<Transaction> m_deleted; // for Undo, the last deleted last

    PortfolioColours m_colours;
    std::optional<ChartStyle> m_chartStyle;

    // Controls
    InfoBar *m_storeBar = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QWidget *m_storePanel = nullptr;
    InfoBar *m_pricesBar = nullptr;
    QLabel *m_totalValue = nullptr;
    QLabel *m_totalProfit = nullptr;
    QLabel *m_pricesTime = nullptr;
    QLabel *m_totalsNote = nullptr;
    AllocationBar *m_allocation = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableView *m_holdingsView = nullptr;
    QTableView *m_transactionsView = nullptr;
    ValueChartPanel *m_chartPanel = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_undoButton = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_addAction = nullptr;
    QAction *m_editAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_undoAction = nullptr;
    QLabel *m_statusLine = nullptr;
    QTimer *m_retryTimer = nullptr;
    HoldingsModel *m_holdings = nullptr;
    TransactionsModel *m_transactions = nullptr;
    std::unique_ptr<PortfolioCalculator> m_calculator; // last: its workers are joined before the members above go
};
