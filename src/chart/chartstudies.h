#pragma once

#include "chart/candle.h"
#include "chart/chartreader.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class ChartController;
class ChartDisplay;
class QLabel;

/// The chart types and studies of the main window's charts, each off until set: candles in place of the
/// line, volume bars in place of the market caps, two moving averages, and a second coin compared with the
/// first as per-cent change since the start of the range in view. It draws through the display's price
/// chart and takes over the read-out where it draws something else than the prices; the display draws the
/// lower chart as it is told (ChartDisplay::setLowerChartVolume); the controller's fetches, store and wait
/// after a 429 bring the second coin.
class ChartStudies final : public QObject
{
    Q_OBJECT

public:
    enum class ChartType { Line, Candles };
    enum class LowerChart { MarketCaps, Volume };
    /// The moving averages' windows: days on the line, candles on candles.
    struct AverageSpans
    {
        int days1 = 7, days2 = 30;
        int candles1 = 20, candles2 = 50;
    };

    ChartStudies(ChartController &controller, QObject *parent);

    void setChartType(ChartType type);
    ChartType chartType() const { return m_type; }
    void setLowerChart(LowerChart chart);
    LowerChart lowerChart() const;
    void setMovingAveragesOn(bool on);
    bool movingAveragesOn() const { return m_averagesOn; }
    void setAverageSpans(const AverageSpans &spans);
    const AverageSpans &averageSpans() const { return m_spans; }

    /// Compares with another coin (its id, and its name as the legend and the read-out show it); the
    /// chart stays as it is until its chart has come. An empty id stops comparing.
    void compareWith(const QString &coinId, const QString &coinText);
    bool isComparing() const { return !m_otherId.isEmpty(); }
    /// True while the chart shows the comparison (the second coin's chart has come).
    bool showsComparison() const;
    QString comparedCoin() const { return m_otherId; }

    /// The colours of rising and falling candles and volume bars, the two averages and the second coin:
    /// each reads at 3:1 or better on both looks' chart backgrounds.
    static QColor risingColour();
    static QColor fallingColour();
    static QColor averageColour(int which);
    static QColor comparedColour();

signals:
    /// The second coin's chart could not be had: the reason, as the information bar shows it. ended: CoinGecko
    /// does not know the coin, and the comparison has ended; otherwise it goes on and is asked for again with the
    /// next refresh.
    void compareFailed(const QString &reason, bool ended);

private:
    void takeReply();
    void takePrices();
    void redraw();
    /// The lower chart shows the price chart's time range when it must line up with what this draws.
    bool sharesTimeRange() const;
    void followTimeRange();
    void fetchCompared(bool automatic);
    void compareFailedWith(const QString &reason, int refusedWith);
    /// Re-bases the comparison when the first point in view changed; true when it did.
    bool rebase(double x0);

    ChartController &m_controller;
    ChartDisplay &m_display;
    ChartType m_type = ChartType::Line;
    bool m_averagesOn = false;
    AverageSpans m_spans;

    std::vector<double> m_priceX, m_priceY; // the prices as the controller shows them, in time order
    std::vector<Candle> m_candles;

    QString m_otherId, m_otherText;
    std::vector<double> m_otherX, m_otherY; // the second coin's prices, in time order
    size_t m_base = 0; // the first point in view, which the comparison counts from
    bool m_endedNotice = false; // the information bar says why a comparison ended, until the next refresh
    bool m_replaced = false; // the price chart shows per-cent changes
};
