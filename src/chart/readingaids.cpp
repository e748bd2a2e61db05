/*
 * Adapts the log axis, time axis and measuring functions to the forms the chart view takes.
 * LogScaleMaker and TimeTicksIn return callables that build a fresh scale or tick list for each
 * request, while MeasureLabelFor computes its label at once.
 */
#include "readingaids.h"

#include "chart/logaxis.h"
#include "chart/measure.h"
#include "chart/timeaxis.h"
#include "core/localeformats.h"

#include <memory>

namespace {

// Holds its own copy of the axis, because the maker's local one ends with the call.
class LogScale final : public ValueScale
{
public:
    explicit LogScale(const LogAxis &axis)
        : m_axis(axis)
    { }
    double toRow(double value) const override { return m_axis.toPixel(value); }
    double toValue(double row) const override { return m_axis.toValue(row); }
    double low() const override { return m_axis.low(); }
    double high() const override { return m_axis.high(); }
    std::vector<AxisTick> ticks(double minSpacingPx, QChar decimalSeparator) const override
    {
        return LogAxisTicks(m_axis, minSpacingPx, decimalSeparator);
    }

private:
    LogAxis m_axis;
};

} // namespace

ValueScaleMaker LogScaleMaker()
{
    return [](const ValueScaleRequest &request) -> std::unique_ptr<ValueScale> {
        LogAxis axis;
        if (request.automatic) {
            const std::optional<PositiveExtent> extent = FindPositiveExtent(request.values);
            if (!extent)
                return nullptr;
            axis = AutoLogAxis(*extent, request.rowOfLow, request.rowOfHigh, request.padLowPx, request.padHighPx);
        } else {
            axis = LogAxis(request.low, request.high, request.rowOfLow, request.rowOfHigh);
        }
        // Checks the axis from either branch, so a LogScale is made only around a valid one.
        if (!axis.isValid())
            return nullptr;
        return std::make_unique<LogScale>(axis);
    };
}

TimeTicksMaker TimeTicksIn(const LocaleFormats &locale)
{
    // The locale is captured by value, since the callable may outlive the reference passed in.
    return [locale](double fromMs, double toMs, double spanPx, const TextWidth &textWidth) {
        return LayOutTimeAxis(fromMs, toMs, spanPx, textWidth, locale).ticks;
    };
}

MeasureLabel MeasureLabelFor(
    std::span<const double> xs, std::span<const double> ys, int first, int last, const LocaleFormats &locale)
{
    MeasureLabel label;
    const int n = int(std::min(xs.size(), ys.size()));
    // n is the shorter length, so both indices hold for xs and ys; otherwise the label stays at
    // its defaults.
    if (first < 0 || last >= n || first > last)
        return label;
    const MeasureFigures figures
        = Measure({ xs[size_t(first)], ys[size_t(first)] }, { xs[size_t(last)], ys[size_t(last)] }, xs, ys);
    // Assigns only the MeasureTexts base part of the label; direction is set separately.
    static_cast<MeasureTexts &>(label) = MeasureTextsFor(figures, locale);
    // A NaN change fails both comparisons and gives 0.
    label.direction = figures.change > 0 ? 1 : figures.change < 0 ? -1 : 0;
    return label;
}
