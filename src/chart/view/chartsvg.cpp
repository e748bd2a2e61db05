#include "chartsvg.h"

#include "chartview.h"
#include "core/outsidetext.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

QByteArray ChartsSvg(QWidget *panel, const QList<ChartView *> &charts, const QString &title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(panel->size());
    generator.setViewBox(QRect(QPoint(0, 0), panel->size()));
    // The generator writes its title as it is given: a coin's name could close the element and open a script.
    generator.setTitle(XmlText(title));
    generator.setDescription(QStringLiteral("Pricelume chart"));
    QPainter painter(&generator);
    // Each chart paints itself into the generator: lines, candles and text stay vectors.
    for (ChartView *chart : charts) {
        if (chart && chart->isVisible())
            chart->render(&painter, chart->mapTo(panel, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
    }
    painter.end();
    // It escapes the texts it draws (legend names, labels) as markup but keeps their control characters, which
    // would leave a file that no XML reader reads.
    return XmlCharactersOnly(bytes);
}
