#pragma once

#include "chart/candle.h"
#include "chart/chartquery.h"
#include "chart/chartreader.h"
#include "chart/chartstyle.h"
#include "chart/refreshstate.h"
#include "core/localeformats.h"
#include "core/textlookup.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class AutoRefreshIndicator;
class Clock;
class ChartView;
class InfoBar;
struct MeasureLabel;
class QLabel;
class QWidget;

/// What the chart side shows: the two charts, their title, the status line and the information bar above
/// the charts, the hover read-out and the reading aids, and what a screen reader is told about them. A
/// reply reaches the views only through applyReply(), a failed download only through
/// showConnectionError(). While the data shown is older than the last failed refresh, the charts are drawn
/// muted and the status line's tooltip says why; the information bar says the reasons without hovering.
class ChartDisplay final : public QObject
{
    Q_OBJECT

public:
    /// The wait after a 429, as the fetches hold it.
    using Backoff = std::function<const RefreshBackoff &()>;

    /// window is the parent of the panels and of the boxes the display shows.
    /// clock gives the time the status line counts by; it outlives the display.
    ChartDisplay(QWidget *window, LocaleFormats locale, const Clock &clock, Backoff backoff, QObject *parent);

    QWidget *chartsPanel() const { return m_chartsPanel; }
    QWidget *statusPanel() const { return m_statusPanel; }
    InfoBar *infoBar() const { return m_infoBar; }
    ChartView *priceChart() const { return m_priceChart; }
    ChartView *marketCapChart() const { return m_capChart; }
    QLabel *statusLabel() const { return m_statusLine; }
    AutoRefreshIndicator *autoRefreshIndicator() const { return m_refreshIndicator; }

    void setTextLookup(TextLookup lookup) { m_lookup = std::move(lookup); }
    void setCaption(const QString &caption);
    /// What the selection bar shows for the coin and the currency: the title and the read-out name them so.
    void setCoinText(const QString &text) { m_coinText = text; }
    void setCurrencyText(const QString &text) { m_currencyText = text; }
    QString coinText() const { return m_coinText; }
    QString currencyText() const { return m_currencyText; }
    const LocaleFormats &locale() const { return m_locale; }
    void setEnteredDays(int days);

    /// Shows a reply of a query with daysText: the charts, the title and the status line as far as the
    /// reply reads; an unusable reply opens the ERROR box. done runs once the reply is shown.
    void applyReply(const ChartReply &reply, const QString &text, const QString &daysText, std::function<void()> done);
    /// A reply read in full is shown: fetched is the time it was downloaded; the last refusal is over.
    void shown(const QDateTime &fetched);
    /// A stored reply was shown: the status line says when it was downloaded.
    void showStoredTime(const QDateTime &fetched);
    /// Why the last refresh failed, for the tooltip and the bar: refusal is why CoinGecko refused it when
    /// that can be said plainly; offline, whether no server was reached.
    void setRefusal(const QString &refusal, bool offline);
    /// Beeps and says "Connection Error! " + message on the status line; the charts stay.
    void showConnectionError(const QString &message);
    /// A text of its own on the status line (a crossed alert when nothing else can tell it).
    void showStatusText(const QString &text);
    /// What a study has to say (why the compared coin could not be had), after the chart's own notices in the
    /// information bar; empty: nothing.
    void setStudyNotice(const QString &text);
    QString studyNotice() const { return m_studyNotice; }
    bool isStale() const { return m_freshness.isStale(); }
    /// The muted look, the status line's tooltip and the information bar, from the state as it is now.
    void freshnessChanged();

    void setView3D(bool on);
    void setPointsVisible(bool on);
    void setMarketCapsVisible(bool on);
    void resetZoom();
    void setCrosshairOn(bool on);
    void setTimeAxisOn(bool on);
    bool timeAxisOn() const { return m_timeAxisOn; }
    void setLogScaleOn(bool on);
    void setFullPrecisionOn(bool on);
    bool fullPrecisionOn() const { return m_fullPrecision; }
    void restyle(const ChartStyle &style);
    void setAutoRefreshShown(bool on, qint64 intervalSeconds);

    /// The read-out of the price point under pos (either chart's coordinates).
    void Chart1MouseMove(const QPoint &pos);

    // Chart types and studies (ChartStudies) see each series shown and may take over the read-out.
    /// The read-out of price point i instead of the price's: its text and where the crosshair's ring goes.
    struct ReadOut
    {
        QString text;
        QPointF at;
    };
    using ReadOutHook = std::function<std::optional<ReadOut>(int i)>;
    void setReadOutHook(ReadOutHook hook) { m_readOutHook = std::move(hook); }
    /// The price chart draws something else than prices on its value axis (per-cent changes): measuring is
    /// off until it draws prices again.
    void setPriceAxisReplaced(bool replaced);
    /// The price series as shown (full precision or rounded), in time order, whatever the price chart draws.
    const std::vector<double> &shownPriceX() const { return m_shownX; }
    const std::vector<double> &shownPriceY() const { return m_shownY; }
    /// The lower chart shows the last reply's volumes as bars in the direction of the price (true), or its
    /// market caps as an area: the points, the name and what a screen reader is told about it follow.
    void setLowerChartVolume(bool volume);
    bool lowerChartVolume() const { return m_lowerVolume; }
    /// The candles the price chart draws (empty: the line): the volume bars line up with them, one per candle.
    void setVolumeCandles(std::vector<Candle> candles);

signals:
    /// A read reply has been shown (the price series, and the market caps when it had them).
    void replyShown(const ChartReply &reply);
    /// The price series was drawn anew (a reply, or full precision turned on or off).
    void priceSeriesShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanels(QWidget *window);
    void showNotice();
    void showTitle();
    /// What the status line adds when points of the charts could not be drawn: " (2 points not drawn: ...)".
    QString droppedNote() const;
    /// The price series as read (full precision) or rounded.
    void showPriceSeries();
    /// The lower chart's points: the volumes (their bars take the price series' directions) or the market caps.
    void showLowerChart();
    void hoverLeft();
    /// The read-out's line for the volume bar at time x while the lower chart shows volumes, else "".
    QString volumeReadOut(double x) const;
    /// The read-out of price point i (the pointer's or the keys'), or none (-1).
    void showReadOut(int i);
    /// What a screen reader is told about the charts: the series shown, then the read-out when there is one.
    void describeSeries();
    void describeLowerChart();
    void describeReadOut(const QString &readOut);
    /// The measuring band's label: the prices' change between two points of the price chart.
    std::function<MeasureLabel(int, int)> priceMeasureLabeller();
    /// The market-cap strip as high as the panel leaves it beside the price chart's minimum, or hidden.
    void fitMarketCapStrip();

    QWidget *m_window;
    LocaleFormats m_locale;
    const Clock &m_clock;
    Backoff m_backoff;
    TextLookup m_lookup = Untranslated;
    QString m_coinText;
    QString m_currencyText;

    // Controls; their object names are the window design's, given beside each.
    QWidget *m_chartsPanel = nullptr; ///< "PanelCharts"
    QWidget *m_statusPanel = nullptr; ///< "PanelStatus"
    ChartView *m_priceChart = nullptr; ///< "Chart1"
    ChartView *m_capChart = nullptr; ///< "Chart2", the market-cap strip
    QLabel *m_statusLine = nullptr; ///< "Label5"
    QLabel *m_credit = nullptr; ///< "Label4"
    AutoRefreshIndicator *m_refreshIndicator = nullptr;
    InfoBar *m_infoBar = nullptr;

    bool m_crosshairOn = true;
    bool m_timeAxisOn = false;
    bool m_fullPrecision = false;
    bool m_marketCapsOn = true;
    std::optional<std::pair<double, double>> m_priceXRange; // as the price chart last drew it
    QString m_titleCoin, m_titlePrice, m_titleCurrency; // the title's parts from the last reply
    QString m_titleDays; // the range of the last reply
    QString m_titlePriceShown; // the latest price as the title writes it
    QString m_priceDescription; // the price chart's accessible description without the read-out
    // The last reply's price series, rounded and as read (empty when not known).
    std::vector<double> m_priceX, m_priceRounded, m_priceValues;
    std::vector<double> m_shownX, m_shownY; // the price series as the price chart last took it
    // The market caps of the last reply that had them, and the volumes of the last reply read in full.
    std::vector<double> m_capX, m_capY, m_volumeX, m_volumeY;
    int m_droppedPrices = 0, m_droppedCaps = 0, m_droppedVolumes = 0; // left out of them for their times

    ReadOutHook m_readOutHook;
    bool m_lowerVolume = false; // the lower chart shows the volumes
    std::vector<Candle> m_volumeCandles; // the candles the volume bars line up with

    ChartFreshness m_freshness;
    QString m_refusal; // why CoinGecko refused the last refresh, when it can be said plainly
    QString m_studyNotice; // a study's own notice for the information bar
    bool m_offline = false; // the last failed refresh reached no server
    int m_enteredDays = 0;
};
