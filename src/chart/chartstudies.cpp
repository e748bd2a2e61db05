/*
 * Draws candles, moving averages or a per-cent comparison with a second coin on the price chart,
 * from a copy of the prices the display shows. New prices, a changed chart type or average and the
 * second coin's arrival lead to redraw(), where the comparison goes before candles and averages.
 * The second coin comes through the controller's fetch, whose callbacks check that the coin is
 * still the one chosen. m_replaced records that the chart holds per-cent changes, and with m_base
 * it lets scrolling skip work while the first point in view is unchanged.
 */
#include "chartstudies.h"

#include "chart/candles.h"
#include "chart/chartcontroller.h"
#include "chart/chartdisplay.h"
#include "chart/chartquery.h"
#include "chart/movingaverage.h"
#include "chart/nearestpoint.h"
#include "chart/percentchange.h"
#include "chart/pointorder.h"
#include "chart/studytext.h"
#include "chart/view/chartview.h"

#include <QLabel>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString AverageName(bool candles, int span)
{
    return candles ? QStringLiteral("MA %1").arg(span) : QStringLiteral("MA %1d").arg(span);
}

} // namespace

QColor ChartStudies::risingColour()
{
    return QColor(0, 150, 100);
}

QColor ChartStudies::fallingColour()
{
    return QColor(235, 70, 70);
}

QColor ChartStudies::averageColour(int which)
{
    return which == 0 ? QColor(220, 115, 0) : QColor(33, 150, 243);
}

QColor ChartStudies::comparedColour()
{
    return QColor(210, 70, 210);
}

ChartStudies::ChartStudies(ChartController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_display(controller.display())
{
    ChartView *price = controller.priceChart();
    price->setDirectionColors(risingColour(), fallingColour());
    m_display.marketCapChart()->setDirectionColors(risingColour(), fallingColour());
    connect(&m_display, &ChartDisplay::replyShown, this, &ChartStudies::takeReply);
    connect(&m_display, &ChartDisplay::priceSeriesShown, this, &ChartStudies::takePrices);
    // Why a comparison ended stays in the information bar until the next refresh starts.
    connect(&controller, &ChartController::fetchStarted, this, [this] {
        // Clears only the notice of an ended comparison: a passing failure leaves the flag false,
        // so its text stays when a fetch starts.
        if (std::exchange(m_endedNotice, false))
            m_display.setStudyNotice(QString());
    });
    // The comparison counts from the first point in view: zoomed or scrolled, it counts anew.
    connect(price, &ChartView::xRangeChanged, this, [this](double x0, double x1) {
        // showsComparison() comes first because rebase() needs at least one price. The values are
        // fitted again only when the base moved.
        if (showsComparison() && rebase(x0))
            m_controller.priceChart()->fitValuesToView();
        // Volume bars follow the price chart's time range and zoom, and so does the lower chart under candles
        // (whose buckets reach beyond the first and last points).
        if (sharesTimeRange())
            m_display.marketCapChart()->setSharedXRange(std::make_pair(x0, x1));
    });
    m_display.setReadOutHook([this](int i) -> std::optional<ChartDisplay::ReadOut> {
        const ChartView *chart = m_controller.priceChart();
        const LocaleFormats &locale = m_display.locale();
        if (showsComparison()) {
            const double x = chart->xValue(i);
            // The compared coin's changes as drawn (rebase keeps them with the chart), not worked out anew per move
            const std::vector<ChartView::StudyLine> &lines = chart->studyLines();
            // The two coins' points need not share times, so the second coin's value is taken at
            // its point nearest to x; without one the per cent is NaN.
            const int j = NearestPointIndex(m_otherX, x);
            const double otherPercent = j >= 0 && !lines.empty() && size_t(j) < lines.front().ys.size()
                ? lines.front().ys[size_t(j)]
                : std::nan("");
            return ChartDisplay::ReadOut { CompareHoverText(x, m_display.coinText(), chart->yValue(i), m_otherText,
                                               otherPercent, locale),
                QPointF(x, chart->yValue(i)) };
        }
        if (m_candles.empty())
            return std::nullopt;
        const int k = CandleAt(m_candles, chart->xValue(i));
        if (k < 0)
            return std::nullopt;
        const Candle &candle = m_candles[size_t(k)];
        return ChartDisplay::ReadOut { CandleHoverText(candle, m_display.currencyText(), locale),
            QPointF((candle.start + candle.end) / 2, candle.close) };
    });
}

void ChartStudies::takeReply()
{
    // With the chart's own refresh, automatic or not; held while CoinGecko's wait after a 429 lasts.
    if (isComparing())
        fetchCompared(true);
}

void ChartStudies::takePrices()
{
    m_priceX = m_display.shownPriceX();
    m_priceY = m_display.shownPriceY();
    // The chart is taken to hold these prices already, so redraw() need not set them again to undo
    // a comparison.
    m_replaced = false;
    redraw();
}

ChartStudies::LowerChart ChartStudies::lowerChart() const
{
    return m_display.lowerChartVolume() ? LowerChart::Volume : LowerChart::MarketCaps;
}

bool ChartStudies::sharesTimeRange() const
{
    return m_display.lowerChartVolume() || !m_candles.empty();
}

void ChartStudies::followTimeRange()
{
    ChartView *lower = m_display.marketCapChart();
    // When the ranges are not shared, the lower chart's range is released, unless the time axis is
    // on, when it is left as it stands.
    if (sharesTimeRange())
        lower->setSharedXRange(m_controller.priceChart()->xRange());
    else if (!m_display.timeAxisOn())
        lower->setSharedXRange(std::nullopt);
}

void ChartStudies::setChartType(ChartType type)
{
    m_type = type;
    // redraw() goes first: it rebuilds m_candles, which sharesTimeRange() reads.
    redraw();
    followTimeRange();
}

void ChartStudies::setLowerChart(LowerChart chart)
{
    // The display draws the lower chart: the volume bars' directions follow the prices it shows.
    m_display.setLowerChartVolume(chart == LowerChart::Volume);
    followTimeRange();
}

void ChartStudies::setMovingAveragesOn(bool on)
{
    m_averagesOn = on;
    redraw();
}

void ChartStudies::setAverageSpans(const AverageSpans &spans)
{
    m_spans = spans;
    redraw();
}

bool ChartStudies::showsComparison() const
{
    return isComparing() && !m_otherX.empty() && !m_priceX.empty();
}

void ChartStudies::compareWith(const QString &coinId, const QString &coinText)
{
    m_otherId = coinId;
    m_otherText = coinText;
    // Dropping the former coin's points makes showsComparison() false, so redraw() below returns
    // to prices, candles and averages until a reply fills them.
    m_otherX.clear();
    m_otherY.clear();
    m_endedNotice = false;
    m_display.setStudyNotice(QString());
    if (isComparing())
        fetchCompared(false);
    redraw();
}

void ChartStudies::fetchCompared(bool automatic)
{
    const ChartQueryKey key { m_otherId, m_controller.vsCurrency(), m_controller.daysText() };
    // Captured by value, so a callback can tell whether m_otherId has changed since the request
    // and drop an answer for a coin no longer chosen.
    const QString asked = m_otherId;
    m_controller.fetchOther(
        key, automatic,
        [this, asked](const ChartReply &reply) {
            if (asked != m_otherId)
                return;
            m_display.setStudyNotice(QString());
            m_otherX = reply.priceX;
            // The unrounded prices serve only when there is one for each point; a reply from the
            // local store has none, and the rounded ones are used.
            m_otherY = reply.priceValues.size() == reply.priceY.size() ? reply.priceValues : reply.priceY;
            SortPointsByTime(m_otherX, m_otherY);
            redraw();
        },
        [this, asked](const QString &reason, int refusedWith) {
            if (asked == m_otherId)
                compareFailedWith(reason, refusedWith);
        });
}

void ChartStudies::compareFailedWith(const QString &reason, int refusedWith)
{
    // A coin CoinGecko does not know never will be: the comparison ends rather than failing on every refresh.
    // A passing failure (a rate limit, no network, a server fault) keeps it for the next refresh.
    if (refusedWith == 404) {
        // The text is built before compareWith(), which empties m_otherText; the flag and the
        // notice are set after it, since it resets both.
        const QString text = QStringLiteral("Stopped comparing with %1: CoinGecko does not know this coin (%2)")
                                 .arg(m_otherText, reason);
        compareWith(QString(), QString());
        m_endedNotice = true;
        m_display.setStudyNotice(text);
        emit compareFailed(text, true);
        return;
    }
    // m_otherId stays set, so takeReply() asks again after the chart's next reply.
    const QString text = QStringLiteral("Could not compare with %1: %2").arg(m_otherText, reason);
    m_display.setStudyNotice(text);
    emit compareFailed(text, false);
}

bool ChartStudies::rebase(double x0)
{
    // Needs a non-empty m_priceX, or size() - 1 would wrap. A view starting past the last point
    // counts from that point: with 5 prices, an index of 5 becomes 4.
    const size_t base = std::min(FirstPointFrom(m_priceX, x0), m_priceX.size() - 1);
    // The same base gives the same curves, unless the points are new, which redraw() signals by
    // clearing m_replaced.
    if (base == m_base && m_replaced)
        return false;
    m_base = base;
    ChartView *chart = m_controller.priceChart();
    const double from = m_priceX[base];
    chart->setPoints(m_priceX, PercentChangeFrom(m_priceY, base));
    // The second coin's base is looked up from the time of the first coin's base point, not from
    // x0, so both curves count from about the same moment.
    ChartView::StudyLine other { m_otherText, comparedColour(), m_otherX,
        PercentChangeFrom(m_otherY, FirstPointFrom(m_otherX, from)) };
    chart->setStudyLines({ std::move(other) });
    m_replaced = true;
    m_controller.setPriceAxisReplaced(true);
    return true;
}

void ChartStudies::redraw()
{
    ChartView *chart = m_controller.priceChart();
    if (showsComparison()) {
        chart->setCandles({});
        // Emptying m_candles also keeps the read-out and sharesTimeRange() from acting on candles
        // that are no longer drawn.
        m_candles.clear();
        m_display.setVolumeCandles({});
        chart->setSeriesName(m_display.coinText());
        chart->setValueSuffix(QStringLiteral(" %"));
        // Forces rebase() to draw even when the base index is unchanged, as the points behind it
        // may be new.
        m_replaced = false;
        rebase(chart->isZoomed() ? chart->xRange().first : m_priceX.front());
        return;
    }
    if (m_replaced) {
        chart->setPoints(m_priceX, m_priceY);
        m_replaced = false;
    }
    m_controller.setPriceAxisReplaced(false);
    chart->setSeriesName(QString());
    chart->setValueSuffix(QString());
    const bool candles = m_type == ChartType::Candles && !m_priceX.empty();
    // The bucket width follows from the whole time span of the prices; the emptiness check above
    // guards front() and back().
    m_candles = candles ? BuildCandles(m_priceX, m_priceY, CandleBucketFor(m_priceX.back() - m_priceX.front()))
                        : std::vector<Candle>();
    chart->setCandles(m_candles);
    m_display.setVolumeCandles(m_candles);

    std::vector<ChartView::StudyLine> lines;
    if (m_averagesOn && !m_priceX.empty()) {
        const int spans[2] = { candles ? m_spans.candles1 : m_spans.days1, candles ? m_spans.candles2 : m_spans.days2 };
        std::vector<double> closeX, closes;
        if (candles) {
            for (const Candle &c : m_candles) {
                // An average's point sits at the middle of its candle, where the read-out is
                // placed too.
                closeX.push_back((c.start + c.end) / 2);
                closes.push_back(c.close);
            }
        }
        for (int k = 0; k < 2; ++k) {
            ChartView::StudyLine line;
            line.name = AverageName(candles, spans[k]);
            line.color = averageColour(k);
            line.xs = candles ? closeX : m_priceX;
            // Candles are averaged by count, the line by time: a span of 7 becomes 7 *
            // CandleStep::Day, so the window does not depend on how densely the points lie.
            line.ys = candles ? MovingAverageOverCount(closes, spans[k])
                              : MovingAverageOverTime(m_priceX, m_priceY, spans[k] * CandleStep::Day);
            lines.push_back(std::move(line));
        }
    }
    chart->setStudyLines(std::move(lines));
}
