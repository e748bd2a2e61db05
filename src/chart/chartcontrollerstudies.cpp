// The chart controller's part for the chart types and studies: another coin's download beside the
// chart's own, and the chart as a picture on the clipboard, in PNG and in SVG.

#include "chartcontroller.h"

#include "chart/chartquery.h"
#include "chart/chartreading.h"
#include "chart/getapi.h"
#include "platform/chartview.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QTimer>

// Overwrites both vectors with copies, so the caller's data does not change when a later reply is
// shown.
void ChartController::shownPrices(std::vector<double> &xs, std::vector<double> &ys) const
{
    xs = m_shownX;
    ys = m_shownY;
}

std::function<MeasureLabel(int, int)> ChartController::priceMeasureLabeller()
{
    // The chart's points are read when a label is asked for, not when the labeller is made, so it
    // stays right after new points are set.
    return [this](int first, int last) {
        return MeasureLabelFor(m_chart1->xValues(), m_chart1->yValues(), first, last, m_options.locale);
    };
}

void ChartController::setPriceAxisReplaced(bool replaced)
{
    if (m_priceAxisReplaced == replaced)
        return;
    m_priceAxisReplaced = replaced;
    // An empty labeller takes the measuring labels away while the axis shows something other than
    // prices.
    m_chart1->setMeasureLabeller(replaced ? ChartView::MeasureLabeller() : priceMeasureLabeller());
    showAlerts();
}

std::function<QString(const QString &, const HttpOptions &)> ChartController::sharedDownload()
{
    // Identical requests under way share one download.
    return [this](const QString &url, const HttpOptions &options) {
        // Requests are matched by URL. The shared download runs with the cancel flag it is handed,
        // in place of the one in the caller's options, which goes to fetch() separately.
        return m_coalescer.fetch(
            url,
            [url, options](const std::atomic<bool> &cancel) {
                HttpOptions own = options;
                own.cancel = &cancel;
                return TGetAPI::DownloadChartText(url, own);
            },
            options.cancel);
    };
}

// shown may be called twice: at once, before this returns, with the stored chart, and again with
// the downloaded one. failed may also follow a stored chart that was shown, so a caller must not
// take the two as exclusive.
void ChartController::fetchOther(const ChartQueryKey &key, bool automatic,
    std::function<void(const ChartReply &reply)> shown, std::function<void(const QString &reason)> failed)
{
    reapFinishedFetches();
    if (m_store) {
        if (std::optional<StoredChart> stored = m_store->chart(key))
            shown(stored->reply);
    }
    // Checked after the store, so an automatic refresh during the wait can still show a stored
    // chart. A refresh the user asked for is not held back here.
    if (automatic && holdsAutoRefresh()) {
        failed(QStringLiteral("CoinGecko asked to wait after too many requests"));
        return;
    }
    TGetAPI::Steps steps;
    steps.buildUrl
        = [this, key] { return ChartRequestUrl(m_options.apiBase, key.coinId, key.vsCurrency, key.daysText); };
    steps.download = sharedDownload();
    // Captures the store's plain pointer and the key, not the controller; the store has to live
    // until the fetch is done.
    steps.keep = [store = m_store.get(), key](const ChartReply &reply) {
        if (store)
            store->putChart(key, reply, QDateTime::currentDateTimeUtc());
    };
    // A 429 for this coin sets the same wait that holds the main chart's automatic refreshes, and
    // the status tooltip is rebuilt to tell of it.
    steps.refused = [this](int status, const QByteArray &retryAfter) {
        if (status == 429) {
            m_backoff.rateLimited(now(), retryAfter);
            freshnessChanged();
        }
    };
    steps.showError = failed;
    // A reply that parses but lacks a complete price list counts as a failure. done() follows in
    // both cases.
    steps.showReply = [shown, failed](const ChartReply &reply, const QString &, std::function<void()> done) {
        if (reply.status == ChartReply::Status::Read && reply.pricesComplete)
            shown(reply);
        else
            failed(QStringLiteral("the reply holds no price list"));
        done();
    };
    // Reaping waits for the next turn of the event loop, so the fetch is not destroyed inside its
    // own callback. With this as context, the timer lapses if the controller is gone.
    steps.finished = [this] { QTimer::singleShot(0, this, [this] { reapFinishedFetches(); }); };
    m_fetches.push_back(std::make_unique<TGetAPI>(this, std::move(steps), m_options.http));
}

// ---------------------------------------------------------------------------------------------------
// The chart as a picture

void ChartController::CopyChart1Click()
{
    // The panel holds the price chart and, when it is shown, the lower chart.
    QApplication::clipboard()->setImage(m_panelCharts->grab().toImage());
}

void ChartController::SaveasPNG1Click()
{
    // The picture is taken before exportPicture() runs, so it shows the charts as they were at the
    // click.
    exportPicture(m_panelCharts->grab().toImage(), QStringLiteral("png"),
        QStringLiteral("PNG Image File (*.png)|*.png"), "PNG", -1);
}

QByteArray ChartController::chartsSvg() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(m_panelCharts->size());
    // The view box equals the size in pixels, so one SVG unit is one pixel of the panel.
    generator.setViewBox(QRect(QPoint(0, 0), m_panelCharts->size()));
    generator.setTitle(m_chart1->title());
    generator.setDescription(QStringLiteral("Pricelume chart"));
    QPainter painter(&generator);
    // Each chart paints itself into the generator: lines, candles and text stay vectors.
    for (ChartView *chart : { m_chart1, m_chart2 }) {
        // mapTo() puts each chart where it stands in the panel, and a hidden one is left out.
        // Passing DrawChildren alone leaves out the window background that render() draws by
        // default.
        if (chart->isVisible())
            chart->render(&painter, chart->mapTo(m_panelCharts, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
    }
    // The generator writes its document when painting ends, so bytes is complete only after this.
    painter.end();
    return bytes;
}

void ChartController::SaveasSVG1Click()
{
    // Made before the file name is asked for, so a refresh while the dialog is open doesn't change
    // the picture.
    const QByteArray svg = chartsSvg();
    const QString path = Dialogs::saveFileName(m_window, exportFileName(QStringLiteral("svg")),
        QStringLiteral("SVG Image File (*.svg)|*.svg"), QStringLiteral("svg"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveFileAtomically(path, svg, &error))
        showWriteError(path, error);
}
