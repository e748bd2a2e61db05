// The desktop notification over D-Bus, against a fake notification service on a private session bus.
#include "desktop/desktopnotification.h"
#include "support/privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Stands in for the desktop's notification service. The interface name in Q_CLASSINFO is the one
// under which the exported slot is reached, so it has to be the standard one.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received; // app name, summary, body of each notification

public slots:
    // The parameter types form the D-Bus signature of the call; changing one would keep the call
    // from reaching this slot. The parameters the test has no use for are left unnamed.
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
    PrivateSessionBus m_bus;
    QString m_busAddress;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the tests of the whole class, not just this function.
        if (PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_busAddress = m_bus.start();
        QVERIFY(!m_busAddress.isEmpty());
        // Set before any test runs, so that a session bus connection opened from then on leads to
        // the private bus and not to the user's desktop.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    }

    void cleanupTestCase() { m_bus.stop(); }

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
        // The fake lives in this same thread, so the call arrives only while the event loop runs;
        // QTRY_COMPARE keeps it running. One notification adds three entries.
        QTRY_COMPARE(fake.received.size(), 3);
        QCOMPARE(fake.received,
            (QStringList { QStringLiteral("Pricelume"), QStringLiteral("Price alert"),
                QStringLiteral("A&lt;b&gt; &amp; C rose to 1.00 USD") }));
        // Gives a fallback that comes late the time to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(fallbacks, 0);

        // Only the name is given up. The fake stays registered on its connection, so the unchanged
        // count below proves that the second text did not reach it.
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
