// The chart-reading overlays drawn on plain images: where the crosshair's ring lands, that time and alert labels
// stay whole inside the plot and apart, that the measuring box flips beside its band, and the looks' contrast.
#include "overlayfixture.h"

class TestChartOverlay : public QObject
{
    Q_OBJECT

private slots:
    void crosshairRingIsAroundThePoint_data();
    void crosshairRingIsAroundThePoint();
    void timeLabelsStayInsideAndApart_data();
    void timeLabelsStayInsideAndApart();
    void timeAxisCaptionLeftOfThePlot();
    void logLabelsSitInTheBand();
    void alertTagsStayInsideThePlot_data();
    void alertTagsStayInsideThePlot();
    void measureBoxFlipsNearTheRightEdge_data();
    void measureBoxFlipsNearTheRightEdge();
    void measureBoxNeverCut();
    void looksStandOutFromTheirBackgrounds_data();
    void looksStandOutFromTheirBackgrounds();
};

// ------------------------------------------------------------------------------------------- crosshair

void TestChartOverlay::crosshairRingIsAroundThePoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("ring");
    QTest::newRow("middle") << QPoint(200, 100) << true;
    QTest::newRow("near the top left") << QPoint(kPlot.left() + 5, kPlot.top() + 5) << true;
    QTest::newRow("near the bottom right") << QPoint(kPlot.right() - 5, kPlot.bottom() - 5) << true;
    QTest::newRow("guide only (market-cap chart)") << QPoint(300, 50) << false;
}

void TestChartOverlay::crosshairRingIsAroundThePoint()
{
    QFETCH(QPoint, point);
    QFETCH(bool, ring);
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    QImage image = blank();
    {
        QPainter p(&image);
        PaintCrosshair(p, kPlot, point, ring, look);
    }
    // The ring passes 6 px from the point's pixel centre on all four sides; the point itself stays clear
    const QPoint sides[] = { { 6, 0 }, { -6, 0 }, { 0, 6 }, { 0, -6 } };
    for (const QPoint &side : sides) {
        const QRect spot(point + side - QPoint(1, 1), QSize(3, 3));
        QCOMPARE(countNear(image, spot, look.ring, 90) > 0, ring);
    }
    QVERIFY(!near(image.pixel(point + QPoint(1, 1)), look.ring, 90));
    // The guide runs down the point's column from the plot's top edge to its bottom edge, dashed, and no further
    // (a ring round a point at the plot's edge may reach a little beyond it: it is a mark, not a figure)
    int topmost = image.height(), lowest = -1, dashes = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(point.x(), y) == look.guide.rgb()) {
            topmost = std::min(topmost, y);
            lowest = std::max(lowest, y);
            ++dashes;
        }
    }
    QVERIFY(topmost >= kPlot.top() && topmost <= kPlot.top() + 7);
    QVERIFY(lowest <= kPlot.bottom() && lowest >= kPlot.bottom() - 7);
    QVERIFY(dashes > kPlot.height() / 3 && dashes < kPlot.height());
    QCOMPARE(image.pixel(point.x() - 8, kPlot.top()), kBackground.rgb());

    // A point outside the plot (zoomed away) draws nothing
    QImage untouched = blank();
    {
        QPainter p(&untouched);
        PaintCrosshair(p, kPlot, QPointF(kPlot.right() + 3, 100), ring, look);
    }
    QCOMPARE(untouched, blank());
}

// ------------------------------------------------------------------------------------------- time axis

void TestChartOverlay::timeLabelsStayInsideAndApart_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<int>("plotWidth");
    QTest::newRow("one day") << 1.0 << 400;
    QTest::newRow("three days, narrow") << 3.0 << 300;
    QTest::newRow("a month") << 30.0 << 400;
    QTest::newRow("a year") << 365.0 << 400;
    QTest::newRow("ten years") << 3652.0 << 400;
}

void TestChartOverlay::timeLabelsStayInsideAndApart()
{
    QFETCH(double, days);
    QFETCH(int, plotWidth);
    const QRect plot(kPlot.left(), kPlot.top(), plotWidth, kPlot.height());
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    const QFontMetricsF fm(look.font);
    // de_DE: labels such as "14.11.2023" and "22:00" hold no blank, so one label is one run of ink
    const double to = 1700000000000.0 + 1234567, from = to - days * 86400000.0;
    const TimeAxis axis = LayOutTimeAxis(
        from, to, plot.width() - 1, [&](const QString &text) { return fm.horizontalAdvance(text); },
        LocaleFormats::deDE());
    int labelled = 0;
    double widest = 0;
    for (const AxisTick &tick : axis.ticks) {
        labelled += !tick.text.isEmpty();
        widest = std::max(widest, fm.horizontalAdvance(tick.text));
    }
    QVERIFY2(labelled >= 2, "too few labels to tell anything");

    QImage image = blank();
    {
        QPainter p(&image);
        PaintTimeAxis(p, plot, axis.ticks, look);
    }
    const int bandTop = plot.bottom() + 1, bandBottom = plot.bottom() + TimeAxisBandHeight(look.font);
    QVERIFY(bandBottom < image.height());
    // Labels: below the tick marks, whole (each label its own run of ink, none wider than the widest label),
    // and inside the plot's ends
    const auto runs = inkRuns(image, bandTop + 3, bandBottom, 4);
    QCOMPARE(int(runs.size()), labelled);
    for (const auto &[first, last] : runs) {
        QVERIFY2(
            first >= plot.left() && last <= plot.right(), qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
        QVERIFY(last - first + 1 <= std::ceil(widest) + 1);
    }
    // Nothing in the rows under the band
    QCOMPARE(countNear(image, QRect(0, bandBottom + 1, image.width(), image.height() - bandBottom - 1), kBackground, 0),
        image.width() * (image.height() - bandBottom - 1));

    // Ticks crowded by another caller: labels that would touch are left out, the rest stay whole and inside
    std::vector<AxisTick> crowded;
    for (int x = 0; x < plot.width(); x += 9)
        crowded.push_back({ 0, double(x), QStringLiteral("12.10.2023") });
    QImage packed = blank();
    {
        QPainter p(&packed);
        PaintTimeAxis(p, plot, crowded, look);
    }
    const auto packedRuns = inkRuns(packed, bandTop + 3, bandBottom, 4);
    QVERIFY(packedRuns.size() >= 2);
    QVERIFY(packedRuns.size() < crowded.size() / 3);
    const double one = fm.horizontalAdvance(QStringLiteral("12.10.2023"));
    for (const auto &[first, last] : packedRuns) {
        QVERIFY(first >= plot.left() && last <= plot.right());
        QVERIFY(last - first + 1 <= std::ceil(one) + 1);
    }
}

// ------------------------------------------------------------------------------------------ value axis

void TestChartOverlay::timeAxisCaptionLeftOfThePlot()
{
    // The zone of the axis's times on the labels' line, in the room left of the plot, whole.
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    const int bandTop = kPlot.bottom() + 1, bandBottom = kPlot.bottom() + TimeAxisBandHeight(look.font);
    QImage image = blank();
    {
        QPainter p(&image);
        PaintTimeAxisCaption(p, kPlot, QStringLiteral("UTC"), look);
    }
    const auto runs = inkRuns(image, bandTop + 3, bandBottom, 4);
    QCOMPARE(int(runs.size()), 1);
    QVERIFY(runs[0].first > 0 && runs[0].second < kPlot.left());
    QCOMPARE(countNear(image, QRect(0, 0, image.width(), bandTop + 2), kBackground, 0), image.width() * (bandTop + 2));

    // No room for it: left out rather than cut.
    const QRect narrow(10, kPlot.top(), kPlot.width(), kPlot.height());
    QImage none = blank();
    {
        QPainter p(&none);
        PaintTimeAxisCaption(p, narrow, QStringLiteral("UTC"), look);
    }
    QCOMPARE(countNear(none, none.rect(), kBackground, 0), none.width() * none.height());
}

void TestChartOverlay::logLabelsSitInTheBand()
{
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    const LogAxis axis(0.9, 1500, kPlot.bottom(), kPlot.top());
    const std::vector<AxisTick> ticks = LogAxisTicks(axis, 2 * QFontMetrics(look.font).height());
    QVERIFY(ticks.size() >= 3);
    const QRect band(3, 0, kPlot.left() - 3 - 3, 0);
    QImage image = blank();
    {
        QPainter p(&image);
        PaintValueAxis(p, kPlot, QPoint(), ticks, band, look.font, look);
    }
    for (const AxisTick &tick : ticks) {
        const int y = int(std::lround(tick.pixel));
        if (y < kPlot.top() || y > kPlot.bottom())
            continue;
        // The grid line at the tick's row across the plot, faint; its mark left of the plot
        const QColor grid = QColor::fromRgbF(0.16f + 0.84f * kBackground.redF(), 0.16f + 0.84f * kBackground.greenF(),
            0.16f + 0.84f * kBackground.blueF());
        QVERIFY(near(image.pixel(kPlot.center().x(), y), grid, 12));
        QVERIFY(!near(image.pixel(kPlot.left() - 2, y), kBackground, 6));
        // The label on the tick's row, right-aligned in the band, and nothing left of the band
        const QImage bandColumns = image.copy(0, 0, band.right() + 1, image.height());
        const auto runs = inkRuns(bandColumns, y - 2, y + 2, 3);
        QVERIFY(!runs.empty());
        QVERIFY(runs.front().first >= band.left());
        QVERIFY(runs.back().second >= band.right() - 3);
    }
}

// --------------------------------------------------------------------------------------------- alerts

void TestChartOverlay::alertTagsStayInsideThePlot_data()
{
    QTest::addColumn<std::vector<double>>("prices");
    QTest::addColumn<int>("tagsShown");
    // The value axis maps 0..100 onto the plot's bottom..top rows
    QTest::newRow("middle") << std::vector<double> { 50 } << 1;
    QTest::newRow("at the top edge") << std::vector<double> { 100 } << 1;
    QTest::newRow("at the bottom edge") << std::vector<double> { 0 } << 1;
    QTest::newRow("outside the range") << std::vector<double> { -5, 130 } << 0;
    QTest::newRow("close together are stacked") << std::vector<double> { 50, 50.5, 51, 99.5 } << 4;
    QTest::newRow("more than fit") << [] {
        std::vector<double> many;
        for (int i = 0; i <= 100; ++i)
            many.push_back(i);
        return many;
    }() << -1;
}

void TestChartOverlay::alertTagsStayInsideThePlot()
{
    QFETCH(std::vector<double>, prices);
    QFETCH(int, tagsShown);
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    std::vector<AlertLine> alerts;
    for (double price : prices)
        alerts.push_back({ price, QString::number(price, 'f', 2) + QStringLiteral(" alert") });
    const ValueToRow toRow = [](double v) { return kPlot.bottom() - v / 100.0 * (kPlot.height() - 1); };
    QImage image = blank();
    std::vector<QRectF> tags;
    {
        QPainter p(&image);
        tags = PaintAlerts(p, kPlot, alerts, toRow, look);
    }
    if (tagsShown >= 0)
        QCOMPARE(int(tags.size()), tagsShown);
    else
        QVERIFY(!tags.empty() && tags.size() < prices.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        QVERIFY(QRectF(kPlot).contains(tags[i]));
        if (i > 0)
            QVERIFY(tags[i].top() > tags[i - 1].bottom());
        // The tag is painted where it is said to be
        QVERIFY(countNear(image, tags[i].toAlignedRect().adjusted(2, 2, -2, -2), look.alert, 30) > 10);
    }
    // No alert ink outside the plot; each alert in range has its dashed line at its exact row
    const QRect outside[] = { QRect(0, 0, image.width(), kPlot.top()), QRect(0, kPlot.bottom() + 1, image.width(), 40),
        QRect(kPlot.right() + 1, 0, 40, image.height()) };
    for (const QRect &area : outside)
        QCOMPARE(countNear(image, area, look.alert, 60), 0);
    for (double price : prices) {
        if (price < 0 || price > 100)
            continue;
        const int row = int(std::lround(toRow(price)));
        QVERIFY(countNear(image, QRect(kPlot.left() + 1, row, 40, 1), look.alert, 0) >= 20);
    }
}

// -------------------------------------------------------------------------------------------- measure

void TestChartOverlay::measureBoxFlipsNearTheRightEdge_data()
{
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("x1");
    QTest::addColumn<QString>("side");
    QTest::newRow("room on the right") << 60 << 90 << "right";
    QTest::newRow("dragged backwards, room on the right") << 90 << 60 << "right";
    QTest::newRow("near the right edge") << 380 << 420 << "left";
    QTest::newRow("band past the right end") << 400 << 600 << "left";
    QTest::newRow("wide band: against the end that hides less") << 120 << 430 << "inside-left";
}

void TestChartOverlay::measureBoxFlipsNearTheRightEdge()
{
    QFETCH(int, x0);
    QFETCH(int, x1);
    QFETCH(QString, side);
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    MeasureLabel label { QStringLiteral("14.11.2023"), QStringLiteral("21.11.2023"), QStringLiteral("+1.234,56"),
        QStringLiteral("+3,21%"), QStringLiteral("38.000,00"), QStringLiteral("36.500,00"), 1 };
    QImage image = blank();
    std::optional<QRectF> box;
    {
        QPainter p(&image);
        box = PaintMeasure(p, kPlot, x0, x1, label, look);
    }
    QVERIFY(box);
    QVERIFY(QRectF(kPlot).contains(*box));
    const int left = std::min(x0, x1), right = std::min(std::max(x0, x1), kPlot.right());
    // Beside the band: 8 px clear of its edge column
    if (side == u"right")
        QCOMPARE(box->left(), right + 1 + 8.0);
    else if (side == u"left")
        QCOMPARE(box->right(), left - 8.0);
    else
        QCOMPARE(box->left(), kPlot.left() + 4.0);
    // The box's fill is painted there, and the band (translucent blue) under the plot's bottom rows
    QVERIFY(countNear(image, box->toAlignedRect().adjusted(3, 3, -3, -3), look.boxFill, 12) > 100);
    const QColor bandOverBackground
        = QColor::fromRgbF(float(kBackground.redF() + (look.band.redF() - kBackground.redF()) * look.band.alphaF()),
            float(kBackground.greenF() + (look.band.greenF() - kBackground.greenF()) * look.band.alphaF()),
            float(kBackground.blueF() + (look.band.blueF() - kBackground.blueF()) * look.band.alphaF()));
    QVERIFY(near(image.pixel((left + right) / 2, kPlot.bottom() - 2), bandOverBackground, 6));
    // The rise colour shows the change
    QVERIFY(countNear(image, box->toAlignedRect(), look.rise, 60) > 5);
}

void TestChartOverlay::measureBoxNeverCut()
{
    const ChartOverlayLook look = DarkOverlayLook(labelFont());
    MeasureLabel label { QStringLiteral("11/14/2023 10:13:20 PM"), QStringLiteral("11/21/2023 10:13:20 PM"),
        QStringLiteral("-1,234.56"), QStringLiteral("-3.21%"), QStringLiteral("38,000.00"), QStringLiteral("36,500.00"),
        -1 };
    // A plot just big enough in a smaller font: the box shrinks to fit; a tiny one gets the band alone
    for (const QSize size : { QSize(150, 80), QSize(60, 30) }) {
        const QRect plot(QPoint(20, 20), size);
        QImage image = blank();
        std::optional<QRectF> box;
        {
            QPainter p(&image);
            box = PaintMeasure(p, plot, 30, 40, label, look);
        }
        if (size.width() > 100) {
            QVERIFY(box);
            QVERIFY(QRectF(plot).contains(*box));
            QVERIFY(countNear(image, box->toAlignedRect(), look.fall, 60) > 3);
        } else {
            QVERIFY(!box);
            QVERIFY(!near(image.pixel(30, 40), kBackground, 3)); // the band's edge
        }
        // Nothing outside the plot
        QImage outside = image.copy();
        QPainter clear(&outside);
        clear.fillRect(plot, kBackground);
        clear.end();
        QCOMPARE(outside, blank());
    }
}

// ----------------------------------------------------------------------------------------------- looks

void TestChartOverlay::looksStandOutFromTheirBackgrounds_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("background");
    QTest::newRow("dark, lightest grey") << true << QColor(50, 50, 50);
    QTest::newRow("dark, black") << true << QColor(Qt::black);
    QTest::newRow("light, white") << false << QColor(Qt::white);
    QTest::newRow("light, window grey") << false << QColor(0xef, 0xef, 0xef);
}

void TestChartOverlay::looksStandOutFromTheirBackgrounds()
{
    QFETCH(bool, dark);
    QFETCH(QColor, background);
    const ChartOverlayLook look = dark ? DarkOverlayLook(labelFont()) : LightOverlayLook(labelFont());
    for (const QColor &mark : { look.text, look.ring, look.guide, look.bandEdge, look.alert })
        QVERIFY2(ContrastRatio(mark, background) >= 3.0, qPrintable(mark.name()));
    // The box's figures on its fill (nearly opaque), the tag's price on the alert colour
    const QColor fill = look.boxFill.toRgb();
    const QColor solidFill
        = QColor::fromRgbF(float(background.redF() + (fill.redF() - background.redF()) * fill.alphaF()),
            float(background.greenF() + (fill.greenF() - background.greenF()) * fill.alphaF()),
            float(background.blueF() + (fill.blueF() - background.blueF()) * fill.alphaF()));
    for (const QColor &figure : { look.boxText, look.boxCaption, look.rise, look.fall })
        QVERIFY2(ContrastRatio(figure, solidFill) >= 4.5, qPrintable(figure.name()));
    QVERIFY(ContrastRatio(look.alertText, look.alert) >= 4.5);
}

QTEST_MAIN(TestChartOverlay)
#include "tst_chartoverlay.moc"
