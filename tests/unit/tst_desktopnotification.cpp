// The desktop notification over D-Bus, against a fake notification service on a private session bus.
#include "platform/desktopnotification.h"
#include "support/privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received; // app name, summary, body of each notification

public slots:
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
        const QStringList &, const QVariantMap &, int)
    {
        received << appName << summary << body;
        return 1;
    }
};

class TestDesktopNotification : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_busDir;
    QProcess m_busDaemon;
    QString m_busAddress;

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PrivateSessionBusConfig(m_busDir.path()));
        file.close();
        m_busDaemon.start(daemon,
            { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        QVERIFY(m_busDaemon.waitForStarted());
        QVERIFY(m_busDaemon.waitForReadyRead(10000));
        m_busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
        QVERIFY(!m_busAddress.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    }

    void cleanupTestCase()
    {
        if (m_busDaemon.state() != QProcess::NotRunning) {
            m_busDaemon.terminate();
            m_busDaemon.waitForFinished(5000);
        }
    }

    // With the service there, it gets the texts (the body escaped, as servers may read it as markup) and nothing
    // falls back; without it, the fallback runs.
    void notifiesOrFallsBack()
    {
        QDBusConnection service = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("notifications"));
        QVERIFY(service.isConnected());
        FakeNotifications fake;
        QVERIFY(service.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

        QObject context;
        int fallbacks = 0;
        ShowDesktopNotification(QStringLiteral("Pricelume"), QStringLiteral("Price alert"),
            QStringLiteral("A<b> & C rose to 1.00 USD"), &context, [&] { ++fallbacks; });
        QTRY_COMPARE(fake.received.size(), 3);
        QCOMPARE(fake.received,
            (QStringList { QStringLiteral("Pricelume"), QStringLiteral("Price alert"),
                QStringLiteral("A&lt;b&gt; &amp; C rose to 1.00 USD") }));
        QTest::qWait(50);
        QCOMPARE(fallbacks, 0);

        QVERIFY(service.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        ShowDesktopNotification(QStringLiteral("Pricelume"), QStringLiteral("Price alert"), QStringLiteral("text"),
            &context, [&] { ++fallbacks; });
        QTRY_COMPARE_WITH_TIMEOUT(fallbacks, 1, 7000);
        QCOMPARE(fake.received.size(), 3);
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }
};

QTEST_MAIN(TestDesktopNotification)
#include "tst_desktopnotification.moc"
