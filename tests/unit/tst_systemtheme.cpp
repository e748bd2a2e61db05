/*
 * Checks how the desktop's dark preference is found: by decoding a reply, from an override, and by
 * a D-Bus call. The setup starts a private bus, points the session bus address at it and exports a
 * fake portal that lives on a second thread. A test that needs the portal claims its service name,
 * sets its mode, calls SystemPrefersDark() and gives the name up again. Without dbus-daemon the
 * portal pointer stays null, and those tests skip or stop early.
 */
#include "desktop/systemtheme.h"
#include "support/privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

const char *const PortalService = "org.freedesktop.portal.Desktop";
const char *const PortalPath = "/org/freedesktop/portal/desktop";

// How the fake settings portal answers.
enum class PortalMode { Dark, Light, NoPreference, OldDark, Hanging, WrongType };

// A stand-in for the desktop's settings portal, living on its own thread so that the blocking call
// under test can be answered.
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Atomic because the test thread sets it while the slots read it on the portal's thread.
    std::atomic<PortalMode> mode { PortalMode::Dark };
    std::atomic<int> readCalls { 0 };

public slots:
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key)
    {
        if (mode == PortalMode::OldDark) {
            // Once an error reply is sent, Qt ignores the slot's return value, so the empty
            // variant never reaches the caller.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return answer(nameSpace, key);
    }

    // The older method wraps the value in one more variant.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        // Counted before the key is checked, so a call that ends in an error counts too.
        ++readCalls;
        return QDBusVariant(QVariant::fromValue(answer(nameSpace, key)));
    }

private:
    QDBusVariant answer(const QString &nameSpace, const QString &key)
    {
        // Any other key gets an error, so a caller that asks for the wrong setting can't pass by
        // luck.
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        switch (mode.load()) {
        case PortalMode::Dark:
        // Same value as Dark: the two modes differ in ReadOne, which refuses the call for OldDark.
        case PortalMode::OldDark:
            return QDBusVariant(QVariant(uint(1)));
        case PortalMode::Light:
            return QDBusVariant(QVariant(uint(2)));
        case PortalMode::NoPreference:
            return QDBusVariant(QVariant(uint(0)));
        case PortalMode::WrongType:
            return QDBusVariant(QVariant(QStringLiteral("1")));
        case PortalMode::Hanging:
            setDelayedReply(true); // and never answer
            return {};
        }
        return {};
    }
};

} // namespace

// Lets PortalMode travel through a test data column, which stores its values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PortalMode)

class TestSystemTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void readsColorScheme_data();
    void readsColorScheme();
    void overrideAnswersWithoutAsking();
    void asksThePortal_data();
    void asksThePortal();
    void missingPortalMeansLight();

private:
    PrivateSessionBus m_bus;
    QThread m_portalThread;
    // Null when dbus-daemon wasn't found; the tests take that as the sign that there is no bus to
    // ask.
    FakeSettingsPortal *m_portal = nullptr;
    QString m_busAddress;
};

void TestSystemTheme::initTestCase()
{
    // A private session bus that knows no activatable services, so the desktop's real portal can't answer.
    if (PrivateSessionBus::daemonPath().isEmpty())
        return;
    m_busAddress = m_bus.start();
    QVERIFY(!m_busAddress.isEmpty());
    // Set before the program's first use of the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());

    // A named connection of its own, so calls from the session bus connection go through the
    // daemon. Later tests find it again by this name.
    QDBusConnection portalBus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("fakeportal"));
    QVERIFY(portalBus.isConnected());
    // Created without a parent, since an object with a parent can't move to another thread. It is
    // deleted when that thread finishes.
    m_portal = new FakeSettingsPortal;
    m_portal->moveToThread(&m_portalThread);
    connect(&m_portalThread, &QThread::finished, m_portal, &QObject::deleteLater);
    m_portalThread.start();
    // Exports the object but claims no service name, so the portal can't be reached by its name
    // until a test registers it.
    QVERIFY(portalBus.registerObject(QLatin1String(PortalPath), m_portal, QDBusConnection::ExportAllSlots));
}

void TestSystemTheme::cleanupTestCase()
{
    if (m_portal) {
        // Calls are cut off first, then the thread ends and deletes the portal. The wait matters:
        // a QThread must not be destroyed while it still runs.
        QDBusConnection::disconnectFromBus(QStringLiteral("fakeportal"));
        m_portalThread.quit();
        m_portalThread.wait();
    }
    m_bus.stop();
}

void TestSystemTheme::cleanup()
{
    // Runs after each test and each data row, even a failed one, so an override can't leak into
    // the next.
    SetSystemPrefersDarkOverride(std::nullopt);
}

void TestSystemTheme::readsColorScheme_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("dark");

    // Adds one D-Bus variant layer. Applied twice it gives the form that Read returns.
    const auto wrapped = [](const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("plain 1") << QVariant(uint(1)) << true;
    QTest::newRow("ReadOne form, 1") << wrapped(uint(1)) << true;
    QTest::newRow("Read form, 1") << wrapped(wrapped(uint(1))) << true;
    QTest::newRow("variant in variant, 1") << QVariant::fromValue(QVariant(uint(1))) << true;
    QTest::newRow("signed 1") << wrapped(int(1)) << true;
    QTest::newRow("no preference") << wrapped(wrapped(uint(0))) << false;
    QTest::newRow("prefer light") << wrapped(wrapped(uint(2))) << false;
    QTest::newRow("unknown value") << wrapped(uint(7)) << false;
    QTest::newRow("missing") << QVariant() << false;
    QTest::newRow("empty wrapper") << wrapped(QVariant()) << false;
    // Both this text and a true bool would convert to the number 1, so the decoder has to look at
    // the type and not just convert.
    QTest::newRow("text 1") << wrapped(QStringLiteral("1")) << false;
    QTest::newRow("bool") << wrapped(true) << false;
}

void TestSystemTheme::readsColorScheme()
{
    QFETCH(QVariant, reply);
    QFETCH(bool, dark);
    QCOMPARE(ColorSchemePrefersDark(reply), dark);
}

void TestSystemTheme::overrideAnswersWithoutAsking()
{
    SetSystemPrefersDarkOverride(true);
    QCOMPARE(SystemPrefersDark(), true);
    if (!m_portal)
        return;
    // With a portal that says the opposite, the override still wins until it is cleared.
    QDBusConnection portalBus(QStringLiteral("fakeportal"));
    QVERIFY(portalBus.registerService(QLatin1String(PortalService)));
    // The portal says dark while the override says light, so the two sources can't be confused.
    m_portal->mode = PortalMode::Dark;
    SetSystemPrefersDarkOverride(false);
    QCOMPARE(SystemPrefersDark(), false);
    SetSystemPrefersDarkOverride(std::nullopt);
    // Dark again once the override is gone: the answer now comes from the portal, and the earlier
    // false must not stick.
    QCOMPARE(SystemPrefersDark(), true);
    QVERIFY(portalBus.unregisterService(QLatin1String(PortalService)));
}

void TestSystemTheme::asksThePortal_data()
{
    QTest::addColumn<PortalMode>("mode");
    QTest::addColumn<bool>("dark");

    QTest::newRow("prefer dark") << PortalMode::Dark << true;
    QTest::newRow("prefer light") << PortalMode::Light << false;
    QTest::newRow("no preference") << PortalMode::NoPreference << false;
    QTest::newRow("older portal without ReadOne") << PortalMode::OldDark << true;
    QTest::newRow("value of the wrong type") << PortalMode::WrongType << false;
    // The call has to give up by itself here, and no answer counts as light.
    QTest::newRow("portal never answers") << PortalMode::Hanging << false;
}

void TestSystemTheme::asksThePortal()
{
    if (!m_portal)
        QSKIP("dbus-daemon is not installed");
    QFETCH(PortalMode, mode);
    QFETCH(bool, dark);

    QDBusConnection portalBus(QStringLiteral("fakeportal"));
    QVERIFY(portalBus.registerService(QLatin1String(PortalService)));
    m_portal->mode = mode;
    // All rows share one portal object, so the count starts again for each.
    m_portal->readCalls = 0;
    QCOMPARE(SystemPrefersDark(), dark);
    // Read is only the fall-back for portals that lack ReadOne.
    QCOMPARE(m_portal->readCalls.load(), mode == PortalMode::OldDark ? 1 : 0);
    // Given up again because missingPortalMeansLight() requires that nobody owns the name.
    QVERIFY(portalBus.unregisterService(QLatin1String(PortalService)));
}

void TestSystemTheme::missingPortalMeansLight()
{
    if (!m_portal)
        QSKIP("dbus-daemon is not installed");
    // Checks the precondition first: with an owner on the bus, a false answer would prove nothing
    // about a missing portal.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(PortalService)));
    QCOMPARE(SystemPrefersDark(), false);
}

QTEST_GUILESS_MAIN(TestSystemTheme)
#include "tst_systemtheme.moc"
