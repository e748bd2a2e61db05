/*
 * Builds the price chart, the lower chart and the status line, and turns replies, errors and the
 * data's age into what they show. applyReply() keeps a reply's series and passes them to
 * showPriceSeries() and showLowerChart(); the lower chart's volume bars take their directions from
 * the prices as shown, so the prices come first. Failures, the wait after a 429 and stored or
 * fresh times meet in freshnessChanged(), which updates the muting, the tooltip and the notice.
 * Pointer moves and key steps both end in showReadOut(). The texts for assistive tools are built
 * from the same shown data, so they are refreshed after it.
 */
#include "chartdisplay.h"

#include "chart/chartsummary.h"
#include "chart/formatprice.h"
#include "chart/fullprecision.h"
#include "chart/hovertext.h"
#include "chart/nearestpoint.h"
#include "chart/readingaids.h"
#include "chart/view/autorefreshindicator.h"
#include "chart/view/chartlayout.h"
#include "chart/view/chartoverlay.h"
#include "chart/view/chartview.h"
#include "chart/volumedirection.h"
#include "core/clock.h"
#include "core/messagetext.h"
#include "widgets/dialogs.h"
#include "widgets/infobar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both charts get the same left band, so that a time stands at the same x in each.
constexpr int AxisLabelBand = 30;
constexpr int MarketCapDesignHeight = 57;
// The price chart keeps room for its title and a few value labels: the market-cap strip gives way while the price
// chart would be lower than the first height, and the window can't make it lower than the second.
constexpr int PriceChartRoomyHeight = 150;
constexpr int PriceChartMinimumHeight = 120;

} // namespace

ChartDisplay::ChartDisplay(QWidget *window, LocaleFormats locale, const Clock &clock, Backoff backoff, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_locale(std::move(locale))
    , m_clock(clock)
    , m_backoff(std::move(backoff))
{
    buildPanels(window);
}

void ChartDisplay::buildPanels(QWidget *window)
{
    // The object names set here are fixed strings that do not depend on the member names:
    // m_priceChart is found as "Chart1", m_capChart as "Chart2".
    m_chartsPanel = new QWidget(window);
    m_chartsPanel->setObjectName(QStringLiteral("PanelCharts"));
    auto *charts = new QVBoxLayout(m_chartsPanel);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    m_priceChart = new ChartView(m_chartsPanel);
    m_priceChart->setObjectName(QStringLiteral("Chart1"));
    m_priceChart->setSeriesKind(ChartView::SeriesKind::Line);
    m_priceChart->setMarginsPercent(2, 1);
    m_priceChart->setZoomEnabled(true);
    m_priceChart->setScrollEnabled(true);
    m_priceChart->setMinimumHeight(PriceChartMinimumHeight);
    m_capChart = new ChartView(m_chartsPanel);
    m_capChart->setObjectName(QStringLiteral("Chart2"));
    m_capChart->setSeriesKind(ChartView::SeriesKind::Area);
    m_capChart->setTitleVisible(false);
    m_capChart->setPointsVisible(false);
    m_capChart->setAxisMinimumZero(true);
    m_capChart->setAxisLabelsVisible(false);
    m_capChart->setMarginsPercent(1, 2);
    m_capChart->setAreaColor(QColor(128, 128, 128));
    m_capChart->setZoomEnabled(false);
    m_capChart->setScrollEnabled(false);
    // It has no read-out and no zoom of its own: nothing for the keys.
    m_capChart->setFocusPolicy(Qt::NoFocus);
    m_capChart->setAccessibleName(QStringLiteral("Market Capitalization"));
    m_capChart->setFixedHeight(MarketCapDesignHeight);
    // The panel may be as short as the price chart's minimum: the strip then fits itself to what is left.
    m_chartsPanel->setMinimumHeight(PriceChartMinimumHeight);
    // The strip's height depends on the panel's, so each resize of the panel has to reach
    // fitMarketCapStrip().
    m_chartsPanel->installEventFilter(this);
    // The stretch factors give spare height to the price chart; the lower one keeps the fixed
    // height it was given.
    charts->addWidget(m_priceChart, 1);
    charts->addWidget(m_capChart, 0);
    // A band widened for long labels widens both: the two plots stay lined up in time.
    connect(m_priceChart, &ChartView::labelBandChanged, m_capChart, &ChartView::setMinimumLabelBand);
    connect(m_priceChart, &ChartView::keyPointChanged, this, &ChartDisplay::showReadOut);
    for (ChartView *chart : { m_priceChart, m_capChart }) {
        chart->setDecimalSeparator(m_locale.decimalSeparator);
        chart->setLeftAxisLabelSize(AxisLabelBand);
        connect(chart, &ChartView::mouseMoved, this, &ChartDisplay::Chart1MouseMove);
        connect(chart, &ChartView::pointerLeft, this, &ChartDisplay::hoverLeft);
    }
    // With the time axis on, the market-cap chart shows the price chart's time range, zoomed or not.
    connect(m_priceChart, &ChartView::xRangeChanged, this, [this](double x0, double x1) {
        // Remembered even while the time axis is off, so that setTimeAxisOn() can hand it over at
        // once.
        m_priceXRange = std::make_pair(x0, x1);
        if (m_timeAxisOn)
            m_capChart->setSharedXRange(m_priceXRange);
    });
    // The read-out and the time axis are in UTC; the status line's times are local.
    m_priceChart->setTimeAxisCaption(QStringLiteral("UTC"));
    m_priceChart->setToolTipNote(QStringLiteral("Time in UTC"));
    m_priceChart->setMeasureLabeller(priceMeasureLabeller());

    m_infoBar = new InfoBar(window);

    // The status line
    m_statusPanel = new QWidget(window);
    m_statusPanel->setObjectName(QStringLiteral("PanelStatus"));
    m_statusPanel->setFixedHeight(16);
    auto *status = new QHBoxLayout(m_statusPanel);
    status->setContentsMargins(4, 0, 4, 0);
    QFont statusFont = window->font();
    statusFont.setPixelSize(11);
    m_statusLine = new QLabel(m_statusPanel);
    m_statusLine->setObjectName(QStringLiteral("Label5"));
    m_statusLine->setFont(statusFont);
    // Reasons from servers and coin names from the catalogue show here: never as markup.
    m_statusLine->setTextFormat(Qt::PlainText);
    m_credit = new QLabel(m_statusPanel);
    m_credit->setObjectName(QStringLiteral("Label4"));
    m_credit->setFont(statusFont);
    m_credit->setTextFormat(Qt::PlainText);
    // A disabled label is drawn in the palette's Disabled colours, which is the group restyle()
    // sets for it.
    m_credit->setEnabled(false);
    m_refreshIndicator = new AutoRefreshIndicator(m_statusPanel);
    m_refreshIndicator->setObjectName(QStringLiteral("AutoRefreshIndicator"));
    m_refreshIndicator->setFont(statusFont);
    status->addWidget(m_statusLine, 1);
    status->addWidget(m_refreshIndicator, 0, Qt::AlignVCenter);
    status->addWidget(m_credit, 0, Qt::AlignRight);
}

void ChartDisplay::setCaption(const QString &caption)
{
    m_priceChart->setTitle(caption);
}

// Stores the two values only. They show at the next freshnessChanged(), or showNotice() for the
// notice alone, so callers set them before the call that triggers it.
void ChartDisplay::setRefusal(const QString &refusal, bool offline)
{
    m_refusal = refusal;
    m_offline = offline;
}

void ChartDisplay::showConnectionError(const QString &message)
{
    QApplication::beep();
    m_statusLine->setText(QStringLiteral("Connection Error! ") + message);
    // The failure is recorded before freshnessChanged() reads the state; m_refusal is left as
    // setRefusal() put it.
    m_freshness.failed(m_clock.nowUtc(), message);
    freshnessChanged();
}

// The one place where a change of age, wait or refusal becomes visible. It also runs on each tick
// of the wait's countdown, so it must stay cheap and be fit to run repeatedly with nothing
// changed.
void ChartDisplay::freshnessChanged()
{
    const bool stale = m_freshness.isStale();
    m_priceChart->setMuted(stale);
    m_capChart->setMuted(stale);
    const QDateTime now = m_clock.nowUtc();
    QString tip = RefreshToolTip(m_freshness, m_backoff(), now, m_locale);
    if (!m_refusal.isEmpty())
        tip = tip.isEmpty() ? m_refusal : m_refusal + u'\n' + tip;
    // From top to bottom the tip holds the refusal, the refresh state and the note on local time;
    // empty parts leave no blank line.
    tip = (tip.isEmpty() ? QString() : tip + u'\n') + LocalTimeNote(now);
    // The old text is read before the new one replaces it: an open tooltip is recognised as the
    // status line's by having exactly this text, and is then shown again with the new one.
    const QString shownTip = m_statusLine->toolTip();
    const QString newTip = PlainToolTip(tip);
    m_statusLine->setToolTip(newTip);
    // A tooltip open on the status line follows: its countdown ticks while it is read.
    if (QToolTip::isVisible() && !shownTip.isEmpty() && QToolTip::text() == shownTip && newTip != shownTip)
        QToolTip::showText(QCursor::pos(), newTip, m_statusLine);
    showNotice();
}

void ChartDisplay::shown(const QDateTime &fetched)
{
    // A fresh reply ends the refusal, and with it the refusal's part of the tooltip and the
    // notice.
    m_refusal.clear();
    m_freshness.shown(fetched);
    freshnessChanged();
}

// Unlike shown(), this keeps m_refusal, since a stored reply is no new answer from the server. It
// also writes the status line, where shown() leaves the text applyReply() put there.
void ChartDisplay::showStoredTime(const QDateTime &fetched)
{
    m_statusLine->setText(LastUpdatedText(fetched, m_locale) + droppedNote());
    m_freshness.shown(fetched);
    freshnessChanged();
}

void ChartDisplay::showStatusText(const QString &text)
{
    m_statusLine->setText(text);
}

void ChartDisplay::setEnteredDays(int days)
{
    // Too many days entered bring up the notice at once, before any fetch is refused for them.
    m_enteredDays = days;
    showNotice();
}

void ChartDisplay::showNotice()
{
    // The third argument is true for either cause: more days entered than the free API gives, or a
    // refusal already received.
    QString text = ChartNoticeText(m_freshness, m_backoff(), m_enteredDays > FreeApiMaxDays || !m_refusal.isEmpty(),
        m_offline, m_titleCoin, m_titleCurrency, m_clock.nowUtc(), m_locale);
    if (!m_studyNotice.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) + m_studyNotice;
    m_infoBar->setText(text);
}

void ChartDisplay::setStudyNotice(const QString &text)
{
    if (text == m_studyNotice)
        return;
    m_studyNotice = text;
    showNotice();
}

// done tells the fetch that the reply has been dealt with, and every path must pass it on or call
// it. For an unusable reply the message box gets it; the other paths call it here, last of all
// where the reply was drawn.
void ChartDisplay::applyReply(
    const ChartReply &reply, const QString &text, const QString &daysText, std::function<void()> done)
{
    switch (reply.status) {
    case ChartReply::Status::Unusable:
        // The fetch waits for the box: its button is enabled again only when the box is closed.
        Dialogs::openMessage(m_window, QMessageBox::Critical, m_lookup(QStringLiteral("ERROR")), text, std::move(done));
        return;
    case ChartReply::Status::NotAnObject:
        // The reply holds nothing to draw, so the charts, the title and the status line stay as
        // they are.
        done();
        return;
    case ChartReply::Status::Read:
        break;
    }

    m_priceX = reply.priceX;
    m_droppedPrices = reply.droppedPrices;
    m_priceRounded = reply.priceY;
    // The unrounded values are taken only when there is one for each rounded price; otherwise the
    // list is emptied and showPriceSeries() uses the rounded ones. 168 prices with 167 values
    // would pair values with the wrong times.
    m_priceValues = reply.priceValues.size() == reply.priceY.size() ? reply.priceValues : std::vector<double>();
    // Before showLowerChart(), which compares the volumes with the m_shownX and m_shownY set in
    // here.
    showPriceSeries();
    if (reply.pricesComplete) {
        // The names are copied from the selection at this moment, so the title and the
        // descriptions keep naming the shown chart when another coin is selected afterwards.
        m_titleCoin = m_coinText;
        m_titlePrice = reply.lastPriceText;
        m_titleCurrency = m_currencyText;
        m_titleDays = daysText;
        showTitle();
        if (reply.hasMarketCaps) {
            m_capX = reply.capX;
            m_capY = reply.capY;
            m_droppedCaps = reply.droppedCaps;
        }
        m_volumeX = reply.volumeX;
        m_volumeY = reply.volumeY;
        m_droppedVolumes = reply.droppedVolumes;
    }
    // Once per reply, with its own volumes: an incomplete one keeps the market caps and volumes shown, and
    // the volume bars take the new prices' directions.
    showLowerChart();
    if (reply.pricesComplete) {
        // Sent after both charts have the reply, so a receiver finds the new series in place, but
        // before the status line is written.
        emit replyShown(reply);
        // Market caps that are present but incomplete leave the old status text and credit
        // standing.
        if (!reply.hasMarketCaps || reply.marketCapsComplete) {
            m_priceChart->setLeftAxisLabelSize(AxisLabelBand);
            m_capChart->setLeftAxisLabelSize(AxisLabelBand);
            m_statusLine->setText(LastUpdatedText(m_clock.nowUtc(), m_locale) + droppedNote());
            m_credit->setText(QStringLiteral("Data provided by CoinGecko"));
        }
    }
    // Last of the updates, because the descriptions are made from the title, the shown prices and
    // the points the lower chart holds.
    describeSeries();
    done();
}

// Adds what the reader left out to what the two charts left out, so it is right only after the
// points were set. With 1 price dropped by the reader and 1 by the price chart, it says 2 points.
// For the lower series, the count is of the volumes or the market caps, whichever is drawn.
QString ChartDisplay::droppedNote() const
{
    // Left out by the reader for their times, or by the charts for their values.
    const int dropped = m_droppedPrices + (m_lowerVolume ? m_droppedVolumes : m_droppedCaps)
        + m_priceChart->droppedPoints() + m_capChart->droppedPoints();
    if (dropped == 0)
        return QString();
    return dropped == 1 ? QStringLiteral(" (1 point not drawn: its value is out of range)")
                        : QStringLiteral(" (%1 points not drawn: their values are out of range)").arg(dropped);
}

void ChartDisplay::setView3D(bool on)
{
    m_priceChart->setView3D(on);
}

void ChartDisplay::setPointsVisible(bool on)
{
    m_priceChart->setPointsVisible(on);
}

void ChartDisplay::setMarketCapsVisible(bool on)
{
    // Holds the user's choice apart from the strip's actual visibility, so a strip hidden for lack
    // of room comes back when the panel grows.
    m_marketCapsOn = on;
    fitMarketCapStrip();
}

void ChartDisplay::fitMarketCapStrip()
{
    const int height = MarketCapStripHeight(m_chartsPanel->height(), MarketCapDesignHeight, PriceChartRoomyHeight);
    // With no height left, the strip is hidden and keeps its last fixed height rather than being
    // set to 0.
    if (height > 0)
        m_capChart->setFixedHeight(height);
    m_capChart->setVisible(m_marketCapsOn && height > 0);
}

bool ChartDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chartsPanel && event->type() == QEvent::Resize)
        fitMarketCapStrip();
    // The resize is only watched: passing it on lets the panel handle it as usual.
    return QObject::eventFilter(watched, event);
}

void ChartDisplay::resetZoom()
{
    m_priceChart->resetZoom();
}

void ChartDisplay::Chart1MouseMove(const QPoint &pos)
{
    // Moves over either chart are tested against the price series; only the price chart shows the tip.
    showReadOut(m_priceChart->hitTest(pos));
}

// Shows the read-out for point i of the price chart, or clears it when i is negative. Tooltip,
// crosshair and accessible description change together here, whether the point came from the
// pointer or from the keys.
void ChartDisplay::showReadOut(int i)
{
    // The hook can replace the read-out of a point with a text and position of its own. When it
    // gives none, the plain price text below is used.
    const std::optional<ReadOut> own = i >= 0 && m_readOutHook ? m_readOutHook(i) : std::nullopt;
    if (own) {
        m_priceChart->setToolTipEnabled(true);
        m_priceChart->setToolTipText(own->text + volumeReadOut(own->at.x()));
        if (m_crosshairOn) {
            m_priceChart->setCrosshair(own->at, true);
            // The lower chart shares the time only; a price has no place on its axis, so its y is
            // just 0.
            m_capChart->setCrosshair(QPointF(own->at.x(), 0), false);
        }
        describeReadOut(own->text);
        return;
    }
    m_priceChart->setToolTipEnabled(i >= 0);
    if (i >= 0) {
        const double x = m_priceChart->xValue(i), y = m_priceChart->yValue(i);
        // The text is formatted from the value the chart holds, so its digits follow the series
        // that showPriceSeries() chose.
        m_priceChart->setToolTipText((m_fullPrecision ? FullPrecisionHoverText(x, y, m_currencyText, m_locale)
                                                      : HoverText(x, y, m_currencyText, m_locale))
            + volumeReadOut(x));
    }
    if (i >= 0 && m_crosshairOn) {
        m_priceChart->setCrosshair(QPointF(m_priceChart->xValue(i), m_priceChart->yValue(i)), true);
        m_capChart->setCrosshair(QPointF(m_priceChart->xValue(i), 0), false);
    } else {
        // Reached without a point and also with the crosshair turned off: either way both charts
        // lose their lines, while the tooltip set above stays.
        hoverLeft();
    }
    // Reads the tooltip back from the chart, so the description includes the volume line; an empty
    // text leaves the description of the series alone.
    describeReadOut(i >= 0 ? m_priceChart->toolTipText() : QString());
}

QString ChartDisplay::volumeReadOut(double x) const
{
    if (!m_lowerVolume)
        return {};
    // The bar at the point's time: the volume on that time, or under candles its candle's bar at the bucket's middle.
    const std::vector<double> &xs = m_capChart->xValues();
    const std::vector<double> &ys = m_capChart->yValues();
    const int j = NearestPointIndex(xs, x);
    // With no bar near the time, as in an empty series, the read-out goes without a volume line.
    if (j < 0 || size_t(j) >= ys.size())
        return {};
    // The leading "\r" separates this line from the price text it is appended to.
    return QStringLiteral("\r24 h volume: %1 %2").arg(FullPrecisionPrice(ys[size_t(j)], m_locale), m_currencyText);
}

void ChartDisplay::hoverLeft()
{
    m_priceChart->setCrosshair(std::nullopt, false);
    m_capChart->setCrosshair(std::nullopt, false);
}

void ChartDisplay::describeSeries()
{
    // The prices as shown, also while the price chart draws per-cent changes.
    m_priceDescription = PriceChartDescription(
        m_titleCoin, m_titleCurrency, m_titleDays, m_titlePriceShown, m_shownX, m_shownY, m_locale);
    describeLowerChart();
    // Drops the read-out of the earlier series: its point may not exist in the new one. It also
    // writes the price description set above to the chart.
    describeReadOut(QString());
}

void ChartDisplay::describeLowerChart()
{
    const QString text = m_lowerVolume
        ? VolumeDescription(m_titleCoin, m_titleCurrency, m_capChart->xValues(), m_capChart->yValues(), m_locale)
        : MarketCapDescription(m_titleCoin, m_titleCurrency, m_capChart->xValues(), m_capChart->yValues(), m_locale);
    // Setting an unchanged text is skipped, so assistive tools are not told of a change that isn't
    // one.
    if (m_capChart->accessibleDescription() != text)
        m_capChart->setAccessibleDescription(text);
}

void ChartDisplay::setLowerChartVolume(bool volume)
{
    if (volume == m_lowerVolume)
        return;
    m_lowerVolume = volume;
    m_capChart->setAccessibleName(volume ? QStringLiteral("24 h volume") : QStringLiteral("Market Capitalization"));
    // The points are exchanged first, since the description is built from what the chart then
    // holds.
    showLowerChart();
    describeLowerChart();
}

void ChartDisplay::setVolumeCandles(std::vector<Candle> candles)
{
    // Kept even while market caps are shown, so that switching to volume finds them. An empty list
    // means one bar per volume point.
    m_volumeCandles = std::move(candles);
    if (m_lowerVolume) {
        showLowerChart();
        describeLowerChart();
    }
}

// Fills the lower chart in one of three ways: market caps, one volume bar per candle, or one per
// volume point. It must run again whenever the shown prices, the candles, the volumes or the
// choice between them change.
void ChartDisplay::showLowerChart()
{
    if (!m_lowerVolume) {
        m_capChart->setPoints(m_capX, m_capY);
        // The empty list clears directions left over from volume bars.
        m_capChart->setBarDirections({});
        return;
    }
    if (!m_volumeCandles.empty()) {
        const CandleVolumeBars bars = VolumesAtCandleCloses(m_volumeCandles, m_shownX, m_volumeX, m_volumeY);
        m_capChart->setPoints(bars.xs, bars.ys);
        m_capChart->setBarDirections(bars.directions);
        return;
    }
    m_capChart->setPoints(m_volumeX, m_volumeY);
    // The bars as the chart keeps them (in time order, the undrawable left out), one direction each.
    const std::vector<double> &times = m_capChart->xValues();
    // Taken at the times the chart kept, not at those in m_volumeX: if the chart left out a point,
    // directions made from the full list would be shifted against the bars after it.
    const std::vector<VolumeDirection> directions = VolumeDirections(m_shownX, m_shownY, times);
    std::vector<signed char> bars(directions.size());
    std::transform(directions.begin(), directions.end(), bars.begin(),
        [](VolumeDirection d) { return static_cast<signed char>(d); });
    m_capChart->setBarDirections(std::move(bars), PricesAtTimes(m_shownX, m_shownY, times));
}

std::function<MeasureLabel(int, int)> ChartDisplay::priceMeasureLabeller()
{
    // Looks up the chart's points at each call, so one labeller serves all later replies and
    // either precision.
    return [this](int first, int last) {
        return MeasureLabelFor(m_priceChart->xValues(), m_priceChart->yValues(), first, last, m_locale);
    };
}

void ChartDisplay::setPriceAxisReplaced(bool replaced)
{
    // An empty labeller switches measuring off; the labels are worked out from prices and would be
    // wrong for per-cent changes.
    m_priceChart->setMeasureLabeller(replaced ? ChartView::MeasureLabeller() : priceMeasureLabeller());
}

// Joins the series' description and the point's read-out into one accessible text. The stored
// m_priceDescription is not changed, so the next read-out replaces this one instead of adding to
// it.
void ChartDisplay::describeReadOut(const QString &readOut)
{
    QString price = m_priceDescription;
    if (!readOut.isEmpty())
        price += (price.isEmpty() ? QString() : QStringLiteral(" ")) + ReadOutDescription(readOut);
    if (m_priceChart->accessibleDescription() != price)
        m_priceChart->setAccessibleDescription(price);
}

void ChartDisplay::setCrosshairOn(bool on)
{
    // Turning it on draws nothing yet: the lines appear with the next read-out. Turning it off
    // clears both charts at once.
    m_crosshairOn = on;
    if (!on)
        hoverLeft();
}

void ChartDisplay::setTimeAxisOn(bool on)
{
    m_timeAxisOn = on;
    m_priceChart->setTimeAxis(on ? TimeTicksIn(m_locale) : TimeTicksMaker());
    // With the axis off, the lower chart goes back to its own time range. With it on, the last
    // range reported by the price chart is used, if there has been one.
    m_capChart->setSharedXRange(on ? m_priceXRange : std::nullopt);
}

void ChartDisplay::setLogScaleOn(bool on)
{
    m_priceChart->setValueScale(on ? LogScaleMaker() : ValueScaleMaker());
}

void ChartDisplay::setFullPrecisionOn(bool on)
{
    if (m_fullPrecision == on)
        return;
    m_fullPrecision = on;
    // The title comes before describeSeries(), which uses the price text that showTitle() stores.
    showTitle();
    // Without unrounded values both settings draw the same series, so setting the points again is
    // spared.
    if (!m_priceValues.empty()) {
        showPriceSeries();
        // The volume bars' directions follow the prices as shown.
        if (m_lowerVolume)
            showLowerChart();
    }
    describeSeries();
}

void ChartDisplay::showPriceSeries()
{
    // Full precision needs both the setting and the values; when either is missing, the rounded
    // prices are drawn.
    m_priceChart->setPoints(m_priceX, m_fullPrecision && !m_priceValues.empty() ? m_priceValues : m_priceRounded);
    // As the chart keeps them (in time order, the undrawable left out), for when it draws something else.
    m_shownX = m_priceChart->xValues();
    m_shownY = m_priceChart->yValues();
    // Sent once m_shownX and m_shownY hold the new series, so receivers can work from them. In
    // applyReply() this comes before the title and the volumes are taken over.
    emit priceSeriesShown();
}

void ChartDisplay::showTitle()
{
    // Before the first complete reply there is no price, and the caption given by setCaption()
    // stays.
    if (m_titlePrice.isEmpty())
        return;
    // The reply's price is kept as text and parsed on each call, so the title can be formatted
    // anew when the precision setting changes.
    const std::optional<double> price = LastPriceValue(m_titlePrice);
    if (!price) {
        // A price that can't be read clears the title and the stored price text, so the
        // description doesn't go on naming the price before it.
        m_titlePriceShown.clear();
        m_priceChart->setTitle(QString());
        return;
    }
    m_titlePriceShown = m_fullPrecision ? FullPrecisionPrice(*price, m_locale) : FormatPrice(*price, m_locale);
    m_priceChart->setTitle(ChartTitleText(m_titleCoin, m_titlePriceShown, m_titleCurrency));
}

void ChartDisplay::restyle(const ChartStyle &style)
{
    const ChartLook &look = style.look;
    m_priceChart->setBackgroundGradient(look.gradient, style.price.start, style.price.middle, style.price.end);
    m_capChart->setBackgroundGradient(look.gradient, style.cap.start, style.cap.middle, style.cap.end);
    m_priceChart->setAxisLabelColor(look.labelColor);
    m_capChart->setAxisLabelColor(look.labelColor);
    m_priceChart->setLineGradient(look.lineStart, look.lineEnd);
    // Both charts get the one look made from the price chart's font, so their overlays match.
    const ChartOverlayLook overlay
        = style.dark ? DarkOverlayLook(m_priceChart->font()) : LightOverlayLook(m_priceChart->font());
    m_priceChart->setOverlayLook(overlay);
    m_capChart->setOverlayLook(overlay);
    // The credit stays greyed, but readable on the status bar in both looks.
    QPalette credit;
    credit.setColor(QPalette::Disabled, QPalette::WindowText, style.greyedText);
    m_credit->setPalette(credit);
}

void ChartDisplay::setAutoRefreshShown(bool on, qint64 intervalSeconds)
{
    m_refreshIndicator->setAutoRefresh(on, intervalSeconds);
}
