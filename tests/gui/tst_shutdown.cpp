// Ending the program while a chart download, the coin list download or the update check is under way, or
// while the ERROR box is open: the window closes, the downloads are cancelled and their threads joined,
// by the cancel at exit, not by the downloads' own limits.

#include "appfixture.h"
#include "support/rawserver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }
    void closingEndsQuickly_data();
    void closingEndsQuickly();

private:
    AppFixture f;
};

enum class During { ChartDownload, ErrorBox, CatalogueDownload, UpdateCheck };
Q_DECLARE_METATYPE(During)

void TestShutdown::closingEndsQuickly_data()
{
    QTest::addColumn<During>("during");
    QTest::newRow("during a chart download") << During::ChartDownload;
    QTest::newRow("while the ERROR box is open") << During::ErrorBox;
    QTest::newRow("during a coin list download") << During::CatalogueDownload;
    QTest::newRow("during the update check") << During::UpdateCheck;
}

void TestShutdown::closingEndsQuickly()
{
    QFETCH(During, during);
    // A steady stream that none of the downloads' limits cuts for a quarter of a minute: only the cancel
    // at exit can end a download before the server ends it.
    RawServer server([during](const QByteArray &) {
        return during == During::ErrorBox
            ? RawServer::reply("HTTP/1.1 200 OK", "<html>Checking your browser...</html>", "text/html")
            : RawServer::steadyStream(15);
    });
    f.pointAt(server.baseUrl());
    // The program's own limits: without the cancel at exit, these downloads would run for seconds.
    f.updateCheck = during == During::UpdateCheck; // it starts a second after the window
    std::unique_ptr<TAppForm> form = f.makeForm(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (during == During::CatalogueDownload)
        ui(form).Button1->click(); // the coin picker, which downloads the coin list as it opens
    else if (during != During::UpdateCheck)
        ui(form).ButtonRefresh->click();
    QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 1, 10000);
    QPointer<QMessageBox> box;
    if (during == During::ErrorBox) {
        QTRY_VERIFY(!form->findChildren<QMessageBox *>().isEmpty());
        box = form->findChildren<QMessageBox *>().first();
        QTRY_VERIFY(box->isVisible());
        QVERIFY(box->text().startsWith("<html>Checking your browser...</html>"));
    } else {
        // Well into the body: the head and a few of its pieces have gone out.
        QTRY_VERIFY_WITH_TIMEOUT(server.stepsSent() >= 4, 10000);
    }
    QCOMPARE(form->runningFetches(), during == During::ChartDownload || during == During::ErrorBox ? 1 : 0);

    QVERIFY(form->close());
    QCOMPARE(f.quits, 1);
    if (box)
        QVERIFY(!box->isVisible());
    form.reset(); // what the program's entry does once the event loop has ended
    // The download was given up mid-stream: the server saw the client hang up.
    if (during != During::ErrorBox)
        QTRY_COMPARE_WITH_TIMEOUT(server.hangUps(), 1, 10000);
    QCOMPARE(server.connections(), 1);
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
