#pragma once

#include <QChar>
#include <QString>

/// A value label: up to seven decimals, trailing zeros and an unneeded separator dropped; no "-0".
/// Empty for a value that is not finite.
QString AxisLabelText(double value, QChar decimalSeparator = u'.');

/// The side of the square markers of a line whose points lie spacing pixels apart on average:
/// 5 px while they stay apart, smaller as they close up, never below 2 px.
int MarkerSize(double spacing);
