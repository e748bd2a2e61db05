#pragma once

#include "chart/chartstyle.h"
#include "core/localeformats.h"
#include "portfoliolook.h"
#include "valueseries.h"

#include <QWidget>
#include <optional>

class ChartView;
class InfoBar;
class QCheckBox;
class QLabel;
class QPushButton;

/// The portfolio's value over time: the program's chart with the value as its line and the cost basis of what is
/// held as a second line, a legend, crosshair, read-out (also on a line under the chart, and for a screen
/// reader), zoom, measuring and a log scale. A bar above the chart says what it has to (how many coins' histories
/// have come, which failed, that the data is stale); stale data is drawn muted.
class ValueChartPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit ValueChartPanel(const LocaleFormats &locale, QWidget *parent = nullptr);

    void setSeries(const ValueSeries &series, const QString &currencyText, const QString &daysText);
    /// What the bar says (empty: hidden).
    void setNotice(const QString &text);
    /// Stale data: the lines are drawn muted.
    void setStale(bool stale);
    void setLook(const ChartStyle &style, const PortfolioColours &colours);

    ChartView *chart() const { return m_chart; }
    InfoBar *noticeBar() const { return m_notice; }
    QLabel *readOutLabel() const { return m_readOut; }
    /// The read-out of point i of the series as the panel shows it (-1: none).
    void showReadOut(int i);

private:
    void pointerMoved(const QPoint &pos);

    LocaleFormats m_locale;
    ValueSeries m_series;
    std::vector<double> m_xs; // the series' times, for the read-out
    QString m_currencyText;
    QString m_description; // the chart's accessible description without the read-out
    PortfolioColours m_colours;
    InfoBar *m_notice = nullptr;
    ChartView *m_chart = nullptr;
    QCheckBox *m_logScale = nullptr;
    QPushButton *m_resetZoom = nullptr;
    QLabel *m_readOut = nullptr;
};
