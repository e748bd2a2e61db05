#include "watchlistcolours.h"

#include "chart/chartstudies.h"
#include "widgets/colourmaths.h"

#include <QPalette>
#include <algorithm>

namespace {

bool reads(const QColor &c, const QColor &b1, const QColor &b2, double ratio)
{
    return ContrastRatio(c, b1) >= ratio && ContrastRatio(c, b2) >= ratio;
}

} // namespace

QColor ReadableOn(
    const QColor &colour, const QColor &towards, const QColor &background1, const QColor &background2, double ratio)
{
    const QColor start(colour.rgb());
    if (reads(start, background1, background2, ratio))
        return start;
    // The least step that reaches the ratio, found by halving, then checked again as 8-bit channels.
    double low = 0, high = 1;
    for (int i = 0; i < 20; ++i) {
        const double t = (low + high) / 2;
        (reads(MixColours(start, towards, t), background1, background2, ratio) ? high : low) = t;
    }
    for (double t = high;; t = std::min(1.0, t + 0.01)) {
        const QColor chosen(MixColours(start, towards, t).rgb());
        if (reads(chosen, background1, background2, ratio) || t >= 1)
            return chosen;
    }
}

WatchlistColours WatchlistColours::of(const QPalette &palette, bool stale)
{
    constexpr double Drawn = 3.0, Text = 4.5;
    const QColor base = palette.color(QPalette::Base);
    const QColor alternate = palette.color(QPalette::AlternateBase);
    const QColor text = palette.color(QPalette::Text);
    WatchlistColours c;
    // A grey half-way between text and base, darkened or lightened towards the text until it reads.
    c.secondary = ReadableOn(MixColours(text, base, 0.45), text, base, alternate, Text);
    c.text = stale ? c.secondary : QColor(text.rgb());
    // Stale, up and down are told by their signs alone, in the muted text's grey: the teal and the red are of
    // different lightness, and their greys would make some rows look less old than others.
    c.rising = stale ? c.text : ReadableOn(ChartStudies::risingColour(), text, base, alternate, Drawn);
    c.falling = stale ? c.text : ReadableOn(ChartStudies::fallingColour(), text, base, alternate, Drawn);
    c.marker = c.text;
    return c;
}
