/*
 * Settles the label font, the width of the label band and the height of the market-cap strip for a
 * chart's layout.
 */
#include "chartlayout.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

// A strip lower than this shows no more than a smudge: it is hidden instead.
constexpr int SmallestStrip = 24;

int Widest(const std::vector<QString> &texts, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

} // namespace

QFont AxisLabelFont(const QFont &font)
{
    // QFontInfo gives a size in pixels even for a font set in points, where QFont::pixelSize() is
    // -1.
    if (QFontInfo(font).pixelSize() >= SmallestChartTextPixels)
        return font;
    QFont larger = font;
    larger.setPixelSize(SmallestChartTextPixels);
    return larger;
}

AxisLabelFit FitAxisLabels(const std::vector<QString> &texts, const QFont &font, int bandWidth)
{
    const QFont labelFont = AxisLabelFont(font);
    return { labelFont, std::max({ 0, bandWidth, Widest(texts, labelFont) }) };
}

int MarketCapStripHeight(int panelHeight, int designHeight, int priceMinimum)
{
    // With a design height of 100 and a price minimum of 220, a panel of 300 leaves 80; one of 240
    // leaves 20, and the strip is hidden.
    const int room = std::min(designHeight, panelHeight - priceMinimum);
    return room >= SmallestStrip ? room : 0;
}

