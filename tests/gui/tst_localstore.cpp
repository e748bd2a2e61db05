// The main window with its local store and CoinGecko's rate limit: the stored chart at start, the stale
// look after a failed refresh, the wait after a 429, shared downloads and the Demo API key.

#include "appfixture.h"
#include "chart/chartcontroller.h"
#include "chart/formatprice.h"
#include "chart/refreshstate.h"
#include "chart/view/chartview.h"
#include "store/chartstore.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"
#include "widgets/infobar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The same path sets the replies and counts the requests. It holds the coin but no currency or
// days, so a 30-day and a 365-day request for bitcoin count alike.
const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");
// The query of a first start: the default selection.
const ChartQueryKey FirstQuery { QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("365") };

FakeServer::Reply ok(const QByteArray &body)
{
    return FakeServer::Reply(200, body);
}

// An empty retryAfter leaves the header out altogether. manualRefreshAsksDuringTheWait passes {}
// for that, to get the wait the program picks by itself.
FakeServer::Reply rateLimited(const QByteArray &retryAfter)
{
    FakeServer::Reply reply(429, R"({"status":{"error_code":429}})");
    if (!retryAfter.isEmpty())
        reply.headers.insert("Retry-After", retryAfter);
    return reply;
}

} // namespace

// Qt Test runs the private slots one by one. A test first puts its replies, stored charts,
// settings or clock into the fixture, then opens the window (or a bare ChartController), and reads
// the results from the widgets, the server's request counts and the store.
class TestLocalStore : public QObject
{
    Q_OBJECT

private:
    // One fixture serves all tests, renewed by init() and cleanup(). The tests set its clock, its
    // files and the server's replies before makeForm(), so that they are in place when the window
    // starts.
    AppFixture f;

    // findChild() looks widgets up by object name and gives null for an unknown one, so the names
    // used with these helpers must match those the window sets.
    static ChartView *chart(TAppForm *form, const char *name) { return form->findChild<ChartView *>(name); }
    static QLabel *status(TAppForm *form) { return form->findChild<QLabel *>(QStringLiteral("Label5")); }
    static InfoBar *infoBar(TAppForm *form) { return form->findChild<InfoBar *>(QStringLiteral("InfoBar")); }
    static void refresh(TAppForm *form)
    {
        QPushButton *button = form->findChild<QPushButton *>(QStringLiteral("ButtonRefresh"));
        // A click on a disabled button does nothing, so wait until the button can be pressed.
        QTRY_VERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Looks one level deep, in the menus of the menu bar but not in their submenus. The text must
    // match exactly, with its dots; nullptr means that no item has it.
    static QAction *menuItem(TAppForm *form, const QString &text)
    {
        for (QAction *menu : form->menuBar()->actions()) {
            for (QAction *item : menu->menu()->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
        return nullptr;
    }

private slots:
    // Qt Test calls init() and cleanup() around each test function and, where there is a data
    // table, around each of its rows.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void startsFromTheStoreWhileOffline()
    {
        const QByteArray text = SampleReplies::marketChart(120, 365, 43000, 5, 1765000000000);
        const QDateTime fetched(QDate(2026, 12, 1), QTime(10, 30, 0), Qt::UTC);
        // The store object is a temporary, gone at the end of this statement, before the window
        // opens. The key must equal the selection of a first start, or the window would find
        // nothing to show.
        QVERIFY(ChartStore(f.folder).putChart(FirstQuery, ReadChartReply(QString::fromLatin1(text)), fetched));
        // With the server stopped before the window exists, the download fails as a lost
        // connection and not with an HTTP status. The bar words the two cases differently:
        // "Offline" here, "Showing" after the 500 in goodRefreshIsStoredAndEndsTheStaleLook().
        f.server->stop();

        auto form = f.makeForm(true);
        form->show();
        // At once, before the download has failed: the stored chart with its title and its time.
        ChartView *prices = chart(form.get(), "Chart1");
        // A plain QCOMPARE does not wait, so a chart that was filled some time later would fail
        // here.
        QCOMPARE(prices->count(), 120);
        QCOMPARE(chart(form.get(), "Chart2")->count(), 120);
        // The title carries the latest price, which is the last of the 120 points: index 119.
        QCOMPARE(prices->title(),
            QStringLiteral("Bitcoin (btc): ") + FormatPrice(prices->yValue(119), LocaleFormats::enUS())
                + QStringLiteral(" USD"));
        QCOMPARE(status(form.get())->text(), LastUpdatedText(fetched, LocaleFormats::enUS()));
        QVERIFY(!prices->isMuted());

        // The download fails: the chart stays, muted, and the tooltip says since when and why.
        QTRY_VERIFY_WITH_TIMEOUT(status(form.get())->text().startsWith(QStringLiteral("Connection Error! ")), 10000);
        QCOMPARE(prices->count(), 120);
        QVERIFY(prices->isMuted());
        QVERIFY(chart(form.get(), "Chart2")->isMuted());
        const QString tip = status(form.get())->toolTip();
        // The check ends after the month because the rest of the text is in local time, and the
        // day and hour depend on the machine's time zone.
        QVERIFY2(tip.startsWith(QStringLiteral("The chart shows data downloaded 12/")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral(" failed: Could not connect")), qPrintable(tip));
        // And without hovering: the bar above the chart says the program is offline, since when.
        const QDateTime local = fetched.toLocalTime();
        const QString offlineNotice = QStringLiteral("Offline: showing the Bitcoin (btc) chart in USD downloaded ")
            + LocaleFormats::enUS().formatShortDate(local.date()) + u' '
            + LocaleFormats::enUS().formatLongTime(local.time());
        QCOMPARE(infoBar(form.get())->text(), offlineNotice);
        // isVisible() also needs the window itself to be shown, hence the show() above.
        QVERIFY(infoBar(form.get())->isVisible());

        // Another coin chosen while offline, with nothing stored for it: the bar still names the coin on screen.
        QComboBox *coins = ui(form).ComboBox1;
        QTRY_VERIFY(ui(form).ButtonRefresh->isEnabled());
        coins->setCurrentIndex(coins->findText(QStringLiteral("Ethereum (eth)")));
        // The handler is called directly, in place of a user's choice in the list.
        form->ComboBox1Change();
        // The disabled button shows that a new download has begun. Without this check the wait
        // below could be met by the state before the change.
        QVERIFY(!ui(form).ButtonRefresh->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 10000);
        // 18 is the length of "Connection Error! " with its last space; the 15 below is that of
        // "Bitcoin (btc): ".
        QCOMPARE(status(form.get())->text().left(18), QStringLiteral("Connection Error! "));
        QCOMPARE(prices->title().left(15), QStringLiteral("Bitcoin (btc): "));
        QCOMPARE(infoBar(form.get())->text(), offlineNotice);
    }

    void changedSelectionShowsItsStoredChartAtOnce()
    {
        const ChartQueryKey month { QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("30") };
        // The stored chart has 45 points and the server's reply has 2, so the count alone tells
        // which of them is on screen.
        QVERIFY(ChartStore(f.folder).putChart(month,
            ReadChartReply(QString::fromLatin1(SampleReplies::marketChart(45, 30, 100, 3, 1765000000000))),
            QDateTime(QDate(2026, 12, 2), QTime(9, 0, 0), Qt::UTC)));
        FakeServer::Reply slow = ok(ChartReplyJson({ { 1765000000000, 1 }, { 1765000060000, 2 } }));
        // A held reply is kept back until openGate(), which leaves time to look at the window in
        // the middle of a download.
        slow.held = true;
        f.server->setReply(ChartPath, slow);
        auto form = f.makeForm(false);
        form->show();
        QCOMPARE(chart(form.get(), "Chart1")->count(), 0); // nothing stored for 365 days

        QSpinBox *days = form->findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
        QVERIFY(days);
        days->setValue(30);
        QTest::keyClick(days, Qt::Key_Return);
        // The request has arrived but its reply is still held, so the 45 points checked next can
        // have come from the store alone.
        QTRY_COMPARE_WITH_TIMEOUT(f.server->requestCount(ChartPath), 1, 5000);
        // The download is still under way: the stored month shows meanwhile.
        QCOMPARE(chart(form.get(), "Chart1")->count(), 45);
        QCOMPARE(status(form.get())->text(),
            LastUpdatedText(QDateTime(QDate(2026, 12, 2), QTime(9, 0, 0), Qt::UTC), LocaleFormats::enUS()));
        f.server->openGate();
        QTRY_COMPARE_WITH_TIMEOUT(chart(form.get(), "Chart1")->count(), 2, 10000);
    }

    void goodRefreshIsStoredAndEndsTheStaleLook()
    {
        // A Demo API key goes with every request to the CoinGecko address.
        QFile endpoints(f.folder + QStringLiteral("endpoints.ini"));
        // Append keeps what endpoints.ini already holds and adds the key after it.
        QVERIFY(endpoints.open(QIODevice::Append));
        endpoints.write("DemoApiKey=CG-test-key\r\n");
        // QFile buffers what it writes. Closing it here puts the key on the disk before the window
        // is made.
        endpoints.close();
        const QByteArray first = ChartReplyJson({ { 1765000000000, 100 }, { 1765003600000, 101 } });
        // Both replies start at 100 and differ in the last price, 101 against 104, which shows
        // later whose data the store holds.
        const QByteArray third = ChartReplyJson({ { 1765000000000, 100 }, { 1765007200000, 104 } });
        // One reply for each request, in this order: the download at start, then the two
        // refreshes.
        f.server->setReplySequence(ChartPath, { ok(first), FakeServer::Reply(500, "oops"), ok(third) });

        auto form = f.makeForm(true);
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(status(form.get())->text().startsWith(QStringLiteral("Last updated: ")), 10000);
        // A new ChartStore object reads the chart back from the folder, apart from what the window
        // holds in memory.
        std::optional<StoredChart> stored = ChartStore(f.folder).chart(FirstQuery);
        QVERIFY(stored);
        QCOMPARE(stored->reply.priceY, std::vector<double>({ 100, 101 }));
        // The download time comes from the real clock, as this test sets none, so a difference of
        // under a minute is accepted.
        QVERIFY(qAbs(stored->fetched.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        refresh(form.get());
        // The status line said "Last updated: " until now, so this wait cannot be met by the old
        // text. The same holds, the other way round, for the wait after the next refresh.
        QTRY_VERIFY_WITH_TIMEOUT(status(form.get())->text().startsWith(QStringLiteral("Connection Error! ")), 10000);
        QVERIFY(chart(form.get(), "Chart1")->isMuted());
        QVERIFY(status(form.get())->toolTip().contains(QStringLiteral("HTTP/1.1 500 Internal Server Error")));
        // CoinGecko was reached: old data, not offline.
        QVERIFY2(infoBar(form.get())
                     ->text()
                     .startsWith(QStringLiteral("Showing the Bitcoin (btc) chart in USD downloaded ")),
            qPrintable(infoBar(form.get())->text()));

        refresh(form.get());
        QTRY_VERIFY_WITH_TIMEOUT(status(form.get())->text().startsWith(QStringLiteral("Last updated: ")), 10000);
        QVERIFY(!chart(form.get(), "Chart1")->isMuted());
        // Only the note that the status line's times are local is left.
        QCOMPARE(status(form.get())->toolTip(), LocalTimeNote(QDateTime::currentDateTimeUtc()));
        // isHidden() gives the bar's own state, whereas !isVisible() would also be true if just a
        // parent were hidden.
        QVERIFY(infoBar(form.get())->isHidden());
        QCOMPARE(ChartStore(f.folder).chart(FirstQuery)->reply.priceY, std::vector<double>({ 100, 104 }));

        const QList<FakeServer::Request> requests = f.server->requests();
        // The exact number also keeps the loop below from passing on an empty list.
        QCOMPARE(requests.size(), 3);
        for (const FakeServer::Request &request : requests)
            QCOMPARE(request.headers.value(QStringLiteral("x-cg-demo-api-key")), QStringLiteral("CG-test-key"));
    }

    void replyThatCannotBeReadIsNotStored_data()
    {
        // The last two rows begin with a good pair and break off at a later entry, one in the
        // prices and one in the market caps. They expect no message box, while a reply without a
        // price list expects one.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("errorBox");
        QTest::newRow("no price list") << QByteArray(R"({"error":"coin not found"})") << true;
        QTest::newRow("stops in the prices") << QByteArray(R"({"prices":[[1765000000000,5],"x"]})") << false;
        QTest::newRow("stops in the market caps")
            << QByteArray(R"({"prices":[[1765000000000,5]],"market_caps":[[1765000000000,9],"abc"]})") << false;
    }

    void replyThatCannotBeReadIsNotStored()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, errorBox);
        f.server->setReply(ChartPath, ok(reply));
        // The answer has to be ready before the window is made, since the box may open as soon as
        // the reply is read.
        if (errorBox)
            Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        auto form = f.makeForm(true);
        // Wait for the request first: the button may also be enabled before the download begins,
        // and that would end the second wait too early.
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(ChartPath) == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QPushButton *>(QStringLiteral("ButtonRefresh"))->isEnabled(), 10000);
        QCOMPARE(Dialogs::takeShown().size(), errorBox ? 1 : 0);
        QVERIFY(!ChartStore(f.folder).chart(FirstQuery));
    }

    // Automatic refreshes ask nothing until the seconds CoinGecko gave have passed on the clock the
    // window is given; then they go on.
    void rateLimitHoldsAutomaticRefreshes()
    {
        f.clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0), Qt::UTC));
        // The second reply has a single point, so a count of 1 at the end proves that a second
        // request was made and answered.
        f.server->setReplySequence(ChartPath, { rateLimited("3"), ok(ChartReplyJson({ { 1765000000000, 7 } })) });
        f.writeSettings("AutoRefresh=ON\r\nAutoRefreshInterval=1\r\n");
        auto form = f.makeForm(false);

        QTRY_VERIFY_WITH_TIMEOUT(
            status(form.get())->text() == QStringLiteral("Connection Error! HTTP/1.1 429 Too Many Requests"), 10000);
        QVERIFY2(status(form.get())
                     ->toolTip()
                     .contains(QStringLiteral("CoinGecko asked to wait: the next automatic refresh in 0:03")),
            qPrintable(status(form.get())->toolTip()));
        QTimer *ticks = ui(form).TimerRefresh;
        for (int second = 1; second <= 2; ++second) {
            f.clock->advanceSeconds(1);
            // Emitting the timer's signal by hand gives a tick without waiting for real time. Two
            // seconds of the three have then passed, so one is left and the request count must
            // still be 1.
            QVERIFY(QMetaObject::invokeMethod(ticks, "timeout"));
        }
        QCOMPARE(f.server->requestCount(ChartPath), 1);
        // The seconds have passed: the next tick (or the end of the countdown) asks again.
        f.clock->advanceSeconds(1);
        QTRY_VERIFY_WITH_TIMEOUT(chart(form.get(), "Chart1")->count() == 1, 10000);
    }

    // The wait after a 429 counts down on screen, by the clock the controller is given: in the bar above
    // the chart, and in the status line's tooltip while it is open.
    void rateLimitCountdownTicksOnScreen()
    {
        auto clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0), Qt::UTC));
        f.server->setReply(ChartPath, rateLimited("45"));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        ChartController::Options options;
        options.apiBase = f.server->baseUrl();
        options.clock = clock;
        // The controller is declared after its parent window and so is destroyed first. In the
        // other order the window would try to delete an object that lives on the stack.
        ChartController controller(&window, options);
        // The bar and the status panel are put into a shown window, because isVisible() and the
        // tooltip's position depend on it.
        column->addWidget(controller.infoBar());
        column->addWidget(controller.statusPanel());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        controller.setDaysText(QStringLiteral("1"));
        controller.startFetch();
        QTRY_COMPARE_WITH_TIMEOUT(controller.runningFetches(), 0, 10000);
        QCOMPARE(controller.statusLabel()->text(), QStringLiteral("Connection Error! HTTP/1.1 429 Too Many Requests"));
        QCOMPARE(controller.infoBar()->text(), QStringLiteral("CoinGecko's rate limit: next try in 0:45"));
        QVERIFY(controller.infoBar()->isVisible());

        QLabel *label = controller.statusLabel();
        // QToolTip has one tip for the whole program, so QToolTip::text() reads back what is on
        // screen, including a text that is replaced while the tip is open.
        QToolTip::showText(label->mapToGlobal(QPoint(2, 2)), label->toolTip(), label);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(
            QToolTip::text().contains(QStringLiteral("next automatic refresh in 0:45")), qPrintable(QToolTip::text()));
        QTimer *ticks = controller.findChild<QTimer *>(QStringLiteral("TimerCountdown"));
        QVERIFY(ticks);
        QVERIFY(ticks->isActive());
        // The clock moves before the tick because the text is worked out from the clock: 45 - 1
        // leaves 0:44.
        clock->advanceSeconds(1);
        QVERIFY(QMetaObject::invokeMethod(ticks, "timeout"));
        QCOMPARE(controller.infoBar()->text(), QStringLiteral("CoinGecko's rate limit: next try in 0:44"));
        QVERIFY2(
            QToolTip::text().contains(QStringLiteral("next automatic refresh in 0:44")), qPrintable(QToolTip::text()));

        // The wait is over: the bar goes, the timer stops, automatic refreshes go on.
        QSignalSpy freed(&controller, &ChartController::autoRefreshFreed);
        // 1 + 44 makes the full 45 seconds, so this tick finds the wait over. The spy was set up
        // before it to catch the signal.
        clock->advanceSeconds(44);
        QVERIFY(QMetaObject::invokeMethod(ticks, "timeout"));
        QVERIFY(controller.infoBar()->isHidden());
        QVERIFY(!ticks->isActive());
        QCOMPARE(freed.count(), 1);
        QToolTip::hideText();
    }

    void manualRefreshAsksDuringTheWait()
    {
        // The empty argument gives a 429 without Retry-After; the good reply is kept for the click
        // on the button.
        f.server->setReplySequence(ChartPath, { rateLimited({}), ok(ChartReplyJson({ { 1765000000000, 7 } })) });
        f.writeSettings("AutoRefresh=ON\r\nAutoRefreshInterval=1\r\n");
        f.clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0), Qt::UTC));
        auto form = f.makeForm(false);
        QTRY_VERIFY_WITH_TIMEOUT(status(form.get())->text().startsWith(QStringLiteral("Connection Error! ")), 10000);
        // Without a Retry-After the wait is a minute: the one-second ticks ask nothing meanwhile.
        QVERIFY2(status(form.get())->toolTip().contains(QStringLiteral("next automatic refresh in 1:00")),
            qPrintable(status(form.get())->toolTip()));
        // Three seconds of the minute pass, so 57 are left when the button is clicked.
        for (int second = 1; second <= 3; ++second) {
            f.clock->advanceSeconds(1);
            QVERIFY(QMetaObject::invokeMethod(ui(form).TimerRefresh, "timeout"));
        }
        QCOMPARE(f.server->requestCount(ChartPath), 1);
        refresh(form.get());
        QTRY_VERIFY_WITH_TIMEOUT(chart(form.get(), "Chart1")->count() == 1, 10000);
        // The clock is not moved again. A third request can therefore come only because the good
        // reply ended the wait, not because the minute ran out.
        QCOMPARE(f.server->requestCount(ChartPath), 2);
        // The answer ends the wait: the ticks go on.
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(ChartPath) >= 3, 10000);
    }

    void identicalRequestsShareOneDownload()
    {
        FakeServer::Reply slow = ok(ChartReplyJson({ { 1765000000000, 3 }, { 1765000060000, 4 } }));
        // The reply is held so that all three calls fall within one download; a quick reply could
        // end the first before the others were compared with it.
        slow.held = true;
        f.server->setReply(ChartPath, slow);
        QWidget window;
        ChartController::Options options;
        options.apiBase = f.server->baseUrl();
        ChartController controller(&window, options);
        controller.setDaysText(QStringLiteral("1"));
        for (int i = 0; i < 3; ++i)
            controller.startFetch();
        QTRY_COMPARE_WITH_TIMEOUT(f.server->heldReplies(), 1, 10000);
        f.server->openGate();
        QTRY_COMPARE_WITH_TIMEOUT(controller.runningFetches(), 0, 10000);
        // Three calls made one request, and the chart has its two points.
        QCOMPARE(f.server->requestCount(ChartPath), 1);
        QCOMPARE(controller.priceChart()->count(), 2);
        // Once it has ended, the same request downloads again.
        controller.startFetch();
        QTRY_COMPARE_WITH_TIMEOUT(controller.runningFetches(), 0, 10000);
        // The reply is not kept for later calls: sharing lasts as long as the download runs, so
        // this call raises the count from 1 to 2.
        QCOMPARE(f.server->requestCount(ChartPath), 2);
    }

    void resetToDefaultsDeletesTheStore()
    {
        QVERIFY(ChartStore(f.folder).putChart(FirstQuery,
            ReadChartReply(QString::fromLatin1(ChartReplyJson({ { 1765000000000, 1 } }))),
            QDateTime::currentDateTimeUtc()));
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The file must be there before the reset, or the last check would prove nothing.
        QVERIFY(QFile::exists(f.folder + QStringLiteral("cache.sqlite")));
        QAction *reset = menuItem(form.get(), QStringLiteral("Reset to Defaults..."));
        QVERIFY(reset);
        // The question opens inside trigger(), so its answer has to be set beforehand.
        Dialogs::setNextMessageAnswer(QMessageBox::Yes);
        reset->trigger();
        // The reset also asks the program to quit, which the fixture counts.
        QCOMPARE(f.quits, 1);
        QVERIFY(!QFile::exists(f.folder + QStringLiteral("cache.sqlite")));
    }
};

// The test class is declared in a .cpp file, so the code moc makes for its Q_OBJECT has to be
// included at the end, after the class.
QTEST_MAIN(TestLocalStore)
#include "tst_localstore.moc"
