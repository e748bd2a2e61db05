#pragma once

#include "chart/view/chartoverlay.h"
#include "chart/view/valuescale.h"

#include <QString>
#include <span>

struct LocaleFormats;

// The chart's reading aids made from the chart rules: the price axis in log scale, the time axis's ticks and the
// measuring box's texts, in the forms the chart view takes them.

/// The price axis in logarithmic scale (LogAxis): automatic over the positive prices, or a zoom's range; none for
/// a series without a price above zero or a range that is not above zero.
ValueScaleMaker LogScaleMaker();

/// The time axis's ticks in the locale's short dates and times (LayOutTimeAxis).
TimeTicksMaker TimeTicksIn(const LocaleFormats &locale);

/// The measuring box's texts for the points first..last of a series (Measure, MeasureTextsFor).
MeasureLabel MeasureLabelFor(
    std::span<const double> xs, std::span<const double> ys, int first, int last, const LocaleFormats &locale);
