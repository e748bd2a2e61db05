/*
 * Tests SetStayOnTop and WindowFullyCovered, with one executable playing two parts. Started
 * normally it runs the QtTest class; started with PRICELUME_X11_PROBE set it runs RunX11Probe
 * instead. x11StackingOrder joins the two: it starts Xvfb, runs this same binary as a child on
 * that display, and compares the lines the child prints with a fixed list. The probe's checks and
 * that list must therefore change together, in wording and in order.
 */
#include "desktop/windowstacking.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Run in a child process on a private X server without a window manager, where windows sit directly
// below the root and keep the places they are given. Prints one "check answer" line per check.
int RunX11Probe()
{
    // Null unless Qt runs on its xcb platform. Exit code 2 means that, while 3 means a window was
    // not exposed in time.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 2;
    xcb_connection_t *connection = x11->connection();
    QTextStream out(stdout);
    const auto report = [&](const char *check, QWidget *window) {
        out << check << ' ' << (WindowFullyCovered(window) ? "covered" : "visible") << '\n';
    };
    // The flag is set before show() because changing window flags hides a widget that is already
    // visible.
    const auto place = [](QWidget &w, const QRect &rect) {
        w.setWindowFlag(Qt::FramelessWindowHint);
        w.setGeometry(rect);
        w.show();
        return QTest::qWaitForWindowExposed(&w);
    };

    QWidget self, cover, left, right;
    if (!place(self, QRect(100, 100, 300, 200)))
        return 3;
    report("alone", &self);
    if (!place(cover, QRect(50, 50, 400, 300)))
        return 3;
    report("under-a-cover", &self);
    report("cover-itself", &cover);

    const QRect before = self.geometry();
    // No window manager is there to act on the hint, yet the expected answer is "visible", so self
    // has to be above cover as soon as the call returns.
    SetStayOnTop(&self, true);
    report("on-top", &self);
    out << "kept-place " << (self.geometry() == before && self.isVisible() ? "yes" : "no") << '\n';
    SetStayOnTop(&self, false);
    cover.raise();
    report("covered-again", &self);

    cover.hide();
    report("cover-hidden", &self);
    // Neither half covers self alone: left spans x 50 to 249, right 250 to 449, and self 100 to
    // 399. Only their union does.
    if (!place(left, QRect(50, 50, 200, 300)) || !place(right, QRect(250, 50, 200, 300)))
        return 3;
    report("two-halves", &self);
    // Opens a strip at x 250 to 259 where self shows through.
    right.move(260, 50);
    report("gap-between-halves", &self);
    // Closes the gap again, as the framed-under-halves check needs both halves to meet.
    right.move(250, 50);

    // A frame window as a window manager makes one: our window inside it, 10 px from its edges.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t frame = xcb_generate_id(connection);
    // X puts a new window on top of its siblings, so the frame starts above both halves.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, root, 90, 90, 320, 220, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    // The offset of 10 inside a frame at 90 keeps self at 100,100 on the screen. Self is no longer
    // a child of the root, so its place in the stack is now that of its frame.
    xcb_reparent_window(connection, xcb_window_t(self.winId()), frame, 10, 10);
    xcb_map_window(connection, frame);
    // A round trip: the reply arrives only after the server has handled the requests before it, so
    // the frame is in place for the next check. The reply is the caller's to free.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    report("framed-on-top", &self);
    left.raise();
    right.raise();
    report("framed-under-halves", &self);
    right.hide();
    if (!place(cover, QRect(95, 95, 310, 210)))
        return 3;
    report("framed-client-area-only", &self);
    out.flush();
    return 0;
}

} // namespace

class TestWindowStacking : public QObject
{
    Q_OBJECT

private slots:
    void stayOnTopKeepsPlaceAndVisibility();
    void unknownStackingCountsAsUncovered();
    void x11StackingOrder();
};

// Checks the flag on both the widget and its QWindow, since each keeps its own flags. Visibility
// is checked because a plain QWidget flag change would hide the window.
void TestWindowStacking::stayOnTopKeepsPlaceAndVisibility()
{
    QWidget window;
    window.setGeometry(120, 80, 320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read after the window is exposed, so that an adjustment made while showing it doesn't count
    // as a move.
    const QRect geometry = window.geometry();

    SetStayOnTop(&window, true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), geometry);

    SetStayOnTop(&window, false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), geometry);

    // A hidden window takes the flag and stays hidden.
    QWidget hidden;
    SetStayOnTop(&hidden, true);
    QVERIFY(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!hidden.isVisible());
}

void TestWindowStacking::unknownStackingCountsAsUncovered()
{
    // The offscreen platform has no stacking order to read.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget cover;
    // Reaches 50 px past the window on each side, so the false below can't come from the geometry.
    cover.setGeometry(window.geometry().adjusted(-50, -50, 50, 50));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QCOMPARE(WindowFullyCovered(&window), false);
    QCOMPARE(WindowFullyCovered(nullptr), false);
}

void TestWindowStacking::x11StackingOrder()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QProcess server;
    server.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    QVERIFY(server.waitForStarted());
    // With -displayfd 1 Xvfb picks a free display number and writes it to its standard output once
    // it is ready, so this also waits for the server. A line "99" becomes DISPLAY ":99" below.
    QVERIFY(server.waitForReadyRead(20000));
    const QString display = QString::fromLatin1(server.readLine()).trimmed();
    QVERIFY(!display.isEmpty());

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PRICELUME_X11_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    // Judged only after the server is stopped, because a failing QVERIFY leaves the function at
    // once.
    const bool finished = probe.waitForFinished(60000);
    server.terminate();
    server.waitForFinished();
    QVERIFY(finished);
    QVERIFY2(probe.exitCode() == 0, probe.readAllStandardError().constData());

    const QStringList expected = {
        QStringLiteral("alone visible"),
        QStringLiteral("under-a-cover covered"),
        QStringLiteral("cover-itself visible"),
        QStringLiteral("on-top visible"),
        QStringLiteral("kept-place yes"),
        QStringLiteral("covered-again covered"),
        QStringLiteral("cover-hidden visible"),
        QStringLiteral("two-halves covered"),
        QStringLiteral("gap-between-halves visible"),
        QStringLiteral("framed-on-top visible"),
        QStringLiteral("framed-under-halves covered"),
        QStringLiteral("framed-client-area-only visible"),
    };
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Tested after QApplication exists, as the probe creates widgets. Returning here also keeps
    // the child from running the tests and starting a child of its own.
    if (qEnvironmentVariableIsSet("PRICELUME_X11_PROBE"))
        return RunX11Probe();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowStacking test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowstacking.moc"
