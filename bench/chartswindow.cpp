// The least a Qt Charts program needs to show what the program's window shows at start: the stored year of the
// saved selection read from the same local store, as a line (QLineSeries) over an area of market caps (QAreaSeries)
// in two chart views under a menu bar, at the window's design size. Run by bench_startup as a child with the data
// folder as its argument; prints what windowprobe.h reads.
#include "store/chartstore.h"
#include "windowprobe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include <cstdio>

namespace {

QChartView *ChartOf(QAbstractSeries *series, QWidget *parent)
{
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->createDefaultAxes();
    chart->legend()->hide();
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pricelume_chartswindow DATA_FOLDER\n");
        return 64;
    }
    const ChartStore store(QString::fromLocal8Bit(argv[1]));
    const std::optional<StoredChart> stored
        = store.chart({ QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("365") });
    if (!stored) {
        std::fprintf(stderr, "pricelume_chartswindow: nothing stored in %s\n", argv[1]);
        return 1;
    }
    const ChartReply &reply = stored->reply;
    QList<QPointF> prices, caps;
    for (size_t i = 0; i < reply.priceX.size(); ++i)
        prices.append(QPointF(reply.priceX[i], reply.priceY[i]));
    for (size_t i = 0; i < reply.capX.size(); ++i)
        caps.append(QPointF(reply.capX[i], reply.capY[i]));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qt Charts window"));
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *line = new QLineSeries;
    line->replace(prices);
    line->setName(QStringLiteral("Bitcoin (btc)"));
    QChartView *priceView = ChartOf(line, central);
    auto *upper = new QLineSeries;
    upper->replace(caps);
    QChartView *capView = ChartOf(new QAreaSeries(upper), central);
    capView->setFixedHeight(57);
    layout->addWidget(priceView, 1);
    layout->addWidget(capView);
    window.setCentralWidget(central);
    window.resize(712, 401);
    // A chart view paints its viewport.
    return WindowProbe::reportFirstPaint(window, *priceView->viewport(), int(prices.size()));
}
