#include "plotrules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int LargestMarker = 5;
constexpr int SmallestMarker = 2;

} // namespace

QString AxisLabelText(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'f', 7);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"-0")
        text = QStringLiteral("0");
    text.replace(u'.', decimalSeparator);
    return text;
}

int MarkerSize(double spacing)
{
    if (!(spacing > 0))
        return SmallestMarker;
    // Markers 3 px apart or more keep their full size; closer ones shrink with the gap.
    return std::clamp(int(std::floor(spacing)) + 2, SmallestMarker, LargestMarker);
}
