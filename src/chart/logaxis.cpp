/*
 * Maps positive values to pixels through log2 and picks labelled ticks for such an axis. The
 * LogAxis constructor checks its input and fixes the scale that toPixel() and toValue() share;
 * AutoLogAxis derives the bounds from a data extent plus padding. LogAxisTicks tries sets of ticks
 * from dense to sparse, collects each in a Candidate, and considers linear steps when fewer than
 * three ticks result. Ticks are kept as integer mantissa and exponent until the end, so their
 * labels come from exact digits.
 */
#include "logaxis.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// log2 of the smallest and the largest positive double
constexpr double kLog2Min = -1074.0;
// Just under 1024, where exp2 would overflow to infinity.
constexpr double kLog2Max = 1023.9999999999999;

/// A tick's exact value: mantissa * 10^exponent.
struct Decimal
{
    std::int64_t mantissa;
    int exponent;
};

double valueOf(const Decimal &d)
{
    const double m = double(d.mantissa);
    // Powers of ten up to 10^22 are exact doubles: one correctly rounded operation. Beyond, the decimal is read.
    if (d.exponent >= 0 && d.exponent < 23)
        return m * kPow10[d.exponent];
    if (d.exponent < 0 && d.exponent > -23)
        return m / kPow10[-d.exponent];
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%llde%d", static_cast<long long>(d.mantissa), d.exponent);
    double v = 0;
    std::from_chars(buf, buf + n, v);
    return v;
}

/// The decimal written out: fixed notation, no trailing zeros, no grouping.
QString decimalText(Decimal d, QChar separator)
{
    // Trailing zeros move into the exponent. The zero test is needed because 0 % 10 is 0 and the
    // loop would not end.
    while (d.mantissa != 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        ++d.exponent;
    }
    QString digits = QString::number(d.mantissa);
    if (d.exponent >= 0)
        return digits + QString(d.exponent, u'0');
    const int decimals = -d.exponent;
    // Leaves a digit before the separator: 5 * 10^-3 has one digit and three decimals, so it grows
    // to "0005" and reads 0.005.
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals - digits.size() + 1, u'0'));
    digits.insert(digits.size() - decimals, separator);
    return digits;
}

int floorLog10(double v)
{
    return int(std::floor(std::log10(v)));
}

struct Candidate
{
    std::vector<Decimal> decimals;
    std::vector<double> pixels;
};

/// The ticks mantissa * 10^e in the axis's range, for the given mantissas and the exponents divisible by
/// `every`; false when two of them come closer than minSpacing.
bool decadeTicks(
    const LogAxis &axis, std::initializer_list<int> mantissas, int every, double minSpacing, Candidate &out)
{
    out.decimals.clear();
    out.pixels.clear();
    // Widens the range by a billionth of its log width, so that a tick lying right on a bound
    // isn't lost to rounding.
    const double slack = std::exp2((std::log2(axis.high()) - std::log2(axis.low())) * 1e-9);
    const double lo = axis.low() / slack, hi = axis.high() * slack;
    int e = floorLog10(axis.low());
    // Lowers e to a multiple of `every`, below zero too: e = -7 with every = 5 has remainder 3
    // after the correction and becomes -10.
    e -= ((e % every) + every) % every;
    const int last = floorLog10(axis.high());
    for (; e <= last; e += every) {
        // The mantissas must be in ascending order, as spacing is checked only against the tick
        // before.
        for (const int m : mantissas) {
            const Decimal d { m, e };
            const double v = valueOf(d);
            if (v < lo || v > hi)
                continue;
            const double p = axis.toPixel(v);
            if (!out.pixels.empty() && std::abs(p - out.pixels.back()) < minSpacing)
                return false;
            out.decimals.push_back(d);
            out.pixels.push_back(p);
        }
    }
    return true;
}

/// Round linear steps between low and high; false when they crowd even at the coarsest step tried.
bool linearTicks(const LogAxis &axis, double maxTicks, double minSpacing, Candidate &out)
{
    const double lo = axis.low(), hi = axis.high();
    const double slack = (hi - lo) * 1e-9;
    const double raw = (hi - lo) / std::max(1.0, maxTicks);
    if (!(raw > 0) || !std::isfinite(raw))
        return false;
    int e = floorLog10(raw);
    int m = 1;
    const double n = raw / std::pow(10.0, e);
    // Takes the next round step at or above the raw one: raw = 1,600 gives e = 3 and n = 1.6, so
    // the first step tried is 2,000.
    m = n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10;
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (m == 10) {
            m = 1;
            ++e;
        }
        const double step = valueOf({ m, e });
        // Whole multiples of the step must stay exact in 64 bits (and meaningful in a double).
        if (hi / step > 1e15)
            return false;
        out.decimals.clear();
        out.pixels.clear();
        bool crowded = false;
        // Starts at the first multiple inside the range: low 37,000 with step 2,000 gives k = 19,
        // or 38,000. Each tick is computed from k instead of by adding steps, so no error builds
        // up.
        for (std::int64_t k = std::int64_t(std::ceil((lo - slack) / step)); valueOf({ k * m, e }) <= hi + slack; ++k) {
            const Decimal d { k * m, e };
            const double v = valueOf(d);
            if (v < lo - slack || v <= 0)
                continue;
            const double p = axis.toPixel(v);
            if (!out.pixels.empty() && std::abs(p - out.pixels.back()) < minSpacing) {
                crowded = true;
                break;
            }
            out.decimals.push_back(d);
            out.pixels.push_back(p);
        }
        if (!crowded)
            return true;
        // Crowded ticks call for the next coarser step in the 1, 2, 5, 10 series; the loop's start
        // turns 10 into 1 with the exponent raised.
        m = m == 1 ? 2 : m == 2 ? 5 : 10;
    }
    return false;
}

} // namespace

LogAxis::LogAxis(double low, double high, double pixelOfLow, double pixelOfHigh)
    : m_low(low)
    , m_high(high)
    , m_pixel0(pixelOfLow)
    , m_pixel1(pixelOfHigh)
{
    // A NaN bound fails these comparisons and leaves the axis invalid.
    m_valid = low > 0 && high > low && high <= std::numeric_limits<double>::max() && std::isfinite(pixelOfLow)
        && std::isfinite(pixelOfHigh) && pixelOfLow != pixelOfHigh;
    if (!m_valid)
        return;
    m_log0 = std::log2(low);
    m_log1 = std::log2(high);
    m_scale = (pixelOfHigh - pixelOfLow) / (m_log1 - m_log0);
    // Bounds that differ only in their last bits can have equal logarithms; the scale is then
    // infinite and the axis counts as invalid.
    m_valid = std::isfinite(m_scale) && m_scale != 0;
}

double LogAxis::toValue(double pixel) const
{
    if (!m_valid || std::isnan(pixel))
        return std::numeric_limits<double>::quiet_NaN();
    // Clamping keeps a pixel far outside the axis from giving zero or infinity, neither of which
    // has a place on a log axis.
    const double log = std::clamp(m_log0 + (pixel - m_pixel0) / m_scale, kLog2Min, kLog2Max);
    return std::clamp(std::exp2(log), std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max());
}

std::optional<PositiveExtent> FindPositiveExtent(std::span<const double> values)
{
    // Accepted values are above zero, so hi still being 0 after the loop means that none was
    // found.
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const double v : values) {
        if (v > 0 && v <= std::numeric_limits<double>::max()) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!(hi > 0))
        return std::nullopt;
    return PositiveExtent { lo, hi };
}

LogAxis AutoLogAxis(PositiveExtent extent, double pixelOfLow, double pixelOfHigh, double padLowPx, double padHighPx)
{
    if (!(extent.low > 0) || !(extent.high >= extent.low) || !std::isfinite(extent.high))
        return {};
    double log0 = std::log2(extent.low), log1 = std::log2(extent.high);
    if (!(log1 > log0)) {
        // Equal bounds would leave no range to scale: a flat 100 becomes about 95.2 to 105.
        const double spread = std::log2(1.05);
        log0 -= spread;
        log1 += spread;
    }
    const double span = std::abs(pixelOfHigh - pixelOfLow);
    const double padLow = std::max(0.0, padLowPx), padHigh = std::max(0.0, padHighPx);
    // Log units per pixel of the part left for the data. With 100 px, 10 px of padding at both
    // ends and a range of 1, this is 1/80 and the axis grows to 1.25 units. The lower limit of 1
    // keeps the division valid when the padding takes up the whole span.
    const double perPixel = (log1 - log0) / std::max(1.0, span - padLow - padHigh);
    log0 = std::max(kLog2Min, log0 - padLow * perPixel);
    log1 = std::min(kLog2Max, log1 + padHigh * perPixel);
    return LogAxis(std::exp2(log0), std::exp2(log1), pixelOfLow, pixelOfHigh);
}

std::vector<AxisTick> LogAxisTicks(const LogAxis &axis, double minSpacingPx, QChar decimalSeparator)
{
    std::vector<AxisTick> ticks;
    if (!axis.isValid())
        return ticks;
    const double span = std::abs(axis.pixelOfHigh() - axis.pixelOfLow());
    const double spacing = std::isfinite(minSpacingPx) ? std::max(1.0, minSpacingPx) : 1.0;
    // Counts both ends: 300 px at a spacing of 30 has room for 11 ticks.
    const double maxTicks = span / spacing + 1;
    const double decades = std::log10(axis.high()) - std::log10(axis.low());

    Candidate chosen, trial;
    bool found = false;
    // Densest first; a set whose count is sure to exceed what fits is not even laid out.
    if (9 * decades <= maxTicks + 2 && decadeTicks(axis, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 1, spacing, trial))
        found = true;
    else if (3 * decades <= maxTicks + 2 && decadeTicks(axis, { 1, 2, 5 }, 1, spacing, trial))
        found = true;
    else {
        // Tries powers of ten 1, 2, 5, 10, 20, 50 and so on decades apart until a set fits.
        for (int every = 1; every <= 1000 && !found; every *= 10) {
            for (const int f : { 1, 2, 5 }) {
                if (decades / (every * f) <= maxTicks + 2 && decadeTicks(axis, { 1 }, every * f, spacing, trial)) {
                    found = true;
                    break;
                }
            }
        }
    }
    // A failed attempt leaves a partly filled trial behind, so it is taken only after a success.
    if (found)
        chosen = std::move(trial);
    if (chosen.decimals.size() < 3) {
        Candidate linear;
        if (linearTicks(axis, maxTicks, spacing, linear) && linear.decimals.size() > chosen.decimals.size())
            chosen = std::move(linear);
    }
    ticks.reserve(chosen.decimals.size());
    for (size_t i = 0; i < chosen.decimals.size(); ++i)
        ticks.push_back(
            { valueOf(chosen.decimals[i]), chosen.pixels[i], decimalText(chosen.decimals[i], decimalSeparator) });
    return ticks;
}
