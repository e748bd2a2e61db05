/*
 * Picks the font and band width for a chart's value labels, and the size of its markers, from text
 * measurements and point spacing alone.
 */
#include "chartlayout.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

constexpr int SmallestLabelPixels = 7;
constexpr int LargestMarker = 5;
constexpr int SmallestMarker = 2;

int Widest(const std::vector<QString> &texts, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

} // namespace

AxisLabelFit FitAxisLabels(const std::vector<QString> &texts, const QFont &font, int bandWidth)
{
    const int band = std::max(0, bandWidth);
    const int widest = Widest(texts, font);
    if (widest <= band)
        return { font, band };
    QFont smaller = font;
    const int basePixels = std::max(QFontMetrics(font).height() - 2, SmallestLabelPixels);
    // Going down, the first size that fits is the largest one: for a font 16 px high the search
    // starts at 14 px.
    for (int pixels = basePixels; pixels >= SmallestLabelPixels; --pixels) {
        smaller.setPixelSize(pixels);
        if (Widest(texts, smaller) <= band)
            return { smaller, band };
    }
    return { font, widest };
}

int MarkerSize(double spacing)
{
    // Written as a negation so that NaN ends here too, before the cast to int.
    if (!(spacing > 0))
        return SmallestMarker;
    // Markers 3 px apart or more keep their full size; closer ones shrink with the gap.
    return std::clamp(int(std::floor(spacing)) + 2, SmallestMarker, LargestMarker);
}
