#pragma once

#include <QList>
#include <QRect>

/// Where a window's frame goes so that it can be seen and reached. screens are the available areas
/// of the desktop's screens.
/// - A frame of which no screen shows a piece of at least 64 x 32 px (or all of it, when it is
///   smaller) is centred on the screen nearest to it.
/// - A frame larger than the screen it is mostly on is shrunk to that screen's size and moved onto it.
/// Any other frame stays as it is, also one that reaches past a screen's edge. Without screens, too.
QRect FitFrameToScreens(const QRect &frame, const QList<QRect> &screens);
