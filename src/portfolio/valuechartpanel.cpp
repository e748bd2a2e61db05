/*
 * Draws a value series on a ChartView and keeps one read-out in step in the tooltip, the
 * crosshair, the label below and the accessible description. Pointer and keyboard both end in
 * showReadOut(), where an index outside the series clears it. setSeries() stores the series along
 * with its times, which pointerMoved() searches, so an index found in m_xs also fits
 * m_series.points.
 */
#include "valuechartpanel.h"

#include "chart/nearestpoint.h"
#include "chart/readingaids.h"
#include "chart/view/chartoverlay.h"
#include "chart/view/chartview.h"
#include "portfoliowindowtext.h"
#include "widgets/infobar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int AxisLabelBand = 30;

// The label and the accessible description take the read-out as one line, so each carriage return
// becomes a spaced middle dot.
QString OneLine(QString readOut)
{
    return readOut.replace(u'\r', QStringLiteral("   \u00b7   "));
}

QString IdleReadOut()
{
    return QStringLiteral("Point at the chart, or use the arrow keys, to read a value.");
}

} // namespace

// The colours for a light palette serve until setLook() gives others.
ValueChartPanel::ValueChartPanel(const LocaleFormats &locale, QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_colours(PortfolioColoursFor(false))
{
    setObjectName(QStringLiteral("ValueChartPanel"));
    m_notice = new InfoBar(this);
    m_notice->setObjectName(QStringLiteral("ChartNotice"));

    m_chart = new ChartView(this);
    m_chart->setObjectName(QStringLiteral("ValueChart"));
    m_chart->setAccessibleName(QStringLiteral("Portfolio value over time"));
    m_chart->setSeriesKind(ChartView::SeriesKind::Line);
    m_chart->setPointsVisible(false);
    m_chart->setMarginsPercent(4, 2);
    m_chart->setZoomEnabled(true);
    m_chart->setScrollEnabled(true);
    m_chart->setMinimumHeight(100);
    m_chart->setDecimalSeparator(locale.decimalSeparator);
    m_chart->setLeftAxisLabelSize(AxisLabelBand);
    m_chart->setTimeAxis(TimeTicksIn(locale));
    m_chart->setTimeAxisCaption(QStringLiteral("UTC"));
    m_chart->setToolTipNote(QStringLiteral("Time in UTC"));
    m_chart->setSeriesName(QStringLiteral("Value"));
    // The labeller asks the chart for its points when called, so it measures whatever series is
    // set by then.
    m_chart->setMeasureLabeller([this](int first, int last) {
        return MeasureLabelFor(m_chart->xValues(), m_chart->yValues(), first, last, m_locale);
    });
    connect(m_chart, &ChartView::mouseMoved, this, &ValueChartPanel::pointerMoved);
    connect(m_chart, &ChartView::pointerLeft, this, [this] { showReadOut(-1); });
    connect(m_chart, &ChartView::keyPointChanged, this, &ValueChartPanel::showReadOut);

    m_logScale = new QCheckBox(QStringLiteral("&Log scale"), this);
    m_logScale->setObjectName(QStringLiteral("LogScaleBox"));
    // Unticking hands over a default-constructed ValueScaleMaker in place of the log one.
    connect(m_logScale, &QCheckBox::toggled, this,
        [this](bool on) { m_chart->setValueScale(on ? LogScaleMaker() : ValueScaleMaker()); });
    m_resetZoom = new QPushButton(QStringLiteral("&Reset Zoom"), this);
    m_resetZoom->setObjectName(QStringLiteral("ResetZoomButton"));
    connect(m_resetZoom, &QPushButton::clicked, m_chart, &ChartView::resetZoom);

    m_readOut = new QLabel(this);
    m_readOut->setObjectName(QStringLiteral("ReadOut"));
    // The read-out names coin ids: never markup.
    m_readOut->setTextFormat(Qt::PlainText);
    m_readOut->setWordWrap(true);
    m_readOut->setText(IdleReadOut());

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(m_readOut, 1);
    tools->addWidget(m_logScale, 0, Qt::AlignTop);
    tools->addWidget(m_resetZoom, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_notice);
    column->addWidget(m_chart, 1);
    column->addLayout(tools);
}

void ValueChartPanel::setSeries(const ValueSeries &series, const QString &currencyText, const QString &daysText)
{
    m_series = series;
    m_currencyText = currencyText;
    m_xs.clear();
    std::vector<double> values, costs;
    m_xs.reserve(series.points.size());
    for (const ValuePoint &point : series.points) {
        m_xs.push_back(double(point.timeMs));
        values.push_back(point.value);
        // An unknown cost becomes NaN and isn't skipped, because the costs need one entry for each
        // time in m_xs: 100, unknown, 120 gives 100, NaN, 120.
        costs.push_back(point.cost ? *point.cost : std::nan(""));
    }
    m_chart->setTitle(QStringLiteral("Portfolio value in %1, %2 days").arg(currencyText, daysText));
    m_chart->setPoints(m_xs, values);
    // The times are copied, not moved, since pointerMoved() still needs m_xs; the costs aren't
    // used again.
    ChartView::StudyLine cost { QStringLiteral("Cost basis"), m_colours.costLine, m_xs, std::move(costs) };
    m_chart->setStudyLines({ std::move(cost) });
    m_description = ValueChartDescription(series.points, currencyText, daysText, m_locale);
    // Replaces the figures of the old series: the chart's key point is read anew, and the read-out
    // clears if the new series has no such point.
    showReadOut(m_chart->keyPoint());
}

void ValueChartPanel::setNotice(const QString &text)
{
    m_notice->setText(text);
}

void ValueChartPanel::setStale(bool stale)
{
    m_chart->setMuted(stale);
}

void ValueChartPanel::setLook(const ChartStyle &style, const PortfolioColours &colours)
{
    m_colours = colours;
    m_chart->setBackgroundGradient(style.look.gradient, style.price.start, style.price.middle, style.price.end);
    m_chart->setAxisLabelColor(style.look.labelColor);
    m_chart->setLineGradient(colours.valueLine, colours.valueLine);
    m_chart->setOverlayLook(style.dark ? DarkOverlayLook(m_chart->font()) : LightOverlayLook(m_chart->font()));
    // Each study line carries its own colour, so copies of the lines shown are recoloured and set
    // again; m_colours only takes effect at the next setSeries().
    std::vector<ChartView::StudyLine> lines = m_chart->studyLines();
    for (ChartView::StudyLine &line : lines)
        line.color = colours.costLine;
    m_chart->setStudyLines(std::move(lines));
}

void ValueChartPanel::pointerMoved(const QPoint &pos)
{
    const QRect plot = m_chart->plotRect();
    // Only the horizontal position counts, so a pointer far above or below the line still reads
    // the point nearest to its column.
    if (m_xs.empty() || pos.x() < plot.left() || pos.x() > plot.right()) {
        showReadOut(-1);
        return;
    }
    // The point of the pointer's column: the read-out follows the pointer along the line, not only on it.
    const auto [x0, x1] = m_chart->xRange();
    // Maps the plot's left pixel to x0 and its right pixel, width - 1 further on, to x1. With a
    // width of 101 and a range of 0 to 1000, 50 pixels in gives 500. The max() keeps a plot one
    // pixel wide from dividing by zero.
    const double x = x0 + (pos.x() - plot.left()) * (x1 - x0) / std::max(1, plot.width() - 1);
    showReadOut(NearestPointIndex(m_xs, x));
}

void ValueChartPanel::showReadOut(int i)
{
    // Covers -1 as well as an index past the end, and with an empty series any index at all.
    if (i < 0 || size_t(i) >= m_series.points.size()) {
        m_chart->setToolTipEnabled(false);
        m_chart->setCrosshair(std::nullopt, false);
        m_readOut->setText(IdleReadOut());
        // The pointer can move on outside the plot for long, so an unchanged description isn't set
        // again at each move.
        if (m_chart->accessibleDescription() != m_description)
            m_chart->setAccessibleDescription(m_description);
        return;
    }
    const ValuePoint &point = m_series.points[size_t(i)];
    const QString text = ValueReadOutText(point, m_series.coinsWithoutPrice(size_t(i)), m_currencyText, m_locale);
    m_chart->setToolTipEnabled(true);
    m_chart->setToolTipText(text);
    m_chart->setCrosshair(QPointF(double(point.timeMs), point.value), true);
    m_readOut->setText(OneLine(text));
    // Built from m_description each time and not from the chart's current text, so that read-outs
    // don't pile up.
    m_chart->setAccessibleDescription(m_description + QStringLiteral(" Read-out: ") + OneLine(text) + u'.');
}
