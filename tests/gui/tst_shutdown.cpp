// Ending the program while a chart download is under way, or while its ERROR box is open: the window
// closes, its downloads are cancelled and their threads joined, all within a second.

#include "appfixture.h"
#include "support/rawserver.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>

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

void TestShutdown::closingEndsQuickly_data()
{
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("during a download") << false;
    QTest::newRow("while the ERROR box is open") << true;
}

void TestShutdown::closingEndsQuickly()
{
    QFETCH(bool, errorBox);
    // A server that trickles a byte every 200 ms keeps the read time-out from ever firing.
    RawServer server([errorBox](const QByteArray &) {
        return errorBox ? RawServer::reply("HTTP/1.1 200 OK", "<html>Checking your browser...</html>", "text/html")
                        : RawServer::trickle(QByteArray(100000, ' '), 1, 200);
    });
    f.pointAt(server.baseUrl());
    // The program's own limits: without the cancel at exit, these downloads would run for seconds.
    std::unique_ptr<TAppForm> form = f.makeForm(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->ButtonRefresh->click();
    QTRY_COMPARE(server.connections(), 1);
    QPointer<QMessageBox> box;
    if (errorBox) {
        QTRY_VERIFY(!form->findChildren<QMessageBox *>().isEmpty());
        box = form->findChildren<QMessageBox *>().first();
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), "<html>Checking your browser...</html>\r\n");
    } else {
        QTest::qWait(300); // well into the body
    }
    QCOMPARE(form->runningFetches(), 1);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(form->close());
    QCOMPARE(f.quits, 1);
    if (errorBox)
        QVERIFY(!box || !box->isVisible());
    form.reset(); // what the program's entry does once the event loop has ended
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
