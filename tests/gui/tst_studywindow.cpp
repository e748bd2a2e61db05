// The chart types and studies in the main window: each option on and off (its mark, its setting, and the
// picture back as it was), restored at start; the compared coin's download failing and succeeding; the
// chart on the clipboard without taking Ctrl+C from a text box; the SVG file.
#include "appfixture.h"

#include "app/theme.h"
#include "catalogue/coinform.h"
#include "chart/chartstudies.h"
#include "store/chartstore.h"
#include "support/samplereplies.h"
#include "widgets/colourmaths.h"
#include "widgets/infobar.h"

#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QXmlStreamReader>

namespace {

const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");
const QString OtherPath = QStringLiteral("/api/v3/coins/ethereum/market_chart");
constexpr qint64 EndMs = 1700000000000;

QAction *item(const std::unique_ptr<TAppForm> &form, const QString &name)
{
    auto *action = form->findChild<QAction *>(name);
    if (!action)
        qFatal("no menu item %s", qPrintable(name));
    return action;
}

QImage picture(const std::unique_ptr<TAppForm> &form)
{
    return ui(form).PanelCharts->grab().toImage();
}

} // namespace

class TestStudyWindow : public QObject
{
    Q_OBJECT

    AppFixture f;

    std::unique_ptr<TAppForm> charted()
    {
        return f.chartedForm(ChartPath, SampleReplies::marketChart(169, 7, 43012.52, 1, EndMs));
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void coloursReadInBothLooks_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("rising") << ChartStudies::risingColour();
        QTest::newRow("falling") << ChartStudies::fallingColour();
        QTest::newRow("first average") << ChartStudies::averageColour(0);
        QTest::newRow("second average") << ChartStudies::averageColour(1);
        QTest::newRow("compared coin") << ChartStudies::comparedColour();
    }

    void coloursReadInBothLooks()
    {
        QFETCH(QColor, colour);
        // The dark look's gradients from top to bottom, and the light look's plain white plot.
        const ChartGradient price = PriceChartGradient(), cap = MarketCapChartGradient();
        for (const QColor &background : { price.start, price.middle, price.end, cap.start, QColor(Qt::white) })
            QVERIFY2(ContrastRatio(colour, background) >= 3.0, qPrintable(background.name()));
    }

    void optionOnAndOff_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off"); // the same item for a switch
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("onValue");
        QTest::addColumn<QString>("offValue");
        QTest::newRow("candles") << "Candles1"
                                 << "Line1"
                                 << "ChartType"
                                 << "Candles"
                                 << "Line";
        QTest::newRow("volume") << "Volume1"
                                << "LowerMarketCapitalization1"
                                << "LowerChart"
                                << "Volume"
                                << "MarketCapitalization";
        QTest::newRow("moving averages") << "MovingAverages1"
                                         << "MovingAverages1"
                                         << "MovingAverages"
                                         << "ON"
                                         << "OFF";
    }

    void optionOnAndOff()
    {
        QFETCH(QString, on);
        QFETCH(QString, off);
        QFETCH(QString, key);
        QFETCH(QString, onValue);
        QFETCH(QString, offValue);
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        QVERIFY(!item(form, on)->isChecked());
        QCOMPARE(f.storedValue(key), QStringLiteral("<absent>"));
        const QImage before = picture(form);

        item(form, on)->trigger();
        QVERIFY(item(form, on)->isChecked());
        QCOMPARE(f.storedValue(key), onValue);
        QVERIFY(picture(form) != before);
        if (on == QLatin1String("Candles1")) {
            // A week in 4-hour candles: 42 of them, the last one partial.
            QCOMPARE(window.Chart1->candles().size(), size_t(43));
            QVERIFY(window.Chart1->candles().back().partial);
            // The lower chart lines up with the candles' buckets, which reach beyond the points.
            QCOMPARE(window.Chart2->xRange(), window.Chart1->xRange());
        } else if (on == QLatin1String("Volume1")) {
            QCOMPARE(window.Chart2->accessibleName(), QStringLiteral("24 h volume"));
            // A screen reader hears about the volumes, not the market caps the strip showed before.
            QVERIFY2(window.Chart2->accessibleDescription().startsWith(QStringLiteral("24 h volume of Bitcoin (btc)")),
                qPrintable(window.Chart2->accessibleDescription()));
            QCOMPARE(window.Chart2->count(), 169);
            QCOMPARE(window.Chart2->xRange(), window.Chart1->xRange());
        } else {
            QCOMPARE(window.Chart1->studyLines().size(), size_t(2));
            QCOMPARE(window.Chart1->studyLines()[0].name, QStringLiteral("MA 7d"));
        }
        // Restored at the next start.
        auto again = f.makeForm(false);
        QVERIFY(item(again, on)->isChecked());
        again.reset();

        item(form, off)->trigger();
        QVERIFY(!item(form, on)->isChecked());
        QCOMPARE(f.storedValue(key), offValue);
        QCOMPARE(picture(form), before);
        QVERIFY2(window.Chart2->accessibleDescription().startsWith(QStringLiteral("Market capitalization of ")),
            qPrintable(window.Chart2->accessibleDescription()));
    }

    void volumeLinesUpWithCandles()
    {
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        item(form, "Volume1")->trigger();
        // On the line, a bar a point and the read-out gives the point's 24-hour volume.
        QCOMPARE(window.Chart2->count(), 169);
        form->Chart1MouseMove(window.Chart1->pointPosition(40).toPoint());
        QStringList lines = window.Chart1->toolTipText().split(u'\r');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[2].startsWith(QStringLiteral("24 h volume: ")) && lines[2].endsWith(QStringLiteral(" USD")),
            qPrintable(lines[2]));

        item(form, "Candles1")->trigger();
        const std::vector<Candle> &candles = window.Chart1->candles();
        QCOMPARE(candles.size(), size_t(43));
        // One bar a candle, in the middle of its bucket, in its direction: the volume at the candle's close.
        QCOMPARE(window.Chart2->count(), int(candles.size()));
        const Candle &candle = candles.at(10);
        QCOMPARE(window.Chart2->xValue(10), (candle.start + candle.end) / 2);
        QCOMPARE(window.Chart2->xRange(), window.Chart1->xRange());
        form->Chart1MouseMove(window.Chart1->pointPosition(candle.last).toPoint());
        lines = window.Chart1->toolTipText().split(u'\r');
        QVERIFY2(lines.last().startsWith(QStringLiteral("24 h volume: ")), qPrintable(lines.join(u'|')));

        // Back on the line, a bar a point again.
        item(form, "Line1")->trigger();
        QCOMPARE(window.Chart2->count(), 169);
    }

    void candleReadOut()
    {
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        item(form, "Candles1")->trigger();
        const Candle candle = window.Chart1->candles().at(10);
        form->Chart1MouseMove(window.Chart1->pointPosition(candle.last).toPoint());
        const QString text = window.Chart1->toolTipText();
        QVERIFY2(text.contains(QStringLiteral(" – ")) && text.contains(QStringLiteral("\rOpen: "))
                && text.contains(QStringLiteral("\rClose: ")),
            qPrintable(text));
    }

    void compareDownloadFails_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unknown coin ends it")
            << "nosuchcoin" << 404
            << "Stopped comparing with nosuchcoin: CoinGecko does not know this coin (HTTP/1.1 404 Not Found)" << false;
        QTest::newRow("rate limit keeps it")
            << "Ethereum (eth)" << 429 << "Could not compare with Ethereum (eth): HTTP/1.1 429 Too Many Requests"
            << true;
        QTest::newRow("server fault keeps it")
            << "Ethereum (eth)" << 500 << "Could not compare with Ethereum (eth): HTTP/1.1 500 Internal Server Error"
            << true;
    }

    void compareDownloadFails()
    {
        QFETCH(QString, choice);
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(bool, kept);
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        auto *bar = form->findChild<InfoBar *>(QStringLiteral("InfoBar"));
        QVERIFY(bar);
        const QString lastUpdated = window.Label5->text();
        QVERIFY(lastUpdated.startsWith(QStringLiteral("Last updated: ")));
        const std::vector<double> prices = window.Chart1->yValues();
        const QString otherPath = choice == QLatin1String("nosuchcoin")
            ? QStringLiteral("/api/v3/coins/nosuchcoin/market_chart")
            : OtherPath;
        f.server->setReply(otherPath, { status, R"({"error":"coin not found"})" });
        form->CompareWithCoin(choice);
        // The reason shows without hovering, in the bar above the chart; the status line keeps its time.
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->text().endsWith(notice), qPrintable(bar->text()));
        QCOMPARE(window.Label5->text(), lastUpdated);
        QCOMPARE(window.Chart1->yValues(), prices);
        QVERIFY(window.Chart1->studyLines().empty());
        QCOMPARE(f.storedValue("CompareWith"), kept ? QStringLiteral("ethereum") : QStringLiteral("<absent>"));
        QCOMPARE(item(form, "StopComparing1")->isEnabled(), kept);
        QCOMPARE(f.server->requestCount(otherPath), 1);

        // The next refresh: a coin CoinGecko does not know is asked for no more; a passing failure is asked again
        // and, answered, shows the comparison. Either way "Last updated" is back and the bar has nothing to say.
        f.server->setReply(otherPath, { 200, SampleReplies::marketChart(169, 7, 2050.5, 2, EndMs) });
        const int chartRequests = f.server->requestCount(ChartPath);
        form->ButtonRefreshClick();
        QTRY_VERIFY(window.ButtonRefresh->isEnabled() && f.server->requestCount(ChartPath) == chartRequests + 1);
        QTRY_COMPARE(f.server->requestCount(otherPath), kept ? 2 : 1);
        QTRY_COMPARE(window.Chart1->studyLines().size(), size_t(kept ? 1 : 0));
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY2(window.Label5->text().startsWith(QStringLiteral("Last updated: ")), qPrintable(window.Label5->text()));
        // Started again, the window compares only what was kept.
        auto again = f.makeForm(false);
        QCOMPARE(item(again, "StopComparing1")->isEnabled(), kept);
    }

    void compareOffersEachCoinOnce()
    {
        auto form = charted();
        QVERIFY(form);
        QVERIFY(ChartStore(f.folder).putCatalogue(
            QStringLiteral(R"([{"id":"bitcoin","symbol":"btc","name":"Bitcoin"},)"
                           R"({"id":"bitcoin-cash","symbol":"bch","name":"Bitcoin Cash"}])"),
            QDateTime::currentDateTimeUtc()));
        item(form, "CompareWith1")->trigger();
        auto *dialog = form->findChild<QInputDialog *>(QStringLiteral("CompareWith"));
        QVERIFY(dialog);
        auto *box = dialog->findChild<QComboBox *>();
        QVERIFY(box && box->completer());
        QStringList found;
        box->completer()->setCompletionPrefix(QStringLiteral("bitcoin"));
        for (int i = 0; box->completer()->setCurrentRow(i); ++i)
            found << box->completer()->currentCompletion();
        // The favourite by its item text, the other coin of the list by its entry: each once.
        QCOMPARE(found, QStringList({ "Bitcoin (btc)", "Bitcoin Cash (bch) – bitcoin-cash" }));
        dialog->reject();
    }

    void compareShowsBothAndStops()
    {
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        const QImage before = picture(form);
        f.server->setReply(OtherPath, { 200, SampleReplies::marketChart(169, 7, 2050.5, 2, EndMs) });
        form->CompareWithCoin(QStringLiteral("Ethereum (eth)"));
        QCOMPARE(f.storedValue("CompareWith"), QStringLiteral("ethereum"));
        QTRY_COMPARE(window.Chart1->studyLines().size(), size_t(1));
        QCOMPARE(window.Chart1->studyLines()[0].name, QStringLiteral("Ethereum (eth)"));
        // Kept under the coin it was asked for; the charted coin's kept chart stays its own.
        {
            const ChartStore store(f.folder);
            const std::optional<StoredChart> other = store.chart({ "ethereum", "usd", "365" });
            QVERIFY(other);
            QCOMPARE(other->reply.priceY, ReadChartReply(SampleReplies::marketChart(169, 7, 2050.5, 2, EndMs)).priceY);
            const std::optional<StoredChart> own = store.chart({ "bitcoin", "usd", "365" });
            QVERIFY(own);
            QCOMPARE(own->reply.priceY, ReadChartReply(SampleReplies::marketChart(169, 7, 43012.52, 1, EndMs)).priceY);
        }
        // Both from the start of the range: the first points are at 0 %.
        QCOMPARE(window.Chart1->yValue(0), 0.0);
        QCOMPARE(window.Chart1->studyLines()[0].ys.front(), 0.0);
        form->Chart1MouseMove(window.Chart1->pointPosition(40).toPoint());
        const QStringList lines = window.Chart1->toolTipText().split(u'\r');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].startsWith(QStringLiteral("Bitcoin (btc): ")) && lines[1].endsWith(QStringLiteral(" %")));
        QVERIFY(lines[2].startsWith(QStringLiteral("Ethereum (eth): ")) && lines[2].endsWith(QStringLiteral(" %")));

        form->Chart1MouseMove(QPoint(-10, -10)); // the pointer leaves: no crosshair in the picture
        item(form, "StopComparing1")->trigger();
        // The key goes, rather than staying behind empty.
        QCOMPARE(f.storedValue("CompareWith"), QStringLiteral("<absent>"));
        QCOMPARE(picture(form), before);
    }

    // Times no date can be written for are left out of both coins: the few points left are drawn on an axis of
    // their own times and per cents, the compared coin's too.
    void compareOfFewPoints_data()
    {
        QTest::addColumn<QByteArray>("own");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<std::vector<double>>("percents");
        QTest::newRow("one point") << QByteArray("{\"prices\":[[1e30,43000],[1700000000000,43012.52]]}")
                                   << QByteArray("{\"prices\":[[9.2e18,2000],[1700000000000,2050.5]]}")
                                   << std::vector<double> { 0 };
        QTest::newRow("two points") << QByteArray("{\"prices\":[[1700000000000,100],[-1,5],[1700003600000,150]]}")
                                    << QByteArray("{\"prices\":[[1700000000000,20],[1700003600000,19],[1e30,1]]}")
                                    << std::vector<double> { 0, 50 };
    }

    void compareOfFewPoints()
    {
        QFETCH(QByteArray, own);
        QFETCH(QByteArray, other);
        QFETCH(std::vector<double>, percents);
        auto form = f.chartedForm(ChartPath, own);
        QVERIFY(form);
        const AppWindow window(*form);
        f.server->setReply(OtherPath, { 200, other });
        form->CompareWithCoin(QStringLiteral("Ethereum (eth)"));
        QTRY_COMPARE(window.Chart1->studyLines().size(), size_t(1));
        QCOMPARE(window.Chart1->yValues(), percents);
        const auto [x0, x1] = window.Chart1->xRange();
        QVERIFY2(x0 > 1699990000000 && x1 < 1700010000000, qPrintable(QStringLiteral("%1 %2").arg(x0).arg(x1)));
        if (percents.size() > 1)
            return;
        // The compared coin's lone point, at 0 % with the first coin's, is drawn over it: a dot of its own colour.
        const QImage chart = window.Chart1->grab().toImage();
        const QPoint at = (window.Chart1->pointPosition(0) * chart.devicePixelRatio()).toPoint();
        const QColor drawn = chart.pixelColor(at), compared = ChartStudies::comparedColour();
        const int distance = std::max({ std::abs(drawn.red() - compared.red()),
            std::abs(drawn.green() - compared.green()), std::abs(drawn.blue() - compared.blue()) });
        QVERIFY2(distance < 30, qPrintable(drawn.name()));
    }

    void compareFindsCoinsOfTheKeptCoinList()
    {
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        {
            // The coin list an earlier run kept: the picker hasn't been opened in this one
            ChartStore store(f.folder);
            QVERIFY(store.putCatalogue(
                QStringLiteral(R"([{"id":"wrapped-ether","symbol":"weth","name":"Wrapped <b>Ether</b>"},)"
                               R"({"id":"wrapped-bitcoin","symbol":"wbtc","name":"Wrapped Bitcoin"}])"),
                QDateTime::currentDateTimeUtc()));
        }
        item(form, "CompareWith1")->trigger();
        auto *dialog = form->findChild<QInputDialog *>(QStringLiteral("CompareWith"));
        QVERIFY(dialog);
        auto *box = dialog->findChild<QComboBox *>();
        QVERIFY(box && box->completer());
        // Part of a name, in any letter case, finds the coin; so does its id
        QStringList found;
        box->completer()->setCompletionPrefix(QStringLiteral("ETHER"));
        for (int i = 0; box->completer()->setCurrentRow(i); ++i)
            found << box->completer()->currentCompletion();
        QVERIFY2(found.contains(QStringLiteral("Wrapped <b>Ether</b> (weth) – wrapped-ether")),
            qPrintable(found.join(u'|')));
        QVERIFY(!found.contains(QStringLiteral("Wrapped Bitcoin (wbtc) – wrapped-bitcoin")));
        box->completer()->setCompletionPrefix(QStringLiteral("wrapped-bit"));
        QCOMPARE(box->completer()->completionCount(), 1);

        const QString path = QStringLiteral("/api/v3/coins/wrapped-ether/market_chart");
        f.server->setReply(path, { 200, SampleReplies::marketChart(169, 7, 2050.5, 3, EndMs) });
        dialog->setTextValue(QStringLiteral("Wrapped <b>Ether</b> (weth) – wrapped-ether"));
        dialog->accept();
        QCOMPARE(f.storedValue("CompareWith"), QStringLiteral("wrapped-ether"));
        QTRY_COMPARE(window.Chart1->studyLines().size(), size_t(1));
        QCOMPARE(window.Chart1->studyLines()[0].name, QStringLiteral("Wrapped <b>Ether</b> (weth)"));
        QCOMPARE(f.server->requestCount(path), 1);
    }

    void compareFollowsTheNewestCoinList()
    {
        auto form = charted();
        QVERIFY(form);
        QVERIFY(ChartStore(f.folder).putCatalogue(
            QStringLiteral(R"([{"id":"wrapped-ether","symbol":"weth","name":"Wrapped Ether"}])"),
            QDateTime::currentDateTimeUtc()));
        // The coin list's entries that typing "ether" finds in the Compare With box (the favourites aside).
        auto offered = [&form]() -> QStringList {
            item(form, "CompareWith1")->trigger();
            auto *dialog = form->findChild<QInputDialog *>(QStringLiteral("CompareWith"));
            QComboBox *box = dialog ? dialog->findChild<QComboBox *>() : nullptr;
            QStringList found;
            if (box && box->completer()) {
                box->completer()->setCompletionPrefix(QStringLiteral("ether"));
                for (int i = 0; box->completer()->setCurrentRow(i); ++i)
                    found << box->completer()->currentCompletion();
            }
            found = found.filter(QStringLiteral(" – "));
            if (dialog)
                dialog->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return found;
        };
        QCOMPARE(offered(), QStringList { "Wrapped Ether (weth) – wrapped-ether" });

        // The picker downloads a newer list: it wins, now and after the picker's next list could not be read.
        const QString listPath = QStringLiteral("/api/v3/coins/list");
        f.server->setReplySequence(listPath,
            { { 200, SampleReplies::coinListJson({ { "staked-ether", "steth", "Staked Ether" } }) },
                { 200, "Service busy" } });
        form->Coins1Click();
        auto *picker = OpenWindow<TFormCoins>();
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(listPath) == 1 && !picker->isBusy(), 10000);
        QCOMPARE(offered(), QStringList { "Staked Ether (steth) – staked-ether" });
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        picker->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(listPath) == 2 && !picker->isBusy(), 10000);
        QCOMPARE(picker->statusText(), QStringLiteral("0 coins"));
        QCOMPARE(offered(), QStringList { "Staked Ether (steth) – staked-ether" });
    }

    void copyChartLeavesTextBoxesTheirCopy()
    {
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QApplication::clipboard()->clear();

        // The days box has the focus and its text selected: Ctrl+C copies the text.
        window.SpinEdit1->setFocus();
        window.SpinEdit1->selectAll();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("365"));
        QVERIFY(QApplication::clipboard()->image().isNull());

        // The chart has it: Ctrl+C copies the picture of both charts.
        window.Chart1->setFocus();
        QTest::keyClick(window.Chart1, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), window.PanelCharts->size() * window.PanelCharts->devicePixelRatioF());
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), picture(form).convertToFormat(QImage::Format_RGB32));
    }

    void svgHoldsTheSeries()
    {
        auto form = charted();
        QVERIFY(form);
        const AppWindow window(*form);
        const QString path = f.folder + QStringLiteral("chart.svg");
        Dialogs::setNextSaveFileName(path);
        item(form, "SaveasSVG1")->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader svg(&file);
        int linePoints = 0, images = 0;
        QString text;
        while (!svg.atEnd()) {
            if (svg.readNext() == QXmlStreamReader::StartElement) {
                if (svg.name() == QLatin1String("polyline"))
                    linePoints += int(svg.attributes().value("points").trimmed().split(u' ').size());
                else if (svg.name() == QLatin1String("text"))
                    text += svg.readElementText(QXmlStreamReader::IncludeChildElements) + u'\n';
                else if (svg.name() == QLatin1String("image"))
                    ++images;
            }
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        // The price line as lines, not a picture of them, and the value labels as text.
        QVERIFY2(linePoints >= window.Chart1->count(), qPrintable(QString::number(linePoints)));
        QVERIFY2(text.contains(QStringLiteral("43000\n")), qPrintable(text));
        // Nothing in it is a picture: the title's box and glyphs are paths too.
        QCOMPARE(images, 0);
    }
};

QTEST_MAIN(TestStudyWindow)
#include "tst_studywindow.moc"
