// Ending the program while a chart download is under way, or while its ERROR box is open: the window
// closes, its downloads are cancelled and their threads joined, all within a second.

#include "app/main.h"
#include "platform/dialogs.h"
#include "support/rawserver.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void closingEndsQuickly_data();
    void closingEndsQuickly();

private:
    std::unique_ptr<TAppForm> makeForm(const QString &apiBase);
    QTemporaryDir m_dir;
    int m_quits = 0;
};

void TestShutdown::init()
{
    m_quits = 0;
    Dialogs::takeShown();
}

std::unique_ptr<TAppForm> TestShutdown::makeForm(const QString &apiBase)
{
    const QString folder = m_dir.path() + u'/';
    QFile endpoints(folder + QStringLiteral("endpoints.ini"));
    if (!endpoints.open(QIODevice::WriteOnly))
        return nullptr;
    endpoints.write(("[Endpoints]\r\nCoinGeckoApi=" + apiBase + "\r\nMakerSite=" + apiBase + "\r\n").toUtf8());
    endpoints.close();
    AppStartOptions options;
    options.dataFolder = folder;
    options.startFirstRefresh = false;
    options.locale = LocaleFormats::enUS();
    options.quit = [this] { ++m_quits; };
    options.startDetached = [](const QString &, const QStringList &) { return true; };
    options.openUrl = [](const QUrl &) {};
    // The program's own limits: without the cancel at exit, these downloads would run for seconds.
    return std::make_unique<TAppForm>(options);
}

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
    std::unique_ptr<TAppForm> form = makeForm(server.baseUrl());
    QVERIFY(form);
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
    QCOMPARE(m_quits, 1);
    if (errorBox)
        QVERIFY(!box || !box->isVisible());
    form.reset(); // what the program's entry does once the event loop has ended
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
