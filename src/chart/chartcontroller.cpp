#include "chartcontroller.h"

#include "chart/chartquery.h"
#include "chart/chartreading.h"
#include "chart/chartsummary.h"
#include "chart/formatprice.h"
#include "chart/fullprecision.h"
#include "chart/getapi.h"
#include "chart/hovertext.h"
#include "chart/pricecsv.h"
#include "platform/autorefreshindicator.h"
#include "platform/chartlayout.h"
#include "platform/chartview.h"
#include "platform/dialogs.h"
#include "platform/infobar.h"
#include "platform/messagetext.h"
#include "platform/savefile.h"
#include "platform/savelocation.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int AxisLabelBand = 30;
constexpr int MarketCapDesignHeight = 57;
// The price chart keeps room for its title and a few value labels: the market-cap strip gives way while the price
// chart would be lower than the first height, and the window can't make it lower than the second.
constexpr int PriceChartRoomyHeight = 150;
constexpr int PriceChartMinimumHeight = 120;

} // namespace

ChartController::ChartController(QWidget *window, Options options)
    : QObject(window)
    , m_window(window)
    , m_options(std::move(options))
    , m_reader(std::make_unique<ChartReader>())
{
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTimeUtc(); };
    buildPanels(window);
    m_countdown = new QTimer(this);
    m_countdown->setObjectName(QStringLiteral("TimerCountdown"));
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &ChartController::countdownTick);

    m_addAlert = new QAction(QStringLiteral("Add Alert"), this);
    m_addAlert->setObjectName(QStringLiteral("AddAlert"));
    connect(m_addAlert, &QAction::triggered, this, [this] { addAlert(m_alertPrice); });
    m_removeAlerts = new QAction(QStringLiteral("Remove Alerts"), this);
    m_removeAlerts->setObjectName(QStringLiteral("RemoveAlerts"));
    connect(m_removeAlerts, &QAction::triggered, this, &ChartController::removeAlerts);
}

ChartController::~ChartController()
{
    // Cancel every fetch under way first, then wait for their threads.
    for (auto &fetch : m_fetches)
        fetch->cancel();
    m_fetches.clear();
}

void ChartController::buildPanels(QWidget *window)
{
    m_panelCharts = new QWidget(window);
    m_panelCharts->setObjectName(QStringLiteral("PanelCharts"));
    auto *charts = new QVBoxLayout(m_panelCharts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    m_chart1 = new ChartView(m_panelCharts);
    m_chart1->setObjectName(QStringLiteral("Chart1"));
    m_chart1->setSeriesKind(ChartView::SeriesKind::Line);
    m_chart1->setMarginsPercent(2, 1);
    m_chart1->setZoomEnabled(true);
    m_chart1->setScrollEnabled(true);
    m_chart1->setMinimumHeight(PriceChartMinimumHeight);
    m_chart2 = new ChartView(m_panelCharts);
    m_chart2->setObjectName(QStringLiteral("Chart2"));
    m_chart2->setSeriesKind(ChartView::SeriesKind::Area);
    m_chart2->setTitleVisible(false);
    m_chart2->setPointsVisible(false);
    m_chart2->setAxisMinimumZero(true);
    m_chart2->setAxisLabelsVisible(false);
    m_chart2->setMarginsPercent(1, 2);
    m_chart2->setAreaColor(QColor(128, 128, 128));
    m_chart2->setZoomEnabled(false);
    m_chart2->setScrollEnabled(false);
    // It has no read-out and no zoom of its own: nothing for the keys.
    m_chart2->setFocusPolicy(Qt::NoFocus);
    m_chart2->setAccessibleName(QStringLiteral("Market Capitalization"));
    m_chart2->setFixedHeight(MarketCapDesignHeight);
    // The panel may be as short as the price chart's minimum: the strip then fits itself to what is left.
    m_panelCharts->setMinimumHeight(PriceChartMinimumHeight);
    m_panelCharts->installEventFilter(this);
    charts->addWidget(m_chart1, 1);
    charts->addWidget(m_chart2, 0);
    // A band widened for long labels widens both: the two plots stay lined up in time.
    connect(m_chart1, &ChartView::labelBandChanged, m_chart2, &ChartView::setMinimumLabelBand);
    connect(m_chart1, &ChartView::keyPointChanged, this, &ChartController::showReadOut);
    for (ChartView *chart : { m_chart1, m_chart2 }) {
        chart->setDecimalSeparator(m_options.locale.decimalSeparator);
        chart->setLeftAxisLabelSize(AxisLabelBand);
        connect(chart, &ChartView::mouseMoved, this, &ChartController::Chart1MouseMove);
        connect(chart, &ChartView::pointerLeft, this, &ChartController::hoverLeft);
    }
    // With the time axis on, the market-cap chart shows the price chart's time range, zoomed or not.
    connect(m_chart1, &ChartView::xRangeChanged, this, [this](double x0, double x1) {
        m_priceXRange = std::make_pair(x0, x1);
        if (m_timeAxisOn)
            m_chart2->setSharedXRange(m_priceXRange);
    });
    // The read-out and the time axis are in UTC; the status line's times are local.
    m_chart1->setTimeAxisCaption(QStringLiteral("UTC"));
    m_chart1->setToolTipNote(QStringLiteral("Time in UTC"));
    m_chart1->setMeasureLabeller(priceMeasureLabeller());

    m_infoBar = new InfoBar(window);

    // The status line
    m_panelStatus = new QWidget(window);
    m_panelStatus->setObjectName(QStringLiteral("PanelStatus"));
    m_panelStatus->setFixedHeight(16);
    auto *status = new QHBoxLayout(m_panelStatus);
    status->setContentsMargins(4, 0, 4, 0);
    QFont statusFont = window->font();
    statusFont.setPixelSize(11);
    m_label5 = new QLabel(m_panelStatus);
    m_label5->setObjectName(QStringLiteral("Label5"));
    m_label5->setFont(statusFont);
    // Reasons from servers and coin names from the catalogue show here: never as markup.
    m_label5->setTextFormat(Qt::PlainText);
    m_label4 = new QLabel(m_panelStatus);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setFont(statusFont);
    m_label4->setTextFormat(Qt::PlainText);
    m_label4->setEnabled(false);
    m_refreshIndicator = new AutoRefreshIndicator(m_panelStatus);
    m_refreshIndicator->setObjectName(QStringLiteral("AutoRefreshIndicator"));
    m_refreshIndicator->setFont(statusFont);
    status->addWidget(m_label5, 1);
    status->addWidget(m_refreshIndicator, 0, Qt::AlignVCenter);
    status->addWidget(m_label4, 0, Qt::AlignRight);
}

void ChartController::setCaption(const QString &caption)
{
    m_chart1->setTitle(caption);
}

// ---------------------------------------------------------------------------------------------------
// Fetches

int ChartController::runningFetches() const
{
    return int(std::count_if(m_fetches.begin(), m_fetches.end(), [](const auto &fetch) { return !fetch->isDone(); }));
}

void ChartController::reapFinishedFetches()
{
    for (auto &fetch : m_fetches) {
        if (!m_reader && fetch->isDone())
            m_reader = fetch->takeReader();
    }
    std::erase_if(m_fetches, [](const auto &fetch) { return fetch->isDone(); });
}

bool ChartController::showStored()
{
    const ChartQueryKey key = query();
    if (!m_store || m_shownQuery == key)
        return false;
    std::optional<StoredChart> stored = m_store->chart(key);
    if (!stored)
        return false;
    // A stored reply read in full: the title and the status line as a fresh one gives them, with its time.
    applyReply(stored->reply, QString(), [] {});
    m_label5->setText(LastUpdatedText(stored->fetched, m_options.locale) + droppedNote());
    m_shownQuery = key;
    m_freshness.shown(stored->fetched);
    freshnessChanged();
    return true;
}

void ChartController::startFetch()
{
    reapFinishedFetches();
    syncAlerts();
    showStored();
    TGetAPI::Steps steps;
    // The query as the fetch asked for it: what its reply is kept and shown as.
    auto asked = std::make_shared<ChartQueryKey>();
    steps.buildUrl = [this, asked] {
        *asked = query();
        return ChartRequestUrl(m_options.apiBase, CoinId, VsCurrency, DaysText);
    };
    steps.download = sharedDownload();
    steps.keep = [store = m_store.get(), asked](const ChartReply &reply) {
        if (store)
            store->putChart(*asked, reply, QDateTime::currentDateTimeUtc());
    };
    // The status the server refused this fetch with, if it did.
    auto refusedWith = std::make_shared<int>(0);
    steps.refused = [this, refusedWith](int status, const QByteArray &retryAfter) {
        *refusedWith = status;
        if (status == 429)
            m_backoff.rateLimited(now(), retryAfter);
    };
    steps.showError = [this, asked, refusedWith](const QString &message) {
        m_refusal = RangeRefusalText(*refusedWith, asked->daysText);
        m_offline = *refusedWith == 0;
        showConnectionError(message);
    };
    steps.showReply = [this, asked](const ChartReply &reply, const QString &text, std::function<void()> done) {
        const bool shown = reply.status == ChartReply::Status::Read && reply.pricesComplete;
        applyReply(reply, text, std::move(done));
        if (shown) {
            m_refusal.clear();
            checkAlerts(*asked, reply);
            m_shownQuery = *asked;
            m_backoff.answered();
            m_freshness.shown(now());
            freshnessChanged();
        }
    };
    steps.finished = [this] {
        emit fetchFinished();
        // The thread ends right after this step; collect it (and the reader it had) once it has.
        QTimer::singleShot(0, this, [this] { reapFinishedFetches(); });
    };
    // A fetch started while another still has the reader reads with one of its own.
    m_fetches.push_back(std::make_unique<TGetAPI>(this, std::move(steps), m_options.http, std::move(m_reader)));
}

// ---------------------------------------------------------------------------------------------------
// Showing a reply

void ChartController::showConnectionError(const QString &message)
{
    QApplication::beep();
    m_label5->setText(QStringLiteral("Connection Error! ") + message);
    m_freshness.failed(now(), message);
    freshnessChanged();
}

bool ChartController::holdsAutoRefresh() const
{
    return m_backoff.holdsBack(now());
}

void ChartController::freshnessChanged()
{
    const bool stale = m_freshness.isStale();
    m_chart1->setMuted(stale);
    m_chart2->setMuted(stale);
    const QDateTime now = this->now();
    QString tip = RefreshToolTip(m_freshness, m_backoff, now, m_options.locale);
    if (!m_refusal.isEmpty())
        tip = tip.isEmpty() ? m_refusal : m_refusal + u'\n' + tip;
    tip = (tip.isEmpty() ? QString() : tip + u'\n') + LocalTimeNote(now);
    const QString shownTip = m_label5->toolTip();
    const QString newTip = PlainToolTip(tip);
    m_label5->setToolTip(newTip);
    // A tooltip open on the status line follows: its countdown ticks while it is read.
    if (QToolTip::isVisible() && !shownTip.isEmpty() && QToolTip::text() == shownTip && newTip != shownTip)
        QToolTip::showText(QCursor::pos(), newTip, m_label5);
    showNotice();
    if (m_backoff.holdsBack(now))
        m_countdown->start();
    else
        m_countdown->stop();
}

void ChartController::setEnteredDays(int days)
{
    m_enteredDays = days;
    showNotice();
}

void ChartController::showNotice()
{
    m_infoBar->setText(ChartNoticeText(
        m_freshness, m_backoff, m_enteredDays > FreeApiMaxDays || !m_refusal.isEmpty(), m_offline, now(), m_options.locale));
}

void ChartController::countdownTick()
{
    freshnessChanged();
    if (!m_countdown->isActive())
        emit autoRefreshFreed();
}

void ChartController::applyReply(const ChartReply &reply, const QString &text, std::function<void()> done)
{
    switch (reply.status) {
    case ChartReply::Status::Unusable:
        // The fetch waits for the box: its button is enabled again only when the box is closed.
        Dialogs::openMessage(m_window, QMessageBox::Critical, m_lookup(QStringLiteral("ERROR")), text, std::move(done));
        return;
    case ChartReply::Status::NotAnObject:
        done();
        return;
    case ChartReply::Status::Read:
        break;
    }

    m_priceX = reply.priceX;
    m_priceRounded = reply.priceY;
    m_priceValues = reply.priceValues.size() == reply.priceY.size() ? reply.priceValues : std::vector<double>();
    showPriceSeries();
    if (reply.pricesComplete) {
        m_titleCoin = m_coinText;
        m_titlePrice = reply.lastPriceText;
        m_titleCurrency = m_currencyText;
        m_titleDays = DaysText;
        showTitle();
        if (reply.hasMarketCaps)
            m_chart2->setPoints(reply.capX, reply.capY);
        emit replyShown(reply);
        if (!reply.hasMarketCaps || reply.marketCapsComplete) {
            m_chart1->setLeftAxisLabelSize(AxisLabelBand);
            m_chart2->setLeftAxisLabelSize(AxisLabelBand);
            m_label5->setText(LastUpdatedText(now(), m_options.locale) + droppedNote());
            m_label4->setText(QStringLiteral("Data provided by CoinGecko"));
        }
    }
    describeSeries();
    done();
}

QString ChartController::droppedNote() const
{
    const int dropped = m_chart1->droppedPoints() + m_chart2->droppedPoints();
    if (dropped == 0)
        return QString();
    return dropped == 1 ? QStringLiteral(" (1 point not drawn: its value is out of range)")
                        : QStringLiteral(" (%1 points not drawn: their values are out of range)").arg(dropped);
}

// ---------------------------------------------------------------------------------------------------
// Views

void ChartController::setView3D(bool on)
{
    m_chart1->setView3D(on);
}

void ChartController::setPointsVisible(bool on)
{
    m_chart1->setPointsVisible(on);
}

void ChartController::setMarketCapsVisible(bool on)
{
    m_marketCapsOn = on;
    fitMarketCapStrip();
}

void ChartController::fitMarketCapStrip()
{
    const int height = MarketCapStripHeight(m_panelCharts->height(), MarketCapDesignHeight, PriceChartRoomyHeight);
    if (height > 0)
        m_chart2->setFixedHeight(height);
    m_chart2->setVisible(m_marketCapsOn && height > 0);
}

bool ChartController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panelCharts && event->type() == QEvent::Resize)
        fitMarketCapStrip();
    return QObject::eventFilter(watched, event);
}

void ChartController::ResetZoom1Click()
{
    m_chart1->resetZoom();
}

// ---------------------------------------------------------------------------------------------------
// Hover read-out and exports

void ChartController::Chart1MouseMove(const QPoint &pos)
{
    // Moves over either chart are tested against the price series; only the price chart shows the tip.
    showReadOut(m_chart1->hitTest(pos));
}

void ChartController::showReadOut(int i)
{
    const std::optional<ReadOut> own = i >= 0 && m_readOutHook ? m_readOutHook(i) : std::nullopt;
    if (own) {
        m_chart1->setToolTipEnabled(true);
        m_chart1->setToolTipText(own->text);
        if (m_crosshairOn) {
            m_chart1->setCrosshair(own->at, true);
            m_chart2->setCrosshair(QPointF(own->at.x(), 0), false);
        }
        describeReadOut(own->text);
        return;
    }
    m_chart1->setToolTipEnabled(i >= 0);
    if (i >= 0) {
        const double x = m_chart1->xValue(i), y = m_chart1->yValue(i);
        m_chart1->setToolTipText(m_fullPrecision ? FullPrecisionHoverText(x, y, m_currencyText, m_options.locale)
                                                 : HoverText(x, y, m_currencyText, m_options.locale));
    }
    if (i >= 0 && m_crosshairOn) {
        m_chart1->setCrosshair(QPointF(m_chart1->xValue(i), m_chart1->yValue(i)), true);
        m_chart2->setCrosshair(QPointF(m_chart1->xValue(i), 0), false);
    } else {
        hoverLeft();
    }
    describeReadOut(i >= 0 ? m_chart1->toolTipText() : QString());
}

void ChartController::hoverLeft()
{
    m_chart1->setCrosshair(std::nullopt, false);
    m_chart2->setCrosshair(std::nullopt, false);
}

void ChartController::describeSeries()
{
    m_priceDescription = PriceChartDescription(m_titleCoin, m_titleCurrency, m_titleDays, m_titlePriceShown,
        m_chart1->xValues(), m_chart1->yValues(), m_options.locale);
    const QString caps = MarketCapDescription(
        m_titleCoin, m_titleCurrency, m_chart2->xValues(), m_chart2->yValues(), m_options.locale);
    if (m_chart2->accessibleDescription() != caps)
        m_chart2->setAccessibleDescription(caps);
    describeReadOut(QString());
}

void ChartController::describeReadOut(const QString &readOut)
{
    QString price = m_priceDescription;
    if (!readOut.isEmpty())
        price += (price.isEmpty() ? QString() : QStringLiteral(" ")) + ReadOutDescription(readOut);
    if (m_chart1->accessibleDescription() != price)
        m_chart1->setAccessibleDescription(price);
}

// ---------------------------------------------------------------------------------------------------
// Reading the chart

void ChartController::setCrosshairOn(bool on)
{
    m_crosshairOn = on;
    if (!on)
        hoverLeft();
}

void ChartController::setTimeAxisOn(bool on)
{
    m_timeAxisOn = on;
    m_chart1->setTimeAxis(on ? TimeTicksIn(m_options.locale) : TimeTicksMaker());
    m_chart2->setSharedXRange(on ? m_priceXRange : std::nullopt);
}

void ChartController::setLogScaleOn(bool on)
{
    m_chart1->setValueScale(on ? LogScaleMaker() : ValueScaleMaker());
}

void ChartController::setFullPrecisionOn(bool on)
{
    if (m_fullPrecision == on)
        return;
    m_fullPrecision = on;
    showTitle();
    if (!m_priceValues.empty())
        showPriceSeries();
    describeSeries();
}

void ChartController::showPriceSeries()
{
    m_chart1->setPoints(m_priceX, m_fullPrecision && !m_priceValues.empty() ? m_priceValues : m_priceRounded);
    // As the chart keeps them (in time order, the undrawable left out), for when it draws something else.
    m_shownX = m_chart1->xValues();
    m_shownY = m_chart1->yValues();
    emit priceSeriesShown();
}

void ChartController::showTitle()
{
    if (m_titlePrice.isEmpty())
        return;
    const std::optional<double> price = LastPriceValue(m_titlePrice);
    if (!price) {
        m_titlePriceShown.clear();
        m_chart1->setTitle(QString());
        return;
    }
    m_titlePriceShown
        = m_fullPrecision ? FullPrecisionPrice(*price, m_options.locale) : FormatPrice(*price, m_options.locale);
    m_chart1->setTitle(ChartTitleText(m_titleCoin, m_titlePriceShown, m_titleCurrency));
}

void ChartController::setOverlayLook(const ChartOverlayLook &look)
{
    m_chart1->setOverlayLook(look);
    m_chart2->setOverlayLook(look);
}

void ChartController::setAutoRefreshShown(bool on, qint64 intervalSeconds)
{
    m_refreshIndicator->setAutoRefresh(on, intervalSeconds);
}

// ---------------------------------------------------------------------------------------------------
// Price alerts

void ChartController::setAlertKeeping(AlertKeeping keeping)
{
    m_alertKeeping = std::move(keeping);
    m_alertsKey.clear();
    syncAlerts();
}

void ChartController::syncAlerts()
{
    const QString key = PriceAlertKey(CoinId, VsCurrency);
    if (key == m_alertsKey)
        return;
    m_alertsKey = key;
    m_alerts = m_alertKeeping.load ? m_alertKeeping.load(CoinId, VsCurrency) : PriceAlertSet();
    showAlerts();
}

void ChartController::showAlerts()
{
    std::vector<AlertLine> lines;
    lines.reserve(size_t(m_alerts.size()));
    // Prices have no place on an axis of something else.
    for (double price : m_priceAxisReplaced ? std::vector<double>() : m_alerts.prices())
        lines.push_back({ price, FullPrecisionPrice(price, m_options.locale) });
    m_chart1->setAlertLines(std::move(lines));
}

void ChartController::prepareAlertActions(const QPoint &globalPos)
{
    syncAlerts();
    const QPoint pos = m_chart1->mapFromGlobal(globalPos);
    const QRect plot = m_chart1->plotRect();
    m_alertPrice = std::numeric_limits<double>::quiet_NaN();
    if (m_chart1->count() > 0 && pos.y() >= plot.top() && pos.y() <= plot.bottom())
        m_alertPrice = AlertPriceAt(m_chart1->valueAtRow(pos.y()), m_chart1->valuePerPixelAt(pos.y()));
    const bool can = std::isfinite(m_alertPrice) && !m_priceAxisReplaced;
    m_addAlert->setEnabled(can);
    m_addAlert->setText(can ? QStringLiteral("Add Alert at %1").arg(FullPrecisionPrice(m_alertPrice, m_options.locale))
                            : QStringLiteral("Add Alert"));
    m_removeAlerts->setEnabled(!m_alerts.isEmpty());
}

bool ChartController::addAlert(double price)
{
    syncAlerts();
    PriceAlertSet changed = m_alerts;
    if (!changed.add(price))
        return false;
    if (m_alertKeeping.store && !m_alertKeeping.store(CoinId, VsCurrency, changed))
        return false;
    m_alerts = std::move(changed);
    showAlerts();
    return true;
}

bool ChartController::removeAlerts()
{
    syncAlerts();
    if (m_alerts.isEmpty())
        return false;
    if (m_alertKeeping.store && !m_alertKeeping.store(CoinId, VsCurrency, PriceAlertSet()))
        return false;
    m_alerts.clear();
    showAlerts();
    return true;
}

void ChartController::checkAlerts(const ChartQueryKey &asked, const ChartReply &reply)
{
    if (reply.priceY.empty())
        return;
    // Another coin or currency than the alerts loaded: its first price crosses nothing.
    const QString key = PriceAlertKey(asked.coinId, asked.vsCurrency);
    if (key != m_alertsKey) {
        m_alertWatch.forget();
        return;
    }
    const double latest = reply.priceY.back();
    for (const AlertCrossing &crossing : m_alertWatch.update(key, latest, m_alerts)) {
        QApplication::beep();
        const QString text
            = QStringLiteral("%1 %2 %3 %4 (now %5 %4)")
                  .arg(m_coinText,
                      crossing.direction == CrossDirection::Up ? QStringLiteral("rose to") : QStringLiteral("fell to"),
                      FullPrecisionPrice(crossing.price, m_options.locale), m_currencyText,
                      FullPrecisionPrice(latest, m_options.locale));
        if (m_notifier)
            m_notifier(QStringLiteral("Price alert"), text);
        else
            m_label5->setText(text);
    }
}

QString ChartController::exportFileName(const QString &suffix) const
{
    // Named after what the charts show: "bitcoin-usd-365d.csv".
    const ChartQueryKey shown = m_shownQuery.value_or(query());
    return PartsFileName({ shown.coinId, shown.vsCurrency, shown.daysText + u'd' }, suffix);
}

void ChartController::SaveasCSV1Click()
{
    const QString path = Dialogs::saveFileName(m_window, exportFileName(QStringLiteral("csv")),
        QStringLiteral("CSV File (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // The file holds the rounded prices, whatever the chart shows.
    std::vector<double> xs, ys;
    shownPrices(xs, ys);
    if (m_fullPrecision)
        std::transform(ys.begin(), ys.end(), ys.begin(), [](double y) { return RoundedPrice(y); });
    const QByteArray bytes = PriceCsv(xs, ys, m_options.locale);
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void ChartController::showWriteError(const QString &path, const QString &reason)
{
    Dialogs::message(m_window, QMessageBox::Critical, m_options.productName, WriteFailureText(path, reason));
}

void ChartController::writePicture(const QImage &image, const QString &path, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // Baseline, not progressive.
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image)) {
        showWriteError(path, writer.errorString());
        return;
    }
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void ChartController::exportPicture(
    const QImage &picture, const QString &suffix, const QString &filter, const char *format, int quality)
{
    const QString path = Dialogs::saveFileName(m_window, exportFileName(suffix), filter, suffix);
    if (path.isEmpty())
        return;
    writePicture(picture, path, format, quality);
}

void ChartController::SaveasBMP1Click()
{
    // The picture is taken before the dialog opens, so the dialog is never in it.
    exportPicture(m_panelCharts->grab().toImage(), QStringLiteral("bmp"),
        QStringLiteral("Bitmap Image File (*.bmp)|*.bmp"), "BMP", -1);
}

void ChartController::SaveasJPEG1Click()
{
    exportPicture(m_panelCharts->grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral("jpg"),
        QStringLiteral("JPEG Image File  (*.jpg)|*.jpg"), "JPEG", 90);
}
