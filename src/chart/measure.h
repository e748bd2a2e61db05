#pragma once

#include "nearestpoint.h"

#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>
#include <span>

struct LocaleFormats;

/// One end of a measurement: a time (milliseconds since 1970 UTC) and a price.
struct MeasurePoint
{
    double time = 0;
    double price = 0;
};

/// What the measuring band between two points of the price line tells.
struct MeasureFigures
{
    MeasurePoint start; ///< the earlier end
    MeasurePoint end; ///< the later end
    double change = 0; ///< end.price - start.price
    /// change / start.price * 100; none when the start price is not above zero (no meaningful ratio).
    std::optional<double> changePercent;
    double high = 0; ///< the highest price of the ends and of the series' points inside the band
    double low = 0; ///< the lowest of the same
    int pointsInside = 0; ///< the series' points with start.time <= time <= end.time
};

/// The figures of a band between two points. The ends are ordered by time, whichever was dragged first.
/// xs holds the series' times in ascending order and ys its prices (as the chart keeps them); the points inside
/// are found by binary search and scanned once. Non-finite prices are passed over.
MeasureFigures Measure(MeasurePoint a, MeasurePoint b, std::span<const double> xs, std::span<const double> ys);

/// The band label's figures as texts: the dates as the read-out writes them (UTC), prices and the change as
/// FullPrecisionPrice writes them, the change with a sign ("+1,234.56", "-0.00012"), the per cent with two
/// decimals and a sign ("+3.21%"; empty when there is none).
struct MeasureTexts
{
    QString startDate;
    QString endDate;
    QString change;
    QString changePercent;
    QString high;
    QString low;
};
MeasureTexts MeasureTextsFor(const MeasureFigures &figures, const LocaleFormats &locale);

/// Where the measuring box of a given size goes for a band from x0 to x1 (either order) over the plot: at the
/// plot's top, 8 px right of the band; when that would leave the plot, 8 px left of it; when neither side has
/// room, against the plot's right or left end, whichever covers less of the band. None when the box is wider or
/// taller than the plot less a 4 px margin.
std::optional<QRectF> MeasureBoxPlace(const QRect &plot, double x0, double x1, QSizeF box);
