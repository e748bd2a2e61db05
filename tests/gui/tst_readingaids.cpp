// The main window's options for reading the chart, driven through their menu items as a user does: crosshair,
// time axis, log scale, full precision, range presets, measuring, price alerts and the auto-refresh indicator.
#include "appfixture.h"
#include "chart/chartsummary.h"
#include "chart/formatprice.h"
#include "chart/fullprecision.h"
#include "chart/hovertext.h"
#include "chart/pricealerts.h"
#include "chart/view/autorefreshindicator.h"
#include "chart/view/chartview.h"
#include "widgets/infobar.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>

namespace {

const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");

// A week of hourly prices that climb through two decades, so that the log scale and the time axis show.
QByteArray WeekReply(double first = 100, double last = 40000)
{
    QByteArray prices, caps;
    constexpr int n = 169;
    for (int i = 0; i < n; ++i) {
        const double t = 1700006400000.0 + i * 3600000.0;
        const double v = first * std::pow(last / first, double(i) / (n - 1)) * (1 + 0.02 * std::sin(i * 0.7));
        const QByteArray sep = i ? "," : "";
        prices += sep + "[" + QByteArray::number(t, 'f', 0) + "," + QByteArray::number(v, 'f', 8) + "]";
        caps += sep + "[" + QByteArray::number(t, 'f', 0) + "," + QByteArray::number(v * 19.6e6, 'f', 0) + "]";
    }
    return "{\"prices\":[" + prices + "],\"market_caps\":[" + caps + "],\"total_volumes\":[]}";
}

QImage Picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestReadingAids : public QObject
{
    Q_OBJECT

private:
    AppFixture f;

    // A shown window with the week charted.
    std::unique_ptr<TAppForm> chartedForm(const QByteArray &reply = WeekReply())
    {
        return f.chartedForm(ChartPath, reply);
    }

    static void hover(TAppForm &form, int index)
    {
        const QPointF at = ui(form).Chart1->pointPosition(index);
        QTest::mouseMove(ui(form).Chart1, at.toPoint());
        form.Chart1MouseMove(at.toPoint());
    }

private slots:
    void init()
    {
        f.setUp();
        // No desktop notification service: a crossed alert falls back to the status line.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void cleanup() { f.tearDown(); }

    // Each option through its menu item: the mark, the setting, the picture; off again, the picture as before.
    void optionTurnsOnAndOff_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("onByDefault");
        QTest::newRow("time axis") << QStringLiteral("TimeAxis") << false;
        QTest::newRow("log scale") << QStringLiteral("LogarithmicScale") << false;
        QTest::newRow("crosshair") << QStringLiteral("Crosshair") << true;
    }
    void optionTurnsOnAndOff()
    {
        QFETCH(QString, key);
        QFETCH(bool, onByDefault);
        auto form = chartedForm();
        QVERIFY(form);
        QAction *item = key == QLatin1String("TimeAxis") ? ui(form).TimeAxis1
            : key == QLatin1String("LogarithmicScale")   ? ui(form).LogarithmicScale1
                                                         : ui(form).Crosshair1;
        QCOMPARE(item->isChecked(), onByDefault);
        // The crosshair shows while a point is hovered: hover the same point for every picture.
        hover(*form, 100);
        const QImage before = Picture(ui(form).Chart1);

        item->trigger();
        QCOMPARE(item->isChecked(), !onByDefault);
        QCOMPARE(f.storedValue(key), onByDefault ? QStringLiteral("OFF") : QStringLiteral("ON"));
        hover(*form, 100);
        const QImage changed = Picture(ui(form).Chart1);
        QVERIFY(changed != before);

        item->trigger();
        QCOMPARE(item->isChecked(), onByDefault);
        QCOMPARE(f.storedValue(key), onByDefault ? QStringLiteral("ON") : QStringLiteral("OFF"));
        hover(*form, 100);
        QCOMPARE(Picture(ui(form).Chart1), before);
    }

    void crosshairMarksTheHoveredPointOnBothCharts()
    {
        auto form = chartedForm();
        QVERIFY(form);
        hover(*form, 50);
        QVERIFY(ui(form).Chart1->hasCrosshair());
        QVERIFY(ui(form).Chart2->hasCrosshair());
        // The guide runs down the point's column in the market-cap chart too.
        const QImage cap = Picture(ui(form).Chart2);
        ui(form).Chart1->setCrosshair(std::nullopt, false);
        ui(form).Chart2->setCrosshair(std::nullopt, false);
        QVERIFY(Picture(ui(form).Chart2) != cap);
        // Off the points, no crosshair.
        form->Chart1MouseMove(QPoint(2, 2));
        QVERIFY(!ui(form).Chart1->hasCrosshair());
        QVERIFY(!ui(form).Chart2->hasCrosshair());
    }

    void timeAxisReservesItsBandAndSharesTheRange()
    {
        auto form = chartedForm();
        QVERIFY(form);
        const QRect plot = ui(form).Chart1->plotRect();
        ui(form).TimeAxis1->trigger();
        QTRY_VERIFY(ui(form).Chart1->plotRect().bottom() < plot.bottom());
        const std::vector<AxisTick> &ticks = ui(form).Chart1->timeTicks();
        QVERIFY(ticks.size() >= 3);
        // A week reads in dates: one tick per day or two, each on a midnight UTC.
        for (const AxisTick &tick : ticks)
            QCOMPARE(qint64(tick.value) % 86400000, qint64(0));
        // The market-cap chart's first point moves to the price chart's time, padding and all.
        QTRY_COMPARE(ui(form).Chart2->pointPosition(0).x(), ui(form).Chart1->pointPosition(0).x());
    }

    void logScaleLabelsDecadesAndZoomsExactly()
    {
        auto form = chartedForm();
        QVERIFY(form);
        ui(form).LogarithmicScale1->trigger();
        QVERIFY(ui(form).Chart1->hasValueScale());
        // The prices' middle (geometric) sits near the plot's middle row in log scale.
        const QRect plot = ui(form).Chart1->plotRect();
        const double middle = ui(form).Chart1->valueAtRow((plot.top() + plot.bottom()) / 2.0);
        QVERIFY2(middle > 1000 && middle < 4000, qPrintable(QString::number(middle)));
        // The hit test finds the points as drawn.
        for (int i : { 0, 60, 168 })
            QCOMPARE(ui(form).Chart1->hitTest(ui(form).Chart1->pointPosition(i).toPoint()), i);
        // A zoom rectangle's rows give the values under them.
        const double top = ui(form).Chart1->valueAtRow(plot.top() + 40),
                     bottom = ui(form).Chart1->valueAtRow(plot.top() + 120);
        QTest::mousePress(ui(form).Chart1, Qt::LeftButton, {}, QPoint(plot.left() + 20, plot.top() + 40));
        QTest::mouseMove(ui(form).Chart1, QPoint(plot.left() + 200, plot.top() + 120));
        QTest::mouseRelease(ui(form).Chart1, Qt::LeftButton, {}, QPoint(plot.left() + 200, plot.top() + 120));
        QVERIFY(ui(form).Chart1->isZoomed());
        QCOMPARE(ui(form).Chart1->valueAtRow(ui(form).Chart1->plotRect().top()), top);
        QCOMPARE(ui(form).Chart1->valueAtRow(ui(form).Chart1->plotRect().bottom()), bottom);
    }

    void fullPrecisionPricesInTitleAndReadOut()
    {
        auto form = chartedForm(ChartReplyJson({ { 1700000000000, 0.05134561 }, { 1700003600000, 0.0523456789 } }));
        QVERIFY(form);
        auto csv = [&] {
            const QString path = f.folder + QStringLiteral("prices.csv");
            Dialogs::setNextSaveFileName(path);
            ui(form).SaveasCSV1->trigger();
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unwritten>");
        };
        const QByteArray rounded = csv();
        QCOMPARE(ui(form).Chart1->title(), QStringLiteral("Bitcoin (btc): 0.052 USD"));
        hover(*form, 1);
        QVERIFY2(!ui(form).Chart1->toolTipText().contains(QStringLiteral("0.0523")),
            qPrintable(ui(form).Chart1->toolTipText()));

        ui(form).FullPrecisionPrices1->trigger();
        QCOMPARE(f.storedValue(QStringLiteral("FullPrecisionPrices")), QStringLiteral("ON"));
        QCOMPARE(ui(form).Chart1->title(), QStringLiteral("Bitcoin (btc): 0.0523457 USD"));
        // The series keeps the prices as read: the points are apart, the read-out tells them apart.
        QCOMPARE(ui(form).Chart1->yValue(0), 0.05134561);
        hover(*form, 1);
        QVERIFY2(ui(form).Chart1->toolTipText().endsWith(QStringLiteral("\r0.0523457 USD")),
            qPrintable(ui(form).Chart1->toolTipText()));
        QCOMPARE(csv(), rounded);

        ui(form).FullPrecisionPrices1->trigger();
        QCOMPARE(ui(form).Chart1->title(), QStringLiteral("Bitcoin (btc): 0.052 USD"));
        QCOMPARE(ui(form).Chart1->yValue(0), RoundedPrice(0.05134561));
    }

    void optionsComeBackAtStartUp()
    {
        f.writeSettings("Crosshair=OFF\r\nTimeAxis=ON\r\nLogarithmicScale=ON\r\nFullPrecisionPrices=ON\r\n"
                        "[Alerts]\r\nbitcoin/usd=2000;30000\r\n");
        auto form = chartedForm();
        QVERIFY(form);
        QVERIFY(!ui(form).Crosshair1->isChecked());
        QVERIFY(ui(form).TimeAxis1->isChecked());
        QVERIFY(ui(form).LogarithmicScale1->isChecked());
        QVERIFY(ui(form).FullPrecisionPrices1->isChecked());
        QVERIFY(ui(form).Chart1->timeAxisVisible());
        QVERIFY(ui(form).Chart1->hasValueScale());
        hover(*form, 10);
        QVERIFY(!ui(form).Chart1->hasCrosshair());
        QCOMPARE(ui(form).Chart1->alertLines().size(), size_t(2));
        QCOMPARE(ui(form).Chart1->alertLines()[1].text, QStringLiteral("30,000.00"));
    }

    void rangePresetSetsTheDaysAndRefreshes()
    {
        auto form = chartedForm();
        QVERIFY(form);
        QAction *month = nullptr;
        for (QAction *action : ui(form).Range1->actions())
            if (action->text() == QLatin1String("30 days"))
                month = action;
        QVERIFY(month);
        const int asked = f.server->requestCount(ChartPath);
        month->trigger();
        QCOMPARE(ui(form).SpinEdit1->value(), 30);
        QCOMPARE(f.storedValue(QStringLiteral("Days")), QStringLiteral("30"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server->requestCount(ChartPath), asked + 1, 5000);
        QCOMPARE(f.server->requests().last().query, QStringLiteral("vs_currency=usd&days=30"));
    }

    // CoinGecko's public API refuses more than 365 days with a 401: the status line says so as always, and its
    // tooltip tells why in plain words; any other 401 gets no such words.
    void refusedRangeExplainedInTheTooltip_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("explained");
        QTest::newRow("400 days") << 400 << true;
        QTest::newRow("30 days") << 30 << false;
    }
    void refusedRangeExplainedInTheTooltip()
    {
        QFETCH(int, days);
        QFETCH(bool, explained);
        auto form = chartedForm();
        QVERIFY(form);
        f.server->setReply(ChartPath,
            { 401, QByteArray(R"({"error":{"status":{"error_code":10012,"error_message":"time range"}}})") });
        ui(form).SpinEdit1->setValue(days);
        form->SpinEdit1KeyDown();
        QTRY_COMPARE_WITH_TIMEOUT(
            ui(form).Label5->text(), QStringLiteral("Connection Error! HTTP/1.1 401 Unauthorized"), 5000);
        QCOMPARE(ui(form).Label5->toolTip().contains(QLatin1String("at most 365 days")), explained);
        // The tooltip's stale-data lines stay beside it.
        QVERIFY(ui(form).Label5->toolTip().contains(QLatin1String("The refresh at")));

        f.server->setReply(ChartPath, { 200, WeekReply() });
        ui(form).SpinEdit1->setValue(7);
        form->SpinEdit1KeyDown();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).Label5->text().startsWith(QLatin1String("Last updated: ")), 5000);
        QVERIFY(!ui(form).Label5->toolTip().contains(QLatin1String("365 days")));
    }

    // More days than the free API gives are explained on screen as they are typed, before any request;
    // the request still goes out as asked, and its 401 leaves the explanation beside the status line.
    void moreDaysThanTheFreeApiAreExplainedAtEntry()
    {
        auto form = chartedForm();
        QVERIFY(form);
        InfoBar *bar = form->findChild<InfoBar *>(QStringLiteral("InfoBar"));
        QVERIFY(bar);
        QVERIFY(bar->isHidden());
        const int asked = f.server->requestCount(ChartPath);
        f.server->setReply(ChartPath,
            { 401, QByteArray(R"({"error":{"status":{"error_code":10012,"error_message":"time range"}}})") });
        ui(form).SpinEdit1->selectAll();
        QTest::keyClicks(ui(form).SpinEdit1, QStringLiteral("400"));
        QCOMPARE(bar->text(), QStringLiteral("The free API gives at most 365 days"));
        QVERIFY(bar->isVisible());
        QCOMPARE(f.server->requestCount(ChartPath), asked);

        QTest::keyClick(ui(form).SpinEdit1, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(
            ui(form).Label5->text(), QStringLiteral("Connection Error! HTTP/1.1 401 Unauthorized"), 5000);
        QCOMPARE(f.server->requests().last().query, QStringLiteral("vs_currency=usd&days=400"));
        QVERIFY2(bar->text().startsWith(
                     QStringLiteral("The free API gives at most 365 days · Showing the Bitcoin (btc) chart in USD downloaded ")),
            qPrintable(bar->text()));

        // Within the range again: the explanation goes with the next good reply.
        f.server->setReply(ChartPath, { 200, WeekReply() });
        ui(form).SpinEdit1->setValue(7);
        form->SpinEdit1KeyDown();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).Label5->text().startsWith(QLatin1String("Last updated: ")), 5000);
        QVERIFY(bar->isHidden());
    }

    void shiftDragMeasuresAndPlainDragZooms()
    {
        auto form = chartedForm();
        QVERIFY(form);
        const QPoint from = ui(form).Chart1->pointPosition(20).toPoint(),
                     to = ui(form).Chart1->pointPosition(90).toPoint();
        // The drag ends over a point, whose crosshair shows: the picture without the band has it too.
        QTest::mouseMove(ui(form).Chart1, to);
        const QImage plain = Picture(ui(form).Chart1);
        QTest::mousePress(ui(form).Chart1, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(ui(form).Chart1, to);
        QTest::mouseRelease(ui(form).Chart1, Qt::LeftButton, Qt::ShiftModifier, to);
        QVERIFY(ui(form).Chart1->measured());
        QCOMPARE(ui(form).Chart1->measured()->first, 20);
        QCOMPARE(ui(form).Chart1->measured()->second, 90);
        QVERIFY(!ui(form).Chart1->isZoomed());
        QVERIFY(Picture(ui(form).Chart1) != plain);

        QTest::keyClick(ui(form).Chart1, Qt::Key_Escape);
        QVERIFY(!ui(form).Chart1->measured());
        QCOMPARE(Picture(ui(form).Chart1), plain);

        // A click removes it too; a plain drag zooms.
        QTest::mousePress(ui(form).Chart1, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(ui(form).Chart1, to);
        QTest::mouseRelease(ui(form).Chart1, Qt::LeftButton, Qt::ShiftModifier, to);
        QVERIFY(ui(form).Chart1->measured());
        QTest::mouseClick(ui(form).Chart1, Qt::LeftButton, {}, from);
        QVERIFY(!ui(form).Chart1->measured());
        const QPoint below = to + QPoint(0, 40);
        QTest::mousePress(ui(form).Chart1, Qt::LeftButton, {}, from - QPoint(0, 40));
        QTest::mouseMove(ui(form).Chart1, below);
        QTest::mouseRelease(ui(form).Chart1, Qt::LeftButton, {}, below);
        QVERIFY(ui(form).Chart1->isZoomed());
        QVERIFY(!ui(form).Chart1->measured());
    }

    void keysDriveTheReadOut()
    {
        // Tab from Refresh reaches the price chart; the keys move the read-out, its tooltip and crosshair follow,
        // and a screen reader is told the point.
        auto form = chartedForm();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ChartView *chart = ui(form).Chart1;
        ui(form).ButtonRefresh->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui(form).ButtonRefresh, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), chart);

        const auto readOut = [&](int i) {
            return HoverText(chart->xValue(i), chart->yValue(i), QStringLiteral("USD"), LocaleFormats::enUS());
        };
        QTest::keyClick(chart, Qt::Key_End);
        const int last = chart->count() - 1;
        QCOMPARE(chart->keyPoint(), last);
        QVERIFY(chart->toolTipEnabled());
        QCOMPARE(chart->toolTipText(), readOut(last));
        QVERIFY(chart->hasCrosshair() && ui(form).Chart2->hasCrosshair());
        QTRY_VERIFY(QToolTip::isVisible());
        // The shown tooltip adds the line that names the zone of its time.
        QCOMPARE(QToolTip::text(), readOut(last).replace(u'\r', u'\n') + QStringLiteral("\nTime in UTC"));

        QTest::keyClick(chart, Qt::Key_Left);
        QCOMPARE(chart->toolTipText(), readOut(last - 1));
        QTRY_COMPARE(QToolTip::text(), readOut(last - 1).replace(u'\r', u'\n') + QStringLiteral("\nTime in UTC"));
        QVERIFY(chart->accessibleDescription().endsWith(ReadOutDescription(readOut(last - 1))));

        // + zooms around the point, Esc undoes it; the menu key opens the pop-up menu, its alert at the point's price.
        QTest::keyClick(chart, Qt::Key_Plus);
        QVERIFY(chart->isZoomed());
        QTest::keyClick(chart, Qt::Key_Escape);
        QVERIFY(!chart->isZoomed());
        QTest::keyClick(chart, Qt::Key_Menu);
        QTRY_VERIFY(ui(form).PopupMenu1->isVisible());
        ui(form).PopupMenu1->hide();
        QAction *add = nullptr;
        for (QAction *action : ui(form).PopupMenu1->actions())
            add = action->objectName() == QLatin1String("AddAlert") ? action : add;
        QVERIFY(add && add->isEnabled());
        const int row = int(chart->pointPosition(last - 1).y());
        QCOMPARE(add->text(),
            QStringLiteral("Add Alert at ")
                + FullPrecisionPrice(
                    AlertPriceAt(chart->valueAtRow(row), chart->valuePerPixelAt(row)), LocaleFormats::enUS()));

        // Esc ends the read-out: no crosshair, no tooltip, no point in the description.
        QTest::keyClick(chart, Qt::Key_Escape);
        QCOMPARE(chart->keyPoint(), -1);
        QVERIFY(!chart->hasCrosshair());
        QVERIFY(!chart->toolTipEnabled());
        QVERIFY(!chart->accessibleDescription().contains(QLatin1String("Read-out")));
    }

    void alertAddedFromThePopUpMenuAndRemoved()
    {
        auto form = chartedForm();
        QVERIFY(form);
        const QRect plot = ui(form).Chart1->plotRect();
        const QPoint at(plot.center().x(), plot.top() + plot.height() / 3);
        ui(form).Chart1->setFocus();
        const QList<QAction *> items = ui(form).PopupMenu1->actions();
        QAction *add = nullptr, *remove = nullptr;
        for (QAction *action : items) {
            if (action->objectName() == QLatin1String("AddAlert"))
                add = action;
            if (action->objectName() == QLatin1String("RemoveAlerts"))
                remove = action;
        }
        QVERIFY(add && remove);
        QTest::mouseClick(ui(form).Chart1, Qt::RightButton, {}, at);
        QTRY_VERIFY(ui(form).PopupMenu1->isVisible());
        ui(form).PopupMenu1->hide();
        QVERIFY(add->isEnabled());
        QVERIFY(!remove->isEnabled());
        const double expected
            = AlertPriceAt(ui(form).Chart1->valueAtRow(at.y()), ui(form).Chart1->valuePerPixelAt(at.y()));
        QCOMPARE(add->text(), QStringLiteral("Add Alert at ") + FullPrecisionPrice(expected, LocaleFormats::enUS()));

        const QImage before = Picture(ui(form).Chart1);
        add->trigger();
        QCOMPARE(ui(form).Chart1->alertLines().size(), size_t(1));
        QCOMPARE(ui(form).Chart1->alertLines()[0].price, expected);
        QVERIFY(Picture(ui(form).Chart1) != before);
        IniFile ini(f.folder + QStringLiteral("settings.ini"));
        QVERIFY(ini.load());
        QCOMPARE(LoadPriceAlerts(ini, QStringLiteral("bitcoin"), QStringLiteral("usd")).prices(),
            std::vector<double> { expected });

        QTest::mouseClick(ui(form).Chart1, Qt::RightButton, {}, at);
        QTRY_VERIFY(ui(form).PopupMenu1->isVisible());
        ui(form).PopupMenu1->hide();
        QVERIFY(remove->isEnabled());
        remove->trigger();
        QVERIFY(ui(form).Chart1->alertLines().empty());
        QCOMPARE(Picture(ui(form).Chart1), before);
        QVERIFY(ini.load());
        QVERIFY(LoadPriceAlerts(ini, QStringLiteral("bitcoin"), QStringLiteral("usd")).isEmpty());
    }

    // A refresh whose latest price crosses an alert tells once; with no tray and no notification service, on the
    // status line.
    void crossedAlertTellsOnce()
    {
        f.writeSettings("[Alerts]\r\nbitcoin/usd=45000\r\n");
        auto form = chartedForm(ChartReplyJson({ { 1700000000000, 43000 }, { 1700003600000, 44000 } }));
        QVERIFY(form);
        QVERIFY(ui(form).Label5->text().startsWith(QLatin1String("Last updated: ")));

        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 44000 }, { 1700003600000, 45500 } }) });
        form->ButtonRefreshClick();
        QTRY_COMPARE_WITH_TIMEOUT(
            ui(form).Label5->text(), QStringLiteral("Bitcoin (btc) rose to 45,000.00 USD (now 45,500.00 USD)"), 5000);
        QTRY_VERIFY(ui(form).ButtonRefresh->isEnabled());

        // The same side again: nothing new.
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 44000 }, { 1700003600000, 46000 } }) });
        form->ButtonRefreshClick();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).Label5->text().startsWith(QLatin1String("Last updated: ")), 5000);
        QTRY_VERIFY(ui(form).ButtonRefresh->isEnabled());
        QTest::qWait(50);
        QVERIFY(ui(form).Label5->text().startsWith(QLatin1String("Last updated: ")));

        // And back down.
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 46000 }, { 1700003600000, 44999 } }) });
        form->ButtonRefreshClick();
        QTRY_COMPARE_WITH_TIMEOUT(
            ui(form).Label5->text(), QStringLiteral("Bitcoin (btc) fell to 45,000.00 USD (now 44,999.00 USD)"), 5000);
    }

    void autoRefreshIndicatorShowsTheInterval()
    {
        auto form = chartedForm();
        QVERIFY(form);
        auto *indicator = form->findChild<AutoRefreshIndicator *>();
        QVERIFY(indicator);
        QVERIFY(!indicator->isVisible());
        const QString updated = ui(form).Label5->text();
        Dialogs::setNextInputAnswer(QStringLiteral("90"));
        ui(form).AutoRefreshChart1->trigger();
        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->toolTip(), QStringLiteral("Auto-refresh every 1 minute 30 seconds"));
        QCOMPARE(ui(form).Label5->text(), updated);
        QCOMPARE(ui(form).Label4->text(), QStringLiteral("Data provided by CoinGecko"));
        ui(form).AutoRefreshChart1->trigger();
        QVERIFY(!indicator->isVisible());
    }
};

QTEST_MAIN(TestReadingAids)
#include "tst_readingaids.moc"
