#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class ChartView;
class QWidget;

/// The shown charts of panel (children of it) drawn as one SVG document, each at its place in the panel, with
/// title as the document's title. Lines, candles and texts stay vectors. Every text it carries reads back as
/// it was drawn, whatever it holds (markup, "]]>", control characters): the title is escaped as XML text, and
/// characters that XML 1.0 does not allow are left out of the drawn texts.
QByteArray ChartsSvg(QWidget *panel, const QList<ChartView *> &charts, const QString &title);
