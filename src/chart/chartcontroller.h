#pragma once

#include "chart/chartalerts.h"
#include "chart/chartdisplay.h"
#include "chart/chartquery.h"
#include "chart/chartreader.h"
#include "core/clock.h"
#include "core/localeformats.h"
#include "core/textlookup.h"
#include "net/httpclient.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ChartExports;
class ChartFetches;
class ChartStore;
struct StoredChart;
class ChartView;
class InfoBar;
class QLabel;
class QWidget;

/// The chart side of the main window: it holds the chart query (coin, currency, days) and puts its parts
/// together: the fetches and the wait after a 429 (ChartFetches), what is shown and the status line
/// (ChartDisplay), the price alerts (ChartAlerts) and the exports (ChartExports). The window places the
/// panels, feeds the selection in and reacts to fetchFinished().
///
/// With a local store (setStore, lent by the application), every reply that reads well is kept there by
/// its fetch's worker, and a query the charts don't show yet is shown from the store at once when a fetch
/// for it starts, with "Last updated: " and the stored download time.
class ChartController final : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString apiBase; ///< the CoinGecko API address, without a trailing slash
        HttpOptions http; ///< the limits of each chart download
        LocaleFormats locale = LocaleFormats::enUS();
        QString productName; ///< the caption of error boxes
        /// What the status line, the store's age and the wait after a 429 count by. Null: the system
        /// clock. The countdown's timer still ticks once a second.
        std::shared_ptr<const Clock> clock;
    };

    /// window is the parent of the panels and of the boxes the controller shows.
    ChartController(QWidget *window, Options options);
    /// Cancels every fetch under way and waits for its thread: none outlives the controller.
    ~ChartController() override;

    ChartDisplay &display() const { return *m_display; }
    ChartAlerts &alerts() const { return *m_alerts; }
    ChartExports &exports() const { return *m_exports; }
    QWidget *chartsPanel() const { return m_display->chartsPanel(); }
    QWidget *statusPanel() const { return m_display->statusPanel(); }
    InfoBar *infoBar() const { return m_display->infoBar(); }
    ChartView *priceChart() const { return m_display->priceChart(); }
    QLabel *statusLabel() const { return m_display->statusLabel(); }

    void setTextLookup(TextLookup lookup) { m_display->setTextLookup(std::move(lookup)); }
    void setApiBase(const QString &apiBase);
    void setHttpOptions(const HttpOptions &options);
    /// The local store the controller keeps replies in and shows them from (null: none). Its owner keeps
    /// it until the controller is gone, so that no fetch outlives it.
    void setStore(ChartStore *store);
    void setProductName(const QString &name);

    // The query: each the id or code and the text the selection bar shows for it (the title and the
    // read-out name them so).
    void setCoin(const QString &id, const QString &text);
    void setCurrency(const QString &code, const QString &text);
    void setDaysText(const QString &days) { DaysText = days; }
    QString coinId() const { return CoinId; }
    QString vsCurrency() const { return VsCurrency; }
    QString daysText() const { return DaysText; }

    /// Starts a fetch of the query as it is when the fetch asks for its address; first shows the query's
    /// stored reply, when there is one and the charts show another query.
    void startFetch();
    int runningFetches() const;
    /// Reads the store for a query (a read done ahead, or the store itself).
    using StoreRead = std::function<std::optional<StoredChart>(const ChartQueryKey &key)>;
    /// Shows the stored reply of the query as it is now, unless the charts show that query already; read, when given,
    /// reads it in place of the store. True when it showed one.
    bool showStored(const StoreRead &read = {});
    /// True while CoinGecko's wait after a 429 has not passed: an automatic refresh is skipped.
    bool holdsAutoRefresh() const;

    /// The price chart draws something else than prices on its value axis (per-cent changes): alert lines
    /// are hidden, no alert can be added there and measuring is off, until it draws prices again.
    void setPriceAxisReplaced(bool replaced);
    /// Downloads another coin's chart beside the query's (see ChartFetches::fetchOther).
    void fetchOther(const ChartQueryKey &key, bool automatic, std::function<void(const ChartReply &reply)> shown,
        std::function<void(const QString &reason, int refusedWith)> failed);

    /// Tells the user that an alert was crossed; null: the status line says it.
    void setNotifier(ChartAlerts::Notifier notifier) { m_notifier = std::move(notifier); }

signals:
    /// A fetch of the query has been started (a refresh).
    void fetchStarted();
    /// A fetch has ended, whatever its outcome.
    void fetchFinished();
    /// The wait after a 429 has passed: automatic refreshes go on.
    void autoRefreshFreed();

private:
    ChartQueryKey query() const { return { CoinId, VsCurrency, DaysText }; }
    QDateTime now() const { return m_clock->nowUtc(); }
    void showReply(
        const ChartQueryKey &asked, const ChartReply &reply, const QString &text, std::function<void()> done);
    void showError(const ChartQueryKey &asked, const QString &message, int refusedWith);

    std::shared_ptr<const Clock> m_clock;
    QString CoinId = QStringLiteral("bitcoin");
    QString VsCurrency = QStringLiteral("usd");
    QString DaysText = QStringLiteral("7");
    ChartStore *m_store = nullptr;
    std::optional<ChartQueryKey> m_shownQuery; // the query whose reply the charts show
    ChartAlerts::Notifier m_notifier;

    ChartDisplay *m_display = nullptr;
    ChartAlerts *m_alerts = nullptr;
    ChartExports *m_exports = nullptr;
    ChartFetches *m_fetches = nullptr;
};
