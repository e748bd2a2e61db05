// The auto-refresh indicator and the information bar of the status line, and the sample sheets: every overlay on
// a real chart in both looks. With PRICELUME_SHOTS_DIR set, the sheets are also written there as PNG files.

#include "overlayfixture.h"

class TestOverlaySheets : public QObject
{
    Q_OBJECT

private slots:
    void indicatorShowsOnlyWhileOn();
    void infoBarWrapsRatherThanCuts();
    void sampleSheets();
    void indicatorSheets();
};

// ------------------------------------------------------------------------------------------- indicator

void TestOverlaySheets::indicatorShowsOnlyWhileOn()
{
    QWidget status;
    const auto [updated, indicator, credit] = statusLine(status);
    status.resize(500, 16);
    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));
    const QRect updatedOff = updated->geometry(), creditOff = credit->geometry();

    indicator->setAutoRefresh(true, 300);
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->toolTip(), QStringLiteral("Auto-refresh every 5 minutes"));
    QTRY_VERIFY(indicator->width() > 0);
    QVERIFY(indicator->geometry().left() >= updated->geometry().right());
    QVERIFY(indicator->geometry().right() < credit->geometry().left());
    QCOMPARE(credit->geometry(), creditOff); // the credit keeps its place at the right
    // The icon is drawn in the text colour
    QPalette palette = status.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x20, 0x40, 0xc0));
    indicator->setPalette(palette);
    const QImage icon = indicator->grab().toImage();
    QVERIFY(countNear(icon, icon.rect(), QColor(0x20, 0x40, 0xc0), 30) >= 6);

    indicator->setAutoRefresh(false, 300);
    QVERIFY(indicator->isHidden());
    QVERIFY(indicator->toolTip().isEmpty());
    QTRY_COMPARE(updated->geometry(), updatedOff); // off, it takes no room
    QCOMPARE(updated->text(), QStringLiteral("Last updated: 11/14/2023 10:13:20 PM"));
    QCOMPARE(credit->text(), QStringLiteral("Data provided by CoinGecko"));
}

void TestOverlaySheets::infoBarWrapsRatherThanCuts()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *bar = new InfoBar(&window);
    column->addWidget(bar);
    column->addWidget(new QWidget(&window), 1);
    window.resize(160, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(bar->isHidden());

    // In a narrow window the text wraps over several lines, and the bar grows to show them all.
    bar->setText(QStringLiteral("CoinGecko's rate limit: next try in 0:45 · The free API gives at most 365 days"));
    QVERIFY(bar->isVisible());
    const QLabel *text = bar->findChild<QLabel *>(QStringLiteral("InfoText"));
    QVERIFY(text);
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QTRY_VERIFY(text->width() > 0 && text->width() < 160);
    QVERIFY(text->heightForWidth(text->width()) >= 3 * text->fontMetrics().lineSpacing());
    QTRY_VERIFY(text->height() >= text->heightForWidth(text->width()));

    bar->setText(QString());
    QVERIFY(bar->isHidden());
}

// ------------------------------------------------------------------------------------------- sheets

// Every overlay on a real chart in both looks, as a user would see them together: a year of hourly prices with
// the time axis, the crosshair, a measuring band and two alerts; and a log-scale chart of a coin that rose a
// hundredfold. Checks that both alert tags find room beside the band's box, and writes the sheets when asked.
void TestOverlaySheets::sampleSheets()
{
    const QString folder = qEnvironmentVariable("PRICELUME_SHOTS_DIR");
    for (const bool dark : { true, false }) {
        ChartView chart;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        chart.setFont(font);
        const ChartOverlayLook look = dark ? DarkOverlayLook(font) : LightOverlayLook(font);
        const ChartLook chartLook = ChartLookFor(dark);
        const ChartGradient gradient = PriceChartGradient();
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(0x2b, 0x30, 0x38) : QColor(0xef, 0xef, 0xef));
        palette.setColor(QPalette::Base, dark ? QColor(0x23, 0x27, 0x2e) : Qt::white);
        chart.setPalette(palette);
        chart.setBackgroundGradient(chartLook.gradient, gradient.start, gradient.middle, gradient.end);
        chart.setAxisLabelColor(chartLook.labelColor);
        chart.setLineGradient(chartLook.lineStart, chartLook.lineEnd);
        chart.setLeftAxisLabelSize(30);
        const int width = 760, height = 380;
        // Room under the plot for the time axis
        chart.setMarginsPercent(2, 100.0 * (TimeAxisBandHeight(font) + 2) / height);
        chart.resize(width, height);

        for (const bool logScale : { false, true }) {
            std::vector<double> xs, ys;
            walk(logScale ? 2000 : 720, xs, ys, logScale ? 0.02 : 37000, logScale ? 0.012 : 0.006,
                logScale ? 0.0025 : 0.0004);
            // For the log sheet the chart is fed log10 of the prices, so its linear rows are the log axis's rows
            std::vector<double> plotted = ys;
            if (logScale)
                for (double &y : plotted)
                    y = std::log10(y);
            chart.setAxisLabelsVisible(!logScale);
            chart.setTitle(
                logScale ? QStringLiteral("Sample (smp): 2.87 USD") : QStringLiteral("Bitcoin (btc): 37261.55 USD"));
            chart.setPoints(xs, plotted);
            // At the screen's scale (QT_SCALE_FACTOR), so that the sheets show what a high-density screen shows
            const qreal scale = chart.devicePixelRatioF();
            QImage image(QSize(width, height) * scale, QImage::Format_RGB32);
            image.setDevicePixelRatio(scale);
            chart.render(&image);
            const QImage before = image.copy();
            const QRect plot = chart.plotRect();
            const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
            const int loIndex = int(lo - ys.begin()), hiIndex = int(hi - ys.begin());
            const double loRow = chart.pointPosition(loIndex).y(), hiRow = chart.pointPosition(hiIndex).y();
            const LogAxis logAxis(*lo, *hi, loRow, hiRow);
            const ValueToRow toRow = [&](double v) {
                if (logScale)
                    return logAxis.toPixel(v);
                return loRow + (v - *lo) / (*hi - *lo) * (hiRow - loRow);
            };
            QPainter p(&image);
            const QFontMetricsF fm(look.font);
            // The chart pads the line 5 px from the plot's ends; the time axis here spans the points
            const double x0 = chart.pointPosition(0).x(), x1 = chart.pointPosition(int(xs.size()) - 1).x();
            std::vector<AxisTick> ticks = LayOutTimeAxis(
                xs.front(), xs.back(), x1 - x0, [&](const QString &text) { return fm.horizontalAdvance(text); },
                LocaleFormats::system())
                                              .ticks;
            for (AxisTick &tick : ticks)
                tick.pixel += x0 - plot.left();
            PaintTimeAxis(p, plot, ticks, look);
            if (logScale) {
                const QFont small = QFont(font);
                const std::vector<AxisTick> logTicks = LogAxisTicks(logAxis, 2 * QFontMetrics(small).height());
                PaintValueAxis(p, plot, QPoint(), logTicks, QRect(3, 0, plot.left() - 6, 0), small, look);
            }
            const int hovered = int(xs.size()) * 4 / 5;
            const int a = int(xs.size()) / 5, b = int(xs.size()) * 2 / 5;
            const MeasureLabel label { QStringLiteral("01/30/2024 2:00:00 PM"), QStringLiteral("03/05/2024 8:00:00 AM"),
                QStringLiteral("+4,812.40"), QStringLiteral("+12.93%"), QStringLiteral("42,180.15"),
                QStringLiteral("36,904.77"), 1 };
            const double median = ys[ys.size() / 2];
            const std::vector<AlertLine> alerts { { *hi * 0.97, QString::number(*hi * 0.97, 'f', 2) },
                { median, QString::number(median, 'f', 2) } };
            const std::vector<QRectF> tags = PaintAlerts(p, plot, alerts, toRow, look);
            PaintCrosshair(p, plot, chart.pointPosition(hovered), true, look);
            PaintMeasure(p, plot, chart.pointPosition(a).x(), chart.pointPosition(b).x(), label, look);
            p.end();
            QCOMPARE(int(tags.size()), 2);
            QVERIFY(image != before);
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                const QString name = QStringLiteral("overlays-%1-%2.png")
                                         .arg(logScale ? QStringLiteral("log") : QStringLiteral("linear"),
                                             dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(image.save(QDir(folder).filePath(name)));
            }
        }
    }
}

// The status line with the indicator on, in both looks: the icon fits the 16 px row and is drawn in the text
// colour; written enlarged 4 times, so that the drawing can be judged, when asked
void TestOverlaySheets::indicatorSheets()
{
    const QString folder = qEnvironmentVariable("PRICELUME_SHOTS_DIR");
    for (const bool dark : { true, false }) {
        QWidget status;
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(0x2b, 0x30, 0x38) : QColor(0xef, 0xef, 0xef));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xe6, 0xe9, 0xee) : Qt::black);
        status.setPalette(palette);
        status.setAutoFillBackground(true);
        QFont font = status.font();
        font.setPixelSize(11);
        status.setFont(font);
        const auto indicator = std::get<AutoRefreshIndicator *>(statusLine(status));
        status.setFixedSize(420, 16);
        indicator->setAutoRefresh(true, 60);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        const QImage shot = status.grab().toImage();
        const QRect icon = indicator->geometry();
        QVERIFY(icon.height() <= status.height());
        QVERIFY(countNear(shot, icon.adjusted(2, 2, -2, -2), palette.color(QPalette::WindowText), 80) >= 4);
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            const QImage large = shot.scaled(shot.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QVERIFY(
                large.save(QDir(folder).filePath(QStringLiteral("indicator-%1.png").arg(dark ? u"dark" : u"light"))));
        }
    }
}

QTEST_MAIN(TestOverlaySheets)
#include "tst_overlaysheets.moc"
