// The main window's features that depend on the window system: what Stay on Top and Minimize To System Tray
// say where they can't work, minimising to the tray and the tray's menu, the placement where positions are
// unknown, and where the update notice shows. The platform and the tray are told through the window's start
// options, so each row runs anywhere; the suite runs this test under a headless weston too (Qt's Wayland
// platform), where realPlatform meets Wayland itself.

#include "app/makerservices.h"
#include "appfixture.h"
#include "desktop/waylandtitlebars.h"
#include "desktop/windowsystem.h"
#include "services/about.h"
#include "services/newversion.h"
#include "support/fakemaker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QtTest>

namespace {

const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");

QMenu *MenuOf(QAction *item)
{
    for (QObject *object : item->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(object))
            return menu;
    }
    return nullptr;
}

// The item's tooltip as its menu shows it: an item without one of its own shows none.
QString ShownToolTip(QAction *item)
{
    const QMenu *menu = MenuOf(item);
    if (!menu || !menu->toolTipsVisible() || item->toolTip() == item->text().remove(u'&'))
        return {};
    return item->toolTip();
}

bool RunsOnWayland()
{
    return IsWaylandPlatform(QGuiApplication::platformName());
}

} // namespace

class TestWindowSystem : public QObject
{
    Q_OBJECT

    AppFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // --- Stay on Top and Minimize To System Tray: enabled, or disabled and saying why ---

    void featureItems_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("titleBars"); ///< a CompositorTitleBars
        QTest::addColumn<bool>("stayOnTop");
        QTest::addColumn<QString>("stayOnTopTip"); ///< a part of the tooltip; empty: none
        QTest::addColumn<bool>("minimizeToTray");
        QTest::addColumn<QString>("minimizeToTrayTip");
        const int unknown = int(CompositorTitleBars::Unknown);
        const int compositor = int(CompositorTitleBars::Compositor), client = int(CompositorTitleBars::Client);
        const QString keepAbove = QStringLiteral("\"Keep Above Others\" on KDE Plasma");
        const QString noTray = QStringLiteral("no system tray");
        const QString stays = QStringLiteral("minimises to the taskbar as usual");
        QTest::newRow("X11 with a tray") << "xcb" << true << unknown << true << "" << true << "";
        QTest::newRow("X11 without a tray") << "xcb" << false << unknown << true << "" << false << noTray;
        QTest::newRow("Wayland, KDE's title bars, a tray")
            << "wayland" << true << compositor << false << keepAbove << true << stays;
        QTest::newRow("Wayland, Qt's title bars, a tray")
            << "wayland" << true << client << false << keepAbove << true << "";
        QTest::newRow("Wayland without a tray")
            << "wayland" << false << unknown << false << keepAbove << false << noTray;
        QTest::newRow("Wayland through EGL") << "wayland-egl" << true << unknown << false << keepAbove << true << stays;
        QTest::newRow("offscreen") << "offscreen" << false << unknown << true << "" << false << noTray;
    }

    void featureItems()
    {
        QFETCH(QString, platform);
        QFETCH(bool, tray);
        QFETCH(int, titleBars);
        QFETCH(bool, stayOnTop);
        QFETCH(QString, stayOnTopTip);
        QFETCH(bool, minimizeToTray);
        QFETCH(QString, minimizeToTrayTip);
        f.platform = platform;
        f.trayAvailable = tray;
        f.titleBars = CompositorTitleBars(titleBars);
        f.writeSettings("StayOnTop=ON\r\nMinimizeToSystemTray=ON\r\n");
        auto form = f.makeForm(false);
        const AppWindow window(*form);

        QCOMPARE(window.StayonTop1->isEnabled(), stayOnTop);
        QCOMPARE(window.MinimizeToSystemTray1->isEnabled(), minimizeToTray);
        const QString stayShown = ShownToolTip(window.StayonTop1);
        const QString trayShown = ShownToolTip(window.MinimizeToSystemTray1);
        QVERIFY2(
            stayOnTopTip.isEmpty() ? stayShown.isEmpty() : stayShown.contains(stayOnTopTip), qPrintable(stayShown));
        QVERIFY2(minimizeToTrayTip.isEmpty() ? trayShown.isEmpty() : trayShown.contains(minimizeToTrayTip),
            qPrintable(trayShown));
        // The watch runs only where it can do something; the user's choices stay as they were set.
        QCOMPARE(window.TimerStayOnTop->isActive(), stayOnTop);
        QVERIFY(window.StayonTop1->isChecked());
        QVERIFY(window.MinimizeToSystemTray1->isChecked());
        QCOMPARE(f.storedValue(QStringLiteral("StayOnTop")), QStringLiteral("ON"));
        QCOMPARE(f.storedValue(QStringLiteral("MinimizeToSystemTray")), QStringLiteral("ON"));
    }

    void trayComingLaterEnablesTheItem()
    {
        f.platform = QStringLiteral("xcb");
        f.trayAvailable = false;
        auto form = f.makeForm(false);
        QAction *item = ui(form).MinimizeToSystemTray1;
        QVERIFY(!item->isEnabled());
        // The panel with the tray starts after the program (as at a login): the menu asks again as it opens.
        f.trayAvailable = true;
        emit MenuOf(item)->aboutToShow();
        QVERIFY(item->isEnabled());
        QCOMPARE(ShownToolTip(item), QString());
    }

    // --- The tray: a minimise that the window sees, and the icon's menu ---

    void minimiseGoesToTheTray_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("X11") << "xcb";
        QTest::newRow("Wayland") << "wayland";
    }

    void minimiseGoesToTheTray()
    {
        QFETCH(QString, platform);
        f.platform = platform;
        f.titleBars = CompositorTitleBars::Client;
        f.writeSettings("MinimizeToSystemTray=ON\r\n");
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QSystemTrayIcon *tray = ui(form).TrayIcon1;
        QVERIFY(!tray->isVisible());
        // As Qt's own title bar minimises a window: through its native window. (On Wayland Qt reports the
        // window minimised only for a moment, as the compositor tells nothing back.)
        form->windowHandle()->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(tray->isVisible());
        QVERIFY(!form->isVisible());
        QCOMPARE(tray->toolTip(), QStringLiteral("QUORVEL - Pricelume"));

        form->findChild<QAction *>(QStringLiteral("TrayShow1"))->trigger();
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QVERIFY(!tray->isVisible());
    }

    void trayMenu()
    {
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 1.5 } }) });
        auto form = f.makeForm(false);
        QMenu *menu = ui(form).TrayIcon1->contextMenu();
        QVERIFY(menu);
        QStringList items;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                items << action->text();
        }
        QCOMPARE(items, QStringList({ "Show", "Refresh", "Quit" }));

        // Refresh takes the Refresh button's path: a download.
        QAction *refresh = form->findChild<QAction *>(QStringLiteral("TrayRefresh1"));
        emit menu->aboutToShow();
        QVERIFY(refresh->isEnabled());
        refresh->trigger();
        QVERIFY(!ui(form).ButtonRefresh->isEnabled());
        // While it runs, the menu's Refresh waits as the button does.
        emit menu->aboutToShow();
        QVERIFY(!refresh->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Chart1->count(), 1, 5000);
        QCOMPARE(f.server->requestCount(ChartPath), 1);

        // Quit ends the program as Exit does.
        QCOMPARE(f.quits, 0);
        form->findChild<QAction *>(QStringLiteral("TrayQuit1"))->trigger();
        QCOMPARE(f.quits, 1);
    }

    // --- Placement: where positions are unknown, sizes and the maximised state only ---

    void placement_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("positionsKnown");
        QTest::newRow("X11") << "xcb" << true;
        QTest::newRow("Wayland") << "wayland" << false;
    }

    void placement()
    {
        QFETCH(QString, platform);
        QFETCH(bool, positionsKnown);
        if (positionsKnown && RunsOnWayland())
            QSKIP("a Wayland client can't place its window");
        f.platform = platform;
        f.writeSettings("Left=7\r\nTop=9\r\nWidth=600\r\nHeight=350\r\n");
        auto form = f.makeForm(false);
        QCOMPARE(form->size(), QSize(600, 350));
        if (positionsKnown)
            QCOMPARE(form->pos(), QPoint(7, 9));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        form->move(40, 50);
        form->resize(650, 380);
        QTRY_COMPARE(f.storedValue(QStringLiteral("Width")), QStringLiteral("650"));
        QCOMPARE(f.storedValue(QStringLiteral("Height")), QStringLiteral("380"));
        QCOMPARE(f.storedValue(QStringLiteral("WindowState")), QStringLiteral("Normal"));
        // A position the platform doesn't know is never written; the one stored stays for a desktop that does.
        QCOMPARE(f.storedValue(QStringLiteral("Left")), positionsKnown ? QStringLiteral("40") : QStringLiteral("7"));
        QCOMPARE(f.storedValue(QStringLiteral("Top")), positionsKnown ? QStringLiteral("50") : QStringLiteral("9"));

        form->showMaximized();
        QTRY_COMPARE(f.storedValue(QStringLiteral("WindowState")), QStringLiteral("Maximized"));
    }

    // --- The update notice: at the screen's top right, or inside the window on Wayland ---

    void noticePlace_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("inside");
        QTest::newRow("X11") << "xcb" << false;
        QTest::newRow("Wayland") << "wayland" << true;
    }

    void noticePlace()
    {
        QFETCH(QString, platform);
        QFETCH(bool, inside);
        FakeMaker maker;
        maker.setOfferedVersion(QStringLiteral("2.5"));
        maker.serve(*f.server);
        f.platform = platform;
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The check's timer, ticked here instead of once a second.
        MakerServices *services = form->findChild<MakerServices *>();
        QTRY_VERIFY_WITH_TIMEOUT((services->TimerCheckerTimer(), form->newVersionNotice()), 10000);
        TNewVer *notice = form->newVersionNotice();
        QCOMPARE(notice->Label1->text(), QStringLiteral("UPDATE AVAILABLE"));
        QCOMPARE(notice->Label2->text(), QStringLiteral("Click to download Pricelume 2.5"));
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->isWindow(), !inside);
        if (inside) {
            // A part of the main window, at its charts' bottom right.
            const QWidget *charts = ui(form).PanelCharts;
            QCOMPARE(notice->parentWidget(), charts);
            QCOMPARE(notice->window(), form.get());
            QTRY_COMPARE(notice->geometry(), QRect(charts->width() - 325, charts->height() - 73, 320, 68));
            // The window made smaller keeps it at the bottom right.
            form->resize(form->width() - 60, form->height() - 40);
            QTRY_COMPARE(notice->geometry(), QRect(charts->width() - 325, charts->height() - 73, 320, 68));
        } else {
            QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
            QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(notice->parentWidget(), nullptr);
        }
        notice->Button1Click();
        QTRY_VERIFY(!notice->isVisible());
    }

    // --- The About box: a caption of its own on Wayland ---

    void aboutCaption_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("ownCaption");
        QTest::newRow("X11") << "xcb" << false;
        QTest::newRow("Wayland") << "wayland" << true;
    }

    void aboutCaption()
    {
        QFETCH(QString, platform);
        QFETCH(bool, ownCaption);
        f.platform = platform;
        auto form = f.makeForm(false);
        ui(form).About1->trigger();
        QPointer<TAboutBox> box = OpenWindow<TAboutBox>();
        QVERIFY(box);
        QCOMPARE(box->Caption != nullptr, ownCaption);
        QCOMPARE(bool(box->windowFlags() & Qt::FramelessWindowHint), ownCaption);
        box->close();
        QTRY_VERIFY(box.isNull());
    }

    // --- This machine's own window system: on Wayland, Wayland itself ---

    void realPlatform()
    {
        f.trayAvailable.reset();
        f.writeSettings("StayOnTop=ON\r\n");
        auto form = f.chartedForm(ChartPath, ChartReplyJson({ { 1700000000000, 1.5 }, { 1700000300000, 1.6 } }));
        QVERIFY(form);
        QCOMPARE(ui(form).Chart1->count(), 2);
        const WindowSystem system { QGuiApplication::platformName(), QSystemTrayIcon::isSystemTrayAvailable() };
        QCOMPARE(ui(form).StayonTop1->isEnabled(), StayOnTopItem(system).enabled);
        QCOMPARE(ui(form).TimerStayOnTop->isActive(), CanStayOnTop(system.platform));
        QCOMPARE(ui(form).MinimizeToSystemTray1->isEnabled(), MinimizeToTrayItem(system).enabled);
        if (!RunsOnWayland())
            return;
        QVERIFY(!ui(form).StayonTop1->isEnabled());
        // weston offers no server-side title bars: Qt keeps drawing its own, and the window has one.
        QCOMPARE(AskCompositorTitleBars(), CompositorTitleBars::Client);
        QVERIFY2(form->frameGeometry().height() > form->geometry().height(),
            qPrintable(QStringLiteral("%1 %2").arg(form->frameGeometry().height()).arg(form->geometry().height())));
    }
};

QTEST_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
