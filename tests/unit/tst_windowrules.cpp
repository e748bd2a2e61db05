/*
 * Runs the window system's pure decision functions through two tables. One gives a platform name
 * and whether it counts as Wayland; the other gives the user's setting and the compositor's
 * answer. No application object is created, so these functions must not need one.
 */
#include "desktop/windowsystem.h"

#include <QtTest>

// The window system's rules that need no window: which platforms report positions, keep a window on top and
// show the notice inside the window, and when Qt's title bars are left to the compositor.
class TestWindowRules : public QObject
{
    Q_OBJECT

private slots:
    void platforms_data();
    void platforms();
    void titleBars_data();
    void titleBars();
};

void TestWindowRules::platforms_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X11") << "xcb" << false;
    QTest::newRow("Wayland") << "wayland" << true;
    QTest::newRow("Wayland through EGL") << "wayland-egl" << true;
    QTest::newRow("offscreen") << "offscreen" << false;
    // The name must begin with "wayland"; a search anywhere in the text would wrongly match this
    // one.
    QTest::newRow("a name that only holds wayland") << "xwayland-like" << false;
}

void TestWindowRules::platforms()
{
    QFETCH(QString, platform);
    QFETCH(bool, wayland);
    // One column decides all four answers: on Wayland the notice goes inside the window, while
    // known positions and staying on top are ruled out.
    QCOMPARE(IsWaylandPlatform(platform), wayland);
    QCOMPARE(WindowPositionsKnown(platform), !wayland);
    QCOMPARE(CanStayOnTop(platform), !wayland);
    QCOMPARE(NoticeInsideWindow(platform), wayland);
}

void TestWindowRules::titleBars_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<int>("titleBars");
    QTest::addColumn<bool>("leftToCompositor");
    QTest::newRow("the compositor draws them (KDE)") << false << int(CompositorTitleBars::Compositor) << true;
    QTest::newRow("each window draws its own (GNOME, weston)") << false << int(CompositorTitleBars::Client) << false;
    // Without an answer Qt keeps its own title bars, so that a window doesn't end up with none.
    QTest::newRow("no answer") << false << int(CompositorTitleBars::Unknown) << false;
    // Differs from the first row in userSet alone, which outweighs the compositor's answer.
    QTest::newRow("the user's own setting stands") << true << int(CompositorTitleBars::Compositor) << false;
}

void TestWindowRules::titleBars()
{
    QFETCH(bool, userSet);
    QFETCH(int, titleBars);
    QFETCH(bool, leftToCompositor);
    QCOMPARE(LeaveTitleBarsToCompositor(userSet, CompositorTitleBars(titleBars)), leftToCompositor);
}

QTEST_APPLESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
