#pragma once

#include <QColor>

/// The contrast ratio of two colours as WCAG defines it: 1 (the same) to 21 (black on white). Each
/// channel is made linear by the sRGB curve (straight below 0.04045).
double ContrastRatio(const QColor &a, const QColor &b);

/// The colour t of the way from a to b (0: a, 1: b), channel by channel in RGB.
QColor MixColours(const QColor &a, const QColor &b, double t);

/// A colour with its hue nearly gone and its lightness kept: it stands out from the background as much as
/// before, but reads as grey (a chart's stale data).
QColor MutedColour(const QColor &color);
