/*
 * Measures contrast between two colours and derives blended or greyer ones, converting inputs to
 * RGB or HSL first.
 */
#include "colourmaths.h"

#include <algorithm>
#include <cmath>

namespace {

double RelativeLuminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // Larger over smaller, so argument order doesn't matter: black and white give 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MixColours(const QColor &a, const QColor &b, double t)
{
    const QColor x = a.toRgb(), y = b.toRgb();
    // t = 0 gives a, 1 gives b; alpha isn't passed, so the result is opaque.
    return QColor::fromRgbF(float(x.redF() + (y.redF() - x.redF()) * t),
        float(x.greenF() + (y.greenF() - x.greenF()) * t), float(x.blueF() + (y.blueF() - x.blueF()) * t));
}

QColor MutedColour(const QColor &color)
{
    const QColor hsl = color.toHsl();
    // Saturation 0.5 becomes 0.06; alpha is kept.
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF() * 0.12, hsl.lightnessF(), hsl.alphaF());
}
