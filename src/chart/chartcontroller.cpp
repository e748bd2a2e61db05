#include "chartcontroller.h"

#include "chart/chartquery.h"
#include "chart/getapi.h"
#include "chart/hovertext.h"
#include "chart/pricecsv.h"
#include "platform/chartview.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int AxisLabelBand = 30;

} // namespace

ChartController::ChartController(QWidget *window, Options options)
    : QObject(window)
    , m_window(window)
    , m_options(std::move(options))
    , m_reader(std::make_unique<ChartReader>())
{
    buildPanels(window);
    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &ChartController::countdownTick);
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
    m_chart2->setFixedHeight(57);
    charts->addWidget(m_chart1, 1);
    charts->addWidget(m_chart2, 0);
    // A band widened for long labels widens both: the two plots stay lined up in time.
    connect(m_chart1, &ChartView::labelBandChanged, m_chart2, &ChartView::setMinimumLabelBand);
    for (ChartView *chart : { m_chart1, m_chart2 }) {
        chart->setDecimalSeparator(m_options.locale.decimalSeparator);
        chart->setLeftAxisLabelSize(AxisLabelBand);
        connect(chart, &ChartView::mouseMoved, this, &ChartController::Chart1MouseMove);
    }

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
    m_label4 = new QLabel(m_panelStatus);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setFont(statusFont);
    m_label4->setEnabled(false);
    status->addWidget(m_label5, 1);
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
    m_label5->setText(LastUpdatedText(stored->fetched, m_options.locale));
    m_shownQuery = key;
    m_freshness.shown(stored->fetched);
    freshnessChanged();
    return true;
}

void ChartController::startFetch()
{
    reapFinishedFetches();
    showStored();
    TGetAPI::Steps steps;
    // The query as the fetch asked for it: what its reply is kept and shown as.
    auto asked = std::make_shared<ChartQueryKey>();
    steps.buildUrl = [this, asked] {
        *asked = query();
        return ChartRequestUrl(m_options.apiBase, CoinId, VsCurrency, DaysText);
    };
    // Identical requests under way share one download.
    steps.download = [this](const QString &url, const HttpOptions &options) {
        return m_coalescer.fetch(
            url,
            [url, options](const std::atomic<bool> &cancel) {
                HttpOptions own = options;
                own.cancel = &cancel;
                return TGetAPI::DownloadChartText(url, own);
            },
            options.cancel);
    };
    steps.keep = [store = m_store.get(), asked](const ChartReply &reply) {
        if (store)
            store->putChart(*asked, reply, QDateTime::currentDateTimeUtc());
    };
    steps.refused = [this](int status, const QByteArray &retryAfter) {
        if (status == 429)
            m_backoff.rateLimited(QDateTime::currentDateTimeUtc(), retryAfter);
    };
    steps.showError = [this](const QString &message) { showConnectionError(message); };
    steps.showReply = [this, asked](const ChartReply &reply, const QString &text, std::function<void()> done) {
        const bool shown = reply.status == ChartReply::Status::Read && reply.pricesComplete;
        applyReply(reply, text, std::move(done));
        if (shown) {
            m_shownQuery = *asked;
            m_backoff.answered();
            m_freshness.shown(QDateTime::currentDateTimeUtc());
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
    m_freshness.failed(QDateTime::currentDateTimeUtc(), message);
    freshnessChanged();
}

bool ChartController::holdsAutoRefresh() const
{
    return m_backoff.holdsBack(QDateTime::currentDateTimeUtc());
}

void ChartController::freshnessChanged()
{
    const bool stale = m_freshness.isStale();
    m_chart1->setMuted(stale);
    m_chart2->setMuted(stale);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_label5->setToolTip(RefreshToolTip(m_freshness, m_backoff, now, m_options.locale));
    if (m_backoff.holdsBack(now))
        m_countdown->start();
    else
        m_countdown->stop();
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

    m_chart1->setPoints(reply.priceX, reply.priceY);
    if (reply.pricesComplete) {
        m_chart1->setTitle(ChartTitle(m_coinText, reply.lastPriceText, m_currencyText, m_options.locale));
        if (reply.hasMarketCaps)
            m_chart2->setPoints(reply.capX, reply.capY);
        if (!reply.hasMarketCaps || reply.marketCapsComplete) {
            m_chart1->setLeftAxisLabelSize(AxisLabelBand);
            m_chart2->setLeftAxisLabelSize(AxisLabelBand);
            const QDateTime now = QDateTime::currentDateTime();
            m_label5->setText(QStringLiteral("Last updated: ") + m_options.locale.formatShortDate(now.date()) + u' '
                + m_options.locale.formatLongTime(now.time()));
            m_label4->setText(QStringLiteral("Data provided by CoinGecko"));
        }
    }
    done();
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
    m_chart2->setVisible(on);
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
    const int i = m_chart1->hitTest(pos);
    m_chart1->setToolTipEnabled(i >= 0);
    if (i >= 0)
        m_chart1->setToolTipText(HoverText(m_chart1->xValue(i), m_chart1->yValue(i), m_currencyText, m_options.locale));
}

void ChartController::SaveasCSV1Click()
{
    const QString path = Dialogs::saveFileName(
        m_window, m_lastCsvName, QStringLiteral("CSV File (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    m_lastCsvName = path;
    const QByteArray bytes = PriceCsv(m_chart1->xValues(), m_chart1->yValues(), m_options.locale);
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void ChartController::showWriteError(const QString &path, const QString &reason)
{
    Dialogs::message(m_window, QMessageBox::Critical, m_options.productName,
        QStringLiteral("Cannot write %1: %2").arg(path, reason));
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

void ChartController::SaveasBMP1Click()
{
    // The picture is taken before the dialog opens, so the dialog is never in it.
    const QImage picture = m_panelCharts->grab().toImage();
    const QString path = Dialogs::saveFileName(
        m_window, m_lastPictureName, QStringLiteral("Bitmap Image File (*.bmp)|*.bmp"), QStringLiteral("bmp"));
    if (path.isEmpty())
        return;
    m_lastPictureName = path;
    writePicture(picture, path, "BMP", -1);
}

void ChartController::SaveasJPEG1Click()
{
    const QImage picture = m_panelCharts->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = Dialogs::saveFileName(
        m_window, m_lastPictureName, QStringLiteral("JPEG Image File  (*.jpg)|*.jpg"), QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    m_lastPictureName = path;
    writePicture(picture, path, "JPEG", 90);
}
