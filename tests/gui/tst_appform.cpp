// The main window against a fake CoinGecko: start-up, refreshes and their failures, the selection, the
// picker's OK, and replies that read only in part. Its commands are in tst_appcommands.

#include "app/datafolder.h"
#include "app/settings.h"
#include "app/startupwork.h"
#include "app/theme.h"
#include "appfixture.h"
#include "chart/formatprice.h"
#include "chart/view/chartview.h"
#include "core/inifile.h"
#include "desktop/systemtheme.h"
#include "desktop/windowstacking.h"
#include "support/fakeserver.h"
#include "support/rawserver.h"
#include "support/samplereplies.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// Path for Bitcoin, the coin charted when no other is stored. Tests that chart another coin spell
// out their own path, since a reply set here answers only this one.
const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");

/// What a tooltip shows of its text: Qt reads text that looks like markup as markup.
QString ShownToolTip(const QString &tip)
{
    // The document turns markup into the text a reader would see: an escaped "&lt;img&gt;" comes
    // out as "<img>", while a tag left unescaped disappears. Comparing its plain text therefore
    // shows whether a tooltip escaped foreign text properly.
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

} // namespace

// Drives the real window against servers run by the test. The usual order is: set the replies,
// make the form, start a fetch, wait, compare widgets. makeForm(true) fetches by itself at
// start-up, so its replies must be in place before; makeForm(false) fetches nothing until the test
// refreshes. ButtonRefresh is disabled by the click itself and enabled again when a fetch ends,
// which is what most waits rely on.
class TestAppForm : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, but set up and torn down around each. The forms are locals of the
    // tests, so they are destroyed before cleanup() takes the fixture away.
    AppFixture f;

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees the
    // settings, replies or requests of another.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void firstStartChartsBitcoin()
    {
        const QByteArray reply = SampleReplies::marketChart(365, 365, 43000, 7, 1700000000000);
        f.server->setReply(ChartPath, { 200, reply });
        // With no settings file the selection can only come from the defaults, which the query
        // below shows: Bitcoin, usd and 365 days.
        QVERIFY(!QFile::exists(f.folder + QStringLiteral("settings.ini")));

        auto form = f.makeForm(true);
        form->show();
        // Label4 stays empty until a reply has been read to its end, so its text tells that both
        // charts are filled. A wait on the chart's count alone would not show that.
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Label4->text(), QStringLiteral("Data provided by CoinGecko"), 5000);

        const QList<FakeServer::Request> requests = f.server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, ChartPath);
        QCOMPARE(requests[0].query, QStringLiteral("vs_currency=usd&days=365"));
        QVERIFY(requests[0].headers.value(QStringLiteral("accept-encoding")).contains(QLatin1String("gzip")));

        QCOMPARE(ui(form).ComboBox1->currentText(), QStringLiteral("Bitcoin (btc)"));
        QVERIFY(ui(form).Chart1->count() > 300);
        QCOMPARE(ui(form).Chart2->count(), ui(form).Chart1->count());
        // The title's price is the last point's.
        const double last = ui(form).Chart1->yValue(ui(form).Chart1->count() - 1);
        QCOMPARE(ui(form).Chart1->title(),
            QStringLiteral("Bitcoin (btc): ") + FormatPrice(last, LocaleFormats::enUS()) + QStringLiteral(" USD"));
        QVERIFY(ui(form).Label5->text().startsWith(QStringLiteral("Last updated: ")));
        // Waited for rather than compared, as the button is enabled at the end of the fetch, which
        // may come after the labels are set.
        QTRY_VERIFY(ui(form).ButtonRefresh->isEnabled());
        // The default is written out as well: the file did not exist before the form was made.
        QCOMPARE(f.storedValue(QStringLiteral("Days")), QStringLiteral("365"));
        QCOMPARE(form->windowTitle(), QStringLiteral("QUORVEL - Pricelume"));
    }

    void titleShowsTheLastPrice()
    {
        // Two points, so that a title taken from the first one would show: it would read 42000.10
        // in place of 43012.52.
        f.server->setReply(
            ChartPath, { 200, ChartReplyJson({ { 1700000000000, 42000.1 }, { 1700003600000, 43012.5234 } }) });
        auto form = f.makeForm(true);
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Chart1->title(), QStringLiteral("Bitcoin (btc): 43012.52 USD"), 5000);
        // The plotted value is rounded too, not just the title's text: 43012.5234 is held as
        // 43012.52.
        QCOMPARE(ui(form).Chart1->yValue(1), 43012.52);
    }

    void emptyPricesShowsTheErrorBoxAndChangesNothing()
    {
        // Replies are handed out in the order of the requests: the first goes to the start-up
        // fetch, the second to the click below.
        f.server->setReplySequence(ChartPath,
            { { 200, ChartReplyJson({ { 1700000000000, 10.0 } }) },
                { 200, QByteArray("{\"prices\":[],\"market_caps\":[]}") } });
        auto form = f.makeForm(true);
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Chart1->count(), 1, 5000);
        // The first fetch has to be over before the click. Otherwise the wait after the click
        // could be satisfied by the first fetch's end, and the box would not have been shown yet.
        QTRY_VERIFY(ui(form).ButtonRefresh->isEnabled());
        const QString title = ui(form).Chart1->title();
        const QString updated = ui(form).Label5->text();
        // Empties the record of shown dialogs, so that the count of one below belongs to this
        // refresh alone.
        Dialogs::takeShown();

        // Queued before the click, because the box comes up while the test is waiting. The button
        // stays disabled as long as a box is unanswered.
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        form->ButtonRefreshClick();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 5000);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("ERROR"));
        // The box holds the reply as received with a line end added, not a message of the
        // program's own.
        QCOMPARE(shown[0].text, QStringLiteral("{\"prices\":[],\"market_caps\":[]}\r\n"));
        QCOMPARE(ui(form).Chart1->count(), 1);
        QCOMPARE(ui(form).Chart1->title(), title);
        QCOMPARE(ui(form).Label5->text(), updated);
    }

    void downloadFailures_data()
    {
        // The number picks the branch in the test that makes the server fail in that way. Two of
        // the messages are just the beginning of the status, as what follows comes from the
        // network layer.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("HTTP 500") << 0 << QStringLiteral("Connection Error! HTTP/1.1 500 Internal Server Error");
        QTest::newRow("refused") << 1 << QStringLiteral("Connection Error! ");
        QTest::newRow("stalled") << 2 << QStringLiteral("Connection Error! ");
    }

    void downloadFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        if (kind == 0) {
            f.server->setReply(ChartPath, { 500, QByteArray("oops") });
        } else if (kind == 1) {
            // With nothing listening on the port any more, the connection itself fails and there
            // is no HTTP status to report.
            f.server->stop();
        } else {
            // The body would be a good chart, so only the stall can make this fail. The refresh
            // has to give up by itself within the 8 seconds allowed below.
            FakeServer::Reply stalled { 200, ChartReplyJson({ { 1700000000000, 1.0 } }) };
            stalled.stall = true;
            f.server->setReply(ChartPath, stalled);
        }
        auto form = f.makeForm(false);
        form->ButtonRefreshClick();
        // Checked without running the event loop: the click has to disable the button at once.
        // That also keeps the next wait from passing before the fetch has ended.
        QVERIFY(!ui(form).ButtonRefresh->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 8000);
        QVERIFY2(ui(form).Label5->text().startsWith(message), qPrintable(ui(form).Label5->text()));
        // Only the HTTP failure has a text known in full, so only there is an exact comparison
        // possible.
        if (kind == 0)
            QCOMPARE(ui(form).Label5->text(), message);
        // A failure touches the status line only: the chart keeps its opening caption and no data
        // source is credited.
        QCOMPARE(ui(form).Chart1->title(), QStringLiteral("QUORVEL - Pricelume"));
        QCOMPARE(ui(form).Label4->text(), QString());
    }

    void unusableDemoKeyIsNamedOnceAtStart()
    {
        QFile endpoints(f.folder + QStringLiteral("endpoints.ini"));
        // Appended, so that whatever the fixture has put in the file stays in force.
        QVERIFY(endpoints.open(QIODevice::Append));
        endpoints.write("DemoApiKey=CG-s3cret key\r\n");
        endpoints.close();
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 1.0 } }) });

        // The box appears while makeForm runs, so the answer has to be queued first. For the same
        // reason the record can be read right after, with no wait.
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        auto form = f.makeForm(false);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
            QStringLiteral("The Demo API key in endpoints.ini is not used: it holds a blank or a control character."));
        form->ButtonRefreshClick();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 5000);
        // An unusable key doesn't stop the refresh: the request goes out without the key's header.
        QCOMPARE(f.server->requests().size(), 1);
        QVERIFY(!f.server->requests()[0].headers.contains(QStringLiteral("x-cg-demo-api-key")));
        // The key is complained about at start only; the refresh must not bring the box up again.
        QVERIFY(Dialogs::takeShown().isEmpty());
    }

    void serverTextShowsAsPlainText()
    {
        // A chart, then a refresh that a server refuses with markup for its reason phrase.
        const QByteArray reason = "<img src=/some/file><font size=7 color=red>Big &amp; red</font>";
        // Declared before the server, whose handler holds a reference to it, so it outlives the
        // server. Being atomic, it counts correctly whichever thread the handler runs on.
        std::atomic<int> asked = 0;
        // Whole status lines are needed here, as the reason phrase is what is tested. The first
        // request gets a chart, each later one the refusal.
        RawServer server([&](const QByteArray &) {
            return asked++ == 0 ? RawServer::reply("HTTP/1.1 200 OK", ChartReplyJson({ { 1700000000000, 1.0 } }))
                                : RawServer::reply("HTTP/1.1 599 " + reason, "{}");
        });
        // Has to come before makeForm(true), whose start-up fetch must already go to this server.
        f.pointAt(server.baseUrl());
        auto form = f.makeForm(true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Waits for the chart and for the end of its fetch: the tooltip checked below is that of a
        // chart gone stale, so one must have been drawn before the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).Chart1->count() == 1 && ui(form).ButtonRefresh->isEnabled(), 5000);
        form->ButtonRefreshClick();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 5000);

        const QString status = QStringLiteral("Connection Error! HTTP/1.1 599 ") + QString::fromLatin1(reason);
        QLabel *label = ui(form).Label5;
        QCOMPARE(label->text(), status);
        // The text alone proves nothing, since text() returns the string as set even if the label
        // draws it as markup. The format has to be checked as well.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The stale chart's tooltip names the failure as it came, too.
        QVERIFY2(ShownToolTip(label->toolTip()).contains(QStringLiteral(" failed: HTTP/1.1 599 ") + reason + u'\n'),
            qPrintable(label->toolTip()));
    }

    void outOfRangePointsAreLeftOutAndCounted_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::vector<double>>("prices");
        // Counts the points left in Chart2. The note adds up both charts: in "times" three prices
        // (1e30, 9.2e18 and -1) and one market cap (1e30) are dropped, which makes 4. In "prices"
        // all four market caps stay, even those at the times of the two dropped prices.
        QTest::addColumn<int>("marketCaps");
        QTest::addColumn<QString>("note");
        // Prices no axis can span: the rest is drawn, and the status line says how many were left out.
        QTest::newRow("prices") << QByteArray("{\"prices\":[[1700000000000,1e308],[1700003600000,10.5],"
                                              "[1700007200000,20.25],[1700010800000,-1e308]],\"market_caps\":"
                                              "[[1700000000000,1e9],[1700003600000,2e9],[1700007200000,3e9],"
                                              "[1700010800000,4e9]]}")
                                << std::vector<double> { 10.5, 20.25 } << 4
                                << " (2 points not drawn: their values are out of range)";
        // Times no date can be written for, before 1970 or after 9999, in either chart.
        QTest::newRow("times") << QByteArray("{\"prices\":[[1e30,1],[1700003600000,10.5],[9.2e18,2],"
                                             "[1700007200000,20.25],[-1,3]],\"market_caps\":[[1700003600000,2e9],"
                                             "[1700007200000,3e9],[1e30,4e9]]}")
                               << std::vector<double> { 10.5, 20.25 } << 2
                               << " (4 points not drawn: their values are out of range)";
    }

    void outOfRangePointsAreLeftOutAndCounted()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::vector<double>, prices);
        QFETCH(int, marketCaps);
        QFETCH(QString, note);
        f.server->setReply(ChartPath, { 200, reply });
        auto form = f.makeForm(true);
        // A reply with points left out still counts as read in full, so the data source is
        // credited and the status says "Last updated".
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Label4->text(), QStringLiteral("Data provided by CoinGecko"), 5000);
        QCOMPARE(ui(form).Chart1->yValues(), prices);
        QCOMPARE(ui(form).Chart2->count(), marketCaps);
        const QString status = ui(form).Label5->text();
        // The time of the update stands between the two parts and differs on each run, so only the
        // ends are compared.
        QVERIFY2(status.startsWith(QStringLiteral("Last updated: ")) && status.endsWith(note), qPrintable(status));
    }

    void errorBoxShowsRepliesAsPlainText()
    {
        // A page that looks like HTML is shown as it came, in a box that doesn't read markup.
        const QByteArray page = "<html><body><h1>Checking your browser...</h1></body></html>";
        f.server->setReply(ChartPath, { 200, page });
        auto form = f.makeForm(false);
        form->show();
        form->ButtonRefreshClick();
        // No answer is queued here, so a real box opens. The polling goes on only if that box runs
        // no event loop of its own: one that did would hold the wait until the box was closed.
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = form->findChild<QMessageBox *>()) && box->isVisible(), 5000);
        QCOMPARE(box->windowTitle(), QStringLiteral("ERROR"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QString::fromLatin1(page) + QStringLiteral("\r\n"));
        // The refresh isn't over until the box is answered; the click on OK below is what enables
        // the button.
        QVERIFY(!ui(form).ButtonRefresh->isEnabled());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(ui(form).ButtonRefresh->isEnabled());
    }

    void longReplyIsCutInTheBox()
    {
        // Megabytes that are no JSON: the box shows their start and how much was left out.
        const QByteArray reply = QByteArray("Service unavailable. ").repeated(100000);
        // 21 characters repeated 100,000 times make a reply of 2,100,000.
        f.server->setReply(ChartPath, { 200, reply });
        auto form = f.makeForm(false);
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        form->ButtonRefreshClick();
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 8000);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        // The limit covers the kept start and the closing note together.
        QVERIFY2(shown[0].text.size() < 5000, qPrintable(QString::number(shown[0].text.size())));
        QVERIFY(shown[0].text.startsWith(QStringLiteral("Service unavailable. Service unavailable.")));
        QVERIFY(shown[0].text.endsWith(QStringLiteral(" more characters left out)")));
    }

    void gzipReplyIsDecoded()
    {
        FakeServer::Reply reply { 200, ChartReplyJson({ { 1700000000000, 2.125 }, { 1700086400000, 0.0000123 } }) };
        reply.encoding = FakeServer::Reply::Encoding::Gzip;
        f.server->setReply(ChartPath, reply);
        auto form = f.makeForm(true);
        // The last price, 0.0000123, would read 0.00 with two decimals. The title gives it two
        // significant digits in exponent form instead.
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Chart1->title(), QStringLiteral("Bitcoin (btc): 1.2E-005 USD"), 5000);
        // 2.125 is exact in binary, so this pins the rounding of halves: it goes up to 2.13, where
        // rounding to even would give 2.12.
        QCOMPARE(ui(form).Chart1->yValue(0), 2.13);
    }

    void overlappingFetchesLastReplyWins()
    {
        // The first request answers once the test lets it, the second (for other days: identical requests
        // share one download) at once: the late one is drawn last and stays.
        FakeServer::Reply slow { 200, ChartReplyJson({ { 1700000000000, 111.0 } }) };
        // Held back until openGate() below, which makes the order of the two answers certain
        // without relying on delays.
        slow.held = true;
        FakeServer::Reply fast { 200, ChartReplyJson({ { 1700000000000, 222.0 } }) };
        f.server->setReplySequence(ChartPath, { slow, fast });
        auto form = f.makeForm(false);
        form->ButtonRefreshClick();
        // Replies go out in order of arrival, so the first request must have reached the server
        // before the second starts. Otherwise the second could be given the held reply.
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(ChartPath) >= 1, 3000);
        ui(form).SpinEdit1->setValue(30);
        form->ButtonRefreshClick();
        // A fetch is counted as soon as it is started, so both show here without a wait.
        QCOMPARE(form->runningFetches(), 2);

        // The first fetch to end enables the button while the other still runs.
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 5000);
        // The second request's reply is drawn while the first is still held.
        QCOMPARE(ui(form).Chart1->yValue(0), 222.0);
        QCOMPARE(form->runningFetches(), 1);
        f.server->openGate();
        QTRY_COMPARE_WITH_TIMEOUT(form->runningFetches(), 0, 5000);
        // The late reply replaces the newer one although it was asked for 365 days and the box now
        // says 30: what arrives last is drawn, whatever was asked last.
        QCOMPARE(ui(form).Chart1->yValue(0), 111.0);
        QCOMPARE(ui(form).Chart1->title(), QStringLiteral("Bitcoin (btc): 111.00 USD"));
    }

    void closingDuringAFetchCancelsIt()
    {
        FakeServer::Reply stalled { 200, ChartReplyJson({ { 1700000000000, 1.0 } }) };
        // Keeps both fetches unfinished, so that the form is destroyed while they run.
        stalled.stall = true;
        f.server->setReply(ChartPath, stalled);
        auto form = f.makeForm(false);
        form->ButtonRefreshClick();
        // Waiting until the request has arrived makes sure the download is really under way, not
        // just about to start.
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(ChartPath) >= 1, 3000);
        ui(form).SpinEdit1->setValue(30); // another request: identical ones would share one download
        form->ButtonRefreshClick();
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requestCount(ChartPath) >= 2, 3000);
        QCOMPARE(form->runningFetches(), 2);
        form.reset(); // joins both threads; must neither hang nor crash
    }

    void coinCurrencyAndDaysChangesRefresh()
    {
        // Answers for any coin, where setReply would cover a single path; the test moves from
        // Bitcoin to Ethereum.
        f.server->setHandler([](const FakeServer::Request &request) -> std::optional<FakeServer::Reply> {
            if (request.path.endsWith(QLatin1String("/market_chart")))
                return FakeServer::Reply { 200, ChartReplyJson({ { 1700000000000, 5.0 } }) };
            return std::nullopt;
        });
        auto form = f.makeForm(false);
        ui(form).ComboBox1->setCurrentIndex(ui(form).ComboBox1->findText(QStringLiteral("Ethereum (eth)")));
        form->ComboBox1Change();
        QTRY_VERIFY_WITH_TIMEOUT(
            f.server->requestCount(QStringLiteral("/api/v3/coins/ethereum/market_chart")) >= 1, 3000);
        QCOMPARE(f.storedValue(QStringLiteral("Cryptocurrency")), QStringLiteral("Ethereum (eth)"));

        // The sixth entry is stored by its shown text, "Bitcoin (Btc)", while the query carries
        // the symbol in lower case, "btc".
        ui(form).ComboBox2->setCurrentIndex(5);
        form->ComboBox2Change();
        // The total is compared, not just a minimum, so each change is expected to cause exactly
        // one request up to that moment.
        QTRY_VERIFY(f.server->requests().size() == 2);
        QCOMPARE(f.server->requests().last().query, QStringLiteral("vs_currency=btc&days=365"));
        QCOMPARE(f.storedValue(QStringLiteral("Price")), QStringLiteral("Bitcoin (Btc)"));

        ui(form).SpinEdit1->setValue(30);
        // Return takes the new number of days and starts the refresh by itself; setting the value
        // before it does not.
        QTest::keyClick(ui(form).SpinEdit1, Qt::Key_Return);
        QTRY_VERIFY(f.server->requests().size() == 3);
        QCOMPARE(f.server->requests().last().query, QStringLiteral("vs_currency=btc&days=30"));
        QCOMPARE(f.storedValue(QStringLiteral("Days")), QStringLiteral("30"));
        // Lets the last fetch finish, so that the form isn't destroyed with one still running.
        QTRY_COMPARE(form->runningFetches(), 0);
    }

    void typedDaysAreTakenByTheNextRefresh()
    {
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 5.0 } }) });
        auto form = f.makeForm(false);
        form->show();
        ui(form).SpinEdit1->setFocus();
        // With the old number selected, the typed digits replace it; otherwise they would be
        // inserted into it.
        ui(form).SpinEdit1->selectAll();
        QTest::keyClicks(ui(form).SpinEdit1, QStringLiteral("42"));
        // Typing alone starts nothing; the next refresh of any kind takes the new value.
        QTest::qWait(50);
        QCOMPARE(f.server->requestCount(ChartPath), 0);
        // Calls the timer's handler directly in place of waiting for the timer. It has to read the
        // box itself, as no editing signal has announced the 42.
        form->TimerRefreshTimer();
        QTRY_COMPARE(f.server->requestCount(ChartPath), 1);
        QCOMPARE(f.server->requests().last().query, QStringLiteral("vs_currency=usd&days=42"));
        QCOMPARE(f.storedValue(QStringLiteral("Days")), QStringLiteral("42"));
        QTRY_COMPARE(form->runningFetches(), 0);
    }

    void storedSelectionIsRestored()
    {
        // Days=0 lies below the range and is raised to 1. The currency is stored in capitals but
        // goes into the query in lower case.
        f.writeSettings("Days=0\r\nCryptocurrency=Solana (sol)\r\nPrice=EUR\r\n");
        auto form = f.makeForm(false);
        QCOMPARE(ui(form).SpinEdit1->value(), 1);
        QCOMPARE(ui(form).ComboBox1->currentText(), QStringLiteral("Solana (sol)"));
        QCOMPARE(form->coinId(), QStringLiteral("solana"));
        QCOMPARE(form->vsCurrency(), QStringLiteral("eur"));
        QCOMPARE(form->daysText(), QStringLiteral("1"));
    }

    void unknownStoredCoinKeepsBitcoin()
    {
        f.writeSettings("Cryptocurrency=Nothing (zzz)\r\nPrice=XYZ\r\n");
        auto form = f.makeForm(false);
        // An unknown coin leaves nothing selected, while the query still holds bitcoin. An unknown
        // currency is handled differently: the box falls back to USD.
        QCOMPARE(ui(form).ComboBox1->currentIndex(), -1);
        QCOMPARE(form->coinId(), QStringLiteral("bitcoin"));
        QCOMPARE(ui(form).ComboBox2->currentText(), QStringLiteral("USD"));
    }

    // The stored chart is read ahead for the query worked out from the settings; it must be the window's own.
    void startQueryIsTheWindows_data()
    {
        // The rows name no expected result. The test reads the same settings in two ways, through
        // StartChartQuery and through the window, and demands that both agree.
        QTest::addColumn<QByteArray>("settings");
        QTest::addRow("first start") << QByteArray();
        QTest::addRow("kept selection") << QByteArray("Days=30\r\nCryptocurrency=Solana (sol)\r\nPrice=EUR\r\n");
        QTest::addRow("days below the range") << QByteArray("Days=-5\r\n");
        QTest::addRow("days above the range") << QByteArray("Days=5000000\r\n");
        QTest::addRow("currency in other letters") << QByteArray("Price=eur\r\n");
        QTest::addRow("unknown currency") << QByteArray("Price=XYZ\r\n");
        QTest::addRow("unknown coin") << QByteArray("Cryptocurrency=Nothing (zzz)\r\n");
        QTest::addRow("coin in other letters") << QByteArray("Cryptocurrency=solana (sol)\r\n");
        QTest::addRow("no coin") << QByteArray("Cryptocurrency=\r\n");
        // The second favourite has the symbol y but no name, so the stored text consists of little
        // more than the symbol. Both readings have to build the entry's text alike to find it.
        QTest::addRow("names shorter than ids")
            << QByteArray("FavoriteIds=a,b,c\r\nFavoriteNames=A\r\nFavoriteSymbols=x,y\r\nCryptocurrency= (y)\r\n");
        // Both favourites show as "A (x)", so the stored text can't tell a from b. Both readings
        // must settle on the same one, or the chart read ahead would belong to another coin.
        QTest::addRow("same text twice") << QByteArray(
            "FavoriteIds=a,b\r\nFavoriteNames=A,A\r\nFavoriteSymbols=x,x\r\nCryptocurrency=A (x)\r\n");
    }

    void startQueryIsTheWindows()
    {
        QFETCH(QByteArray, settings);
        f.writeSettings(settings);
        Settings kept(f.folder + QStringLiteral("settings.ini"));
        kept.open();
        // Worked out before the form exists, from the file just as written, so that nothing the
        // window stores can influence it.
        const std::optional<ChartQueryKey> start = StartChartQuery(kept);
        auto form = f.makeForm(false);
        if (start) {
            QCOMPARE(form->coinId(), start->coinId);
            QCOMPARE(form->vsCurrency(), start->vsCurrency);
            QCOMPARE(form->daysText(), start->daysText);
        } else {
            // No kept coin among the favourites: the chart keeps its own query, which nothing was read ahead for.
            QCOMPARE(ui(form).ComboBox1->currentIndex(), -1);
        }
    }

    void shortFavouriteListsDoNotCrash()
    {
        f.writeSettings("FavoriteIds=a,b,c\r\nFavoriteNames=A\r\nFavoriteSymbols=x,y\r\n");
        auto form = f.makeForm(false);
        // The ids decide how many entries there are: three, though there is one name and two
        // symbols.
        QCOMPARE(ui(form).ComboBox1->count(), 3);
        QCOMPARE(ui(form).ComboBox1->itemText(0), QStringLiteral("A (x)"));
    }

    // --- The picker's OK, as the main window takes it ---

    void favouritesFromThePicker()
    {
        f.server->setReply(QStringLiteral("/api/v3/coins/ethereum/market_chart"),
            { 200, ChartReplyJson({ { 1700000000000, 2000.5 }, { 1700003600000, 2001.25 } }) });
        auto form = f.makeForm(false);
        // The arguments are parallel lists in the order symbols, ids, names; the entries at the
        // same place in each describe one coin. All three are strings, so swapping two would still
        // compile.
        QVERIFY(form->SaveFavorites(
            QStringLiteral("eth,btc"), QStringLiteral("ethereum,bitcoin"), QStringLiteral("Ethereum,Bitcoin")));

        // The three lists are written in the order symbols, ids, names.
        QFile file(f.folder + QStringLiteral("settings.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const qsizetype symbols = text.indexOf("FavoriteSymbols=eth,btc"),
                        ids = text.indexOf("FavoriteIds=ethereum,bitcoin"),
                        names = text.indexOf("FavoriteNames=Ethereum,Bitcoin");
        // indexOf gives -1 for a missing text, so asking that each position exceed the one before
        // also proves that all three lines are there.
        QVERIFY(symbols >= 0 && ids > symbols && names > ids);

        // The first coin is selected and charted.
        QCOMPARE(ui(form).ComboBox1->count(), 2);
        QCOMPARE(ui(form).ComboBox1->currentIndex(), 0);
        QCOMPARE(form->coinId(), QStringLiteral("ethereum"));
        // No refresh is called here: taking over the favourites starts the fetch, and the one
        // request counted below shows that it starts just once.
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Chart1->count(), 2, 5000);
        QCOMPARE(ui(form).Chart1->title(), QStringLiteral("Ethereum (eth): 2001.25 USD"));
        QCOMPARE(f.server->requests().size(), 1);
        QCOMPARE(f.server->requests()[0].path, QStringLiteral("/api/v3/coins/ethereum/market_chart"));
        QCOMPARE(f.storedValue(QStringLiteral("Cryptocurrency")), QStringLiteral("Ethereum (eth)"));
    }

    void emptyFavouritesFromThePicker()
    {
        auto form = f.makeForm(false);
        // An empty choice is accepted and saved like any other, which leaves the box without
        // entries.
        QVERIFY(form->SaveFavorites(QString(), QString(), QString()));
        QCOMPARE(ui(form).ComboBox1->count(), 0);
        QCOMPARE(f.storedValue(QStringLiteral("FavoriteIds")), QString());
        // Nothing to chart: no request, none started (a refresh starts its fetch at once) and no timer
        // that would start one later; the query keeps its coin.
        QVERIFY(!ui(form).TimerStart->isActive());
        QVERIFY(!ui(form).TimerRefresh->isActive());
        QCOMPARE(f.server->requests().size(), 0);
        QCOMPARE(form->coinId(), QStringLiteral("bitcoin"));
        QCOMPARE(form->runningFetches(), 0);
    }

    // --- Applying replies that read only in part ---

    void partlyReadableReplies_data()
    {
        // For each reply: the points expected in both charts, whether the title changes, whether
        // the status and the credit are set, and how many boxes appear.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("prices");
        QTest::addColumn<int>("caps");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<int>("boxes");
        // A missing market_caps counts as an empty list, not as a failure, so the reply is
        // complete: title, status and credit are all set.
        QTest::newRow("no market caps") << QByteArray("{\"prices\":[[1700000000000,5],[1700003600000,6]]}") << 2 << 0
                                        << true << true << 0;
        // Reading stops at "abc". The point before it is kept, the one after it is lost, and the
        // market caps are not reached at all although they could be read. Without the full prices
        // there is no last price for the title.
        QTest::newRow("stop in prices") << QByteArray(
            "{\"prices\":[[1700000000000,5],\"abc\",[1700003600000,6]],\"market_caps\":[[1,2]]}")
                                        << 1 << 0 << false << false << 0;
        // The prices were complete before reading stopped, so the title is set. The market caps
        // keep their first point, and the status doesn't claim an update.
        QTest::newRow("stop in market caps")
            << QByteArray("{\"prices\":[[1700000000000,5],[1700003600000,6]],\"market_caps\":[[1700000000000,9],"
                          "\"abc\",[1700003600000,9]]}")
            << 2 << 1 << true << false << 0;
        // Only text that is no JSON brings up the box in these rows.
        QTest::newRow("nothing readable") << QByteArray("not a reply") << 0 << 0 << false << false << 1;
        // Valid JSON of the wrong shape changes nothing and shows no box.
        QTest::newRow("not an object") << QByteArray("[[1,2]]") << 0 << 0 << false << false << 0;
    }

    void partlyReadableReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, prices);
        QFETCH(int, caps);
        QFETCH(bool, titled);
        QFETCH(bool, updated);
        QFETCH(int, boxes);
        f.server->setReply(ChartPath, { 200, reply });
        auto form = f.makeForm(false);
        // The caption before any chart, kept to tell below whether the refresh gave the chart a
        // title.
        const QString caption = ui(form).Chart1->title();
        Dialogs::takeShown();
        // Queued only where a box is expected, so no answer is left over. An unexpected box would
        // stay open, keep the button disabled and so fail the wait below.
        if (boxes > 0)
            Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        form->ButtonRefreshClick();
        QVERIFY(!ui(form).ButtonRefresh->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).ButtonRefresh->isEnabled(), 5000);
        QCOMPARE(Dialogs::takeShown().size(), boxes);
        QCOMPARE(ui(form).Chart1->count(), prices);
        QCOMPARE(ui(form).Chart2->count(), caps);
        QCOMPARE(ui(form).Chart1->title() != caption, titled);
        QCOMPARE(ui(form).Label5->text().startsWith(QStringLiteral("Last updated: ")), updated);
        QCOMPARE(ui(form).Label4->text().isEmpty(), !updated);
    }
};

// Makes a QApplication, which widgets need, and runs the tests. The class is declared in a source
// file, so its moc output has to be included after it.
QTEST_MAIN(TestAppForm)
#include "tst_appform.moc"
