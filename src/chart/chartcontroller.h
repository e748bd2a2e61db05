#pragma once

#include "chart/chartreader.h"
#include "chart/chartstore.h"
#include "chart/pricealerts.h"
#include "chart/refreshstate.h"
#include "platform/httpclient.h"
#include "platform/localeformats.h"
#include "platform/requestcoalescer.h"
#include "platform/textlookup.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AutoRefreshIndicator;
class InfoBar;
class ChartView;
class QAction;
struct ChartOverlayLook;
struct MeasureLabel;
class QImage;
class QLabel;
class QPoint;
class QTimer;
class QWidget;
class TGetAPI;

/// The chart side of the main window: the chart query (coin, currency, days), the fetches and the
/// reader they share, applying a reply to the two charts and the status line, the hover read-out and
/// the three chart exports. It owns the chart panel and the status line; the window places them, feeds
/// the selection in and reacts to fetchFinished().
///
/// A reply reaches the views only through applyReply(), and a failed download only through
/// showConnectionError(): both can be called for replies that come from elsewhere than a fetch.
///
/// With a local store (setStore), every reply that reads well is kept there by its fetch's worker, and
/// a query the charts don't show yet is shown from the store at once when a fetch for it starts, with
/// "Last updated: " and the stored download time. While the data shown is older than the last failed
/// refresh, the charts are drawn muted and the status line's tooltip says why. After a "429 Too Many
/// Requests" automatic refreshes wait as long as the reply's Retry-After asks (holdsAutoRefresh), with a
/// countdown in the tooltip. The information bar (infoBar) says the reasons without hovering: the wait,
/// the free API's range and since when the chart is old. Fetches of the same address at the same time
/// share one download.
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
        /// The time now (UTC): what the status line, the store's age and the wait after a 429 count by.
        /// Null: the system clock. The countdown's timer still ticks once a second.
        std::function<QDateTime()> clock;
    };

    /// window is the parent of the panels and of the boxes the controller shows.
    ChartController(QWidget *window, Options options);
    /// Cancels every fetch under way and waits for its thread: none outlives the controller.
    ~ChartController() override;

    QWidget *chartsPanel() const { return m_panelCharts; }
    QWidget *statusPanel() const { return m_panelStatus; }
    /// The slim bar above the charts that says, beside the status line's error, why the chart is not what
    /// was asked for (ChartNoticeText); hidden while all is well.
    InfoBar *infoBar() const { return m_infoBar; }
    ChartView *priceChart() const { return m_chart1; }
    ChartView *marketCapChart() const { return m_chart2; }
    QLabel *statusLabel() const { return m_label5; }
    QLabel *creditLabel() const { return m_label4; }

    void setTextLookup(TextLookup lookup) { m_lookup = std::move(lookup); }
    void setApiBase(const QString &apiBase) { m_options.apiBase = apiBase; }
    void setHttpOptions(const HttpOptions &options) { m_options.http = options; }
    /// The local store the controller keeps replies in and shows them from (null: none). It lives as long
    /// as the controller, so that no fetch outlives it.
    void setStore(std::unique_ptr<ChartStore> store) { m_store = std::move(store); }
    ChartStore *store() const { return m_store.get(); }
    void setProductName(const QString &name) { m_options.productName = name; }
    /// The initial title, until a reply names the coin and its price.
    void setCaption(const QString &caption);

    // The query.
    void setCoinId(const QString &id) { CoinId = id; }
    void setVsCurrency(const QString &code) { VsCurrency = code; }
    void setDaysText(const QString &days) { DaysText = days; }
    QString coinId() const { return CoinId; }
    QString vsCurrency() const { return VsCurrency; }
    QString daysText() const { return DaysText; }
    /// The days as the days box shows them while they are typed, before any refresh: more than the free
    /// API gives is explained at once.
    void setEnteredDays(int days);
    /// What the selection bar shows for the coin and the currency, as it changes: the title and the
    /// read-out name them so.
    void setCoinText(const QString &text) { m_coinText = text; }
    QString coinText() const { return m_coinText; }
    QString currencyText() const { return m_currencyText; }
    const LocaleFormats &locale() const { return m_options.locale; }
    void setCurrencyText(const QString &text) { m_currencyText = text; }

    /// Starts a fetch of the query as it is when the fetch asks for its address; first shows the query's
    /// stored reply, when there is one and the charts show another query.
    void startFetch();
    int runningFetches() const;
    /// Shows the stored reply of the query as it is now, unless the charts show that query already.
    /// True when it showed one.
    bool showStored();

    /// True while CoinGecko's wait after a 429 has not passed: an automatic refresh is skipped.
    bool holdsAutoRefresh() const;
    /// True while the data shown is older than the last failed refresh.
    bool isStale() const { return m_freshness.isStale(); }

    /// Shows a reply: the charts, the title and the status line as far as the reply reads; an unusable
    /// reply opens the ERROR box. done runs once the reply is shown (when an error box closes, for one).
    void applyReply(const ChartReply &reply, const QString &text, std::function<void()> done);
    /// Beeps and says "Connection Error! " + message on the status line; the charts stay.
    void showConnectionError(const QString &message);

    // Views
    void setView3D(bool on);
    void setPointsVisible(bool on);
    void setMarketCapsVisible(bool on);
    void ResetZoom1Click();

    // Reading the chart: each option off until set, except the crosshair.
    void setCrosshairOn(bool on);
    void setTimeAxisOn(bool on);
    bool timeAxisOn() const { return m_timeAxisOn; }
    void setLogScaleOn(bool on);
    /// The title and the read-out with FullPrecisionPrice; off, the usual rounding.
    void setFullPrecisionOn(bool on);
    void setOverlayLook(const ChartOverlayLook &look);
    /// The status line's icon while auto-refresh is on, with the interval in its tooltip.
    void setAutoRefreshShown(bool on, qint64 intervalSeconds);
    AutoRefreshIndicator *autoRefreshIndicator() const { return m_refreshIndicator; }

    // Price alerts of the coin and currency shown.
    struct AlertKeeping
    {
        std::function<PriceAlertSet(const QString &coinId, const QString &currencyCode)> load;
        /// Writes the set; false when it could not be written (the caller has said why).
        std::function<bool(const QString &coinId, const QString &currencyCode, const PriceAlertSet &alerts)> store;
    };
    void setAlertKeeping(AlertKeeping keeping);
    /// Tells the user that an alert was crossed (title, text); the window picks the tray, the desktop's
    /// notification service or the status line.
    using Notifier = std::function<void(const QString &title, const QString &text)>;
    void setNotifier(Notifier notifier) { m_notifier = std::move(notifier); }
    const PriceAlertSet &alerts() const { return m_alerts; }
    /// The pop-up menu's "Add Alert at <price>" and "Remove Alerts"; the window adds them to its menu.
    QAction *addAlertAction() const { return m_addAlert; }
    QAction *removeAlertsAction() const { return m_removeAlerts; }
    /// Before the menu opens at globalPos: the price under the pointer into the add item's text.
    void prepareAlertActions(const QPoint &globalPos);
    bool addAlert(double price);
    bool removeAlerts();

    // Chart types and studies (ChartStudies) see each series shown and may take over the read-out.
    /// The read-out of price point i instead of the price's: its text and where the crosshair's ring goes.
    struct ReadOut
    {
        QString text;
        QPointF at;
    };
    using ReadOutHook = std::function<std::optional<ReadOut>(int i)>;
    void setReadOutHook(ReadOutHook hook) { m_readOutHook = std::move(hook); }
    /// The price chart draws something else than prices on its value axis (per-cent changes): alert lines
    /// are hidden, no alert can be added there and measuring is off, until it draws prices again.
    void setPriceAxisReplaced(bool replaced);
    /// The price series as shown (full precision or rounded), in time order, whatever the price chart draws.
    void shownPrices(std::vector<double> &xs, std::vector<double> &ys) const;
    /// Downloads another query's chart as the fetches do: the same worker, store, coalescing and wait after
    /// a 429 (an automatic one is skipped while it lasts, with the reason). shown gets a reply read in full
    /// (first the stored one, when there is one); failed gets the reason a download failed.
    void fetchOther(const ChartQueryKey &key, bool automatic, std::function<void(const ChartReply &reply)> shown,
        std::function<void(const QString &reason)> failed);

    // The hover read-out and the exports
    void Chart1MouseMove(const QPoint &pos);
    void SaveasCSV1Click();
    void SaveasBMP1Click();
    void SaveasJPEG1Click();
    void SaveasPNG1Click();
    void SaveasSVG1Click();
    /// The price chart, and the lower chart when shown, on the clipboard as one image.
    void CopyChart1Click();
    /// The charts panel drawn as SVG (vector) into bytes.
    QByteArray chartsSvg() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    /// A fetch has ended, whatever its outcome.
    void fetchFinished();
    /// A read reply has been shown (the price series, and the market caps when it had them).
    void replyShown(const ChartReply &reply);
    /// The price series was drawn anew (a reply, or full precision turned on or off).
    void priceSeriesShown();
    /// The wait after a 429 has passed: automatic refreshes go on.
    void autoRefreshFreed();

private:
    void buildPanels(QWidget *window);
    void reapFinishedFetches();
    void showWriteError(const QString &path, const QString &reason);
    void writePicture(const QImage &image, const QString &path, const char *format, int quality);
    /// Asks where to save picture (taken before the dialog opens, so that the dialog is never in it), then writes it.
    void exportPicture(
        const QImage &picture, const QString &suffix, const QString &filter, const char *format, int quality);
    /// The download step of a fetch: identical requests under way share one download.
    std::function<QString(const QString &, const HttpOptions &)> sharedDownload();
    /// The name the save dialogs propose for an export of the charts, with suffix.
    QString exportFileName(const QString &suffix) const;
    ChartQueryKey query() const { return { CoinId, VsCurrency, DaysText }; }
    /// Applies the muted look and the status line's tooltip; runs the countdown while a 429's wait lasts.
    void freshnessChanged();
    void countdownTick();
    QDateTime now() const { return m_options.clock(); }
    /// The information bar's text from the state as it is now.
    void showNotice();
    void showTitle();
    /// What the status line adds when points of the charts could not be drawn: " (2 points not drawn: ...)".
    QString droppedNote() const;
    /// The price series as read (full precision) or rounded.
    void showPriceSeries();
    void hoverLeft();
    /// The read-out of price point i (the pointer's or the keys'), or none (-1).
    void showReadOut(int i);
    /// What a screen reader is told about the charts: the series shown, then the read-out when there is one.
    void describeSeries();
    void describeReadOut(const QString &readOut);
    /// The market-cap strip as high as the panel leaves it beside the price chart's minimum, or hidden.
    void fitMarketCapStrip();
    /// Loads the alerts of the query's coin and currency when they are not the ones loaded.
    void syncAlerts();
    void showAlerts();
    void checkAlerts(const ChartQueryKey &asked, const ChartReply &reply);

    QWidget *m_window;
    Options m_options;
    TextLookup m_lookup = Untranslated;

    QString CoinId = QStringLiteral("bitcoin");
    QString VsCurrency = QStringLiteral("usd");
    QString DaysText = QStringLiteral("7");
    QString m_coinText;
    QString m_currencyText;

    QWidget *m_panelCharts = nullptr;
    QWidget *m_panelStatus = nullptr;
    ChartView *m_chart1 = nullptr;
    ChartView *m_chart2 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_label4 = nullptr;

    // Reading the chart
    bool m_crosshairOn = true;
    bool m_timeAxisOn = false;
    bool m_fullPrecision = false;
    std::optional<std::pair<double, double>> m_priceXRange; // as the price chart last drew it
    QString m_titleCoin, m_titlePrice, m_titleCurrency; // the title's parts from the last reply
    QString m_titleDays; // the range of the last reply
    QString m_titlePriceShown; // the latest price as the title writes it
    QString m_priceDescription; // the price chart's accessible description without the read-out
    bool m_marketCapsOn = true;
    // The last reply's price series, rounded and as read (empty when not known).
    std::vector<double> m_priceX, m_priceRounded, m_priceValues;
    AutoRefreshIndicator *m_refreshIndicator = nullptr;
    QString m_refusal; // why CoinGecko refused the last refresh, when it can be said plainly
    bool m_offline = false; // the last failed refresh reached no server
    int m_enteredDays = 0;
    InfoBar *m_infoBar = nullptr;

    AlertKeeping m_alertKeeping;
    Notifier m_notifier;
    QString m_alertsKey; // PriceAlertKey of the alerts loaded
    PriceAlertSet m_alerts;
    AlertWatch m_alertWatch;
    QAction *m_addAlert = nullptr;
    QAction *m_removeAlerts = nullptr;
    double m_alertPrice = 0; // what the add item adds

    ReadOutHook m_readOutHook;
    bool m_priceAxisReplaced = false;
    /// The measuring band's label: the prices' change between two points of the price chart.
    std::function<MeasureLabel(int, int)> priceMeasureLabeller();
    std::vector<double> m_shownX, m_shownY; // the price series as the price chart last took it

    std::unique_ptr<ChartStore> m_store;
    std::optional<ChartQueryKey> m_shownQuery; // the query whose reply the charts show
    ChartFreshness m_freshness;
    RefreshBackoff m_backoff;
    QTimer *m_countdown = nullptr;
    // Shared by the fetches' workers; it outlives them (they are cancelled and joined first).
    RequestCoalescer<QString> m_coalescer;

    // The reader is lent to the newest fetch that finds it home, and comes back when that fetch is done:
    // its parser and buffers keep their room from one refresh to the next.
    std::unique_ptr<ChartReader> m_reader;
    std::vector<std::unique_ptr<TGetAPI>> m_fetches;
};
