/*
 * Tests the update notice on its own, with no server: make() builds one from a context whose
 * openUrl records addresses in m_opened. The slots of its two timers are called by hand, so the
 * tests don't sit through the starting delay or the eleven seconds of display, while the
 * animations run in real time and are waited for. A notice has to be started with
 * TimerStartTimer() and reach shownGeometry() before it is clicked or dragged, since until then it
 * is still moving or growing. The focus test instead lets the notice show itself over a main
 * window.
 */
#include "app/theme.h"
#include "services/newversion.h"
#include "services/windowdrag.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

class TestNewVersion : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void growsInTheTopRightCorner();
    void slidesInInsideItsHost();
    void textsGoThroughTheLookup();
    void linkUrl_data();
    void linkUrl();
    void linkClickOpensAndCloses();
    void closesItselfAfterElevenSeconds();
    void keyboardFocusStaysWithTheMainWindow();
    void dragsWithAnyButtonButTheRight();
    void hoverColourReadsInBothLooks_data();
    void hoverColourReadsInBothLooks();

private:
    // With the defaults the notice is a window of its own with English texts; a host makes it a
    // child widget. The caller owns it in both cases, so a host has to outlive the returned
    // pointer.
    std::unique_ptr<TNewVer> make(const QString &url = "https://quorvel.example/download/2.5",
        TextLookup lookup = Untranslated, QWidget *host = nullptr);

    QList<QUrl> m_opened;
};

void TestNewVersion::init()
{
    m_opened.clear();
}

void TestNewVersion::cleanup()
{
    // The hover test changes the look of the whole application, so it is put back after each test.
    ApplyLightLook(*qApp);
}

std::unique_ptr<TNewVer> TestNewVersion::make(const QString &url, TextLookup lookup, QWidget *host)
{
    NewVersionContext context;
    context.productName = "Pricelume";
    context.newVersionText = "2.5";
    context.newVersionURL = url;
    context.makerSite = "https://quorvel.example";
    context.lookup = std::move(lookup);
    // Stands in for the desktop's browser, and leaves the addresses to be compared in the order
    // they were opened.
    context.openUrl = [this](const QUrl &u) { m_opened.append(u); };
    context.host = host;
    return std::make_unique<TNewVer>(context);
}

void TestNewVersion::growsInTheTopRightCorner()
{
    auto notice = make();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The notice is 320 x 68 and stays 5 px from the edges. QRect's right() is the last column
    // inside, hence the + 1: on an area 1920 wide starting at 0, right() is 1919 and the left edge
    // falls at 1595.
    const QRect shown(area.right() + 1 - 5 - 320, area.top() + 5, 320, 68);
    QCOMPARE(notice->shownGeometry(), shown);
    QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);

    notice->TimerStartTimer();
    QVERIFY(notice->isVisible());
    // The start timer has to stop on its first tick, or the notice would be started over and over.
    QVERIFY(!notice->TimerStart->isActive());
    // It starts as a point in the middle and grows to its full size within the animation's time.
    QVERIFY(notice->width() < 320 && notice->height() < 68);
    QCOMPARE(notice->geometry().center(), shown.center());
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), shown, 5000);
    QCOMPARE(notice->Panel1->geometry(), QRect(0, 0, 320, 68));
}

void TestNewVersion::slidesInInsideItsHost()
{
    // On Wayland the notice is a part of the main window, at its host's bottom right.
    QWidget host;
    host.resize(700, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Declared after the host and therefore destroyed before it. The other way round, the host
    // would delete its child and the pointer would delete it a second time.
    auto notice = make("https://quorvel.example/download/2.5", Untranslated, &host);
    QVERIFY(!notice->isWindow());
    QCOMPARE(notice->parentWidget(), &host);
    // In the 700 x 400 host this is x = 375, y = 327.
    const QRect shown(700 - 5 - 320, 400 - 5 - 68, 320, 68);
    QCOMPARE(notice->shownGeometry(), shown);

    notice->TimerStartTimer();
    QVERIFY(notice->isVisible());
    // It starts beyond the host's right edge, its full size, and slides in to its place.
    QCOMPARE(notice->geometry(), QRect(700, 400 - 5 - 68, 320, 68));
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), shown, 5000);
    QCOMPARE(notice->Panel1->geometry(), QRect(0, 0, 320, 68));
    QCOMPARE(notice->Label1->text(), "UPDATE AVAILABLE");

    // The host made larger keeps it at the bottom right.
    host.resize(900, 500);
    // Compared without waiting: the notice has to follow within the host's resize, here to x =
    // 575, y = 427.
    QCOMPARE(notice->geometry(), QRect(900 - 5 - 320, 500 - 5 - 68, 320, 68));

    // Eleven seconds after it came, it slides out and hides.
    for (int second = 1; second <= 10; ++second)
        notice->TimerCloseTimer();
    QVERIFY(notice->isVisible());
    notice->TimerCloseTimer();
    // The eleventh tick only starts the slide, so the notice is still visible right after it.
    QVERIFY(notice->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 5000);
    // It left by the edge of the enlarged host, 900, and not by the 700 it came in from.
    QCOMPARE(notice->x(), 900);
}

void TestNewVersion::textsGoThroughTheLookup()
{
    // The lookup puts marks around whatever passes through it, which shows that the product name
    // and version are added after the translation.
    auto notice = make("", [](const QString &t) { return u'«' + t + u'»'; });
    QCOMPARE(notice->Label1->text(), "«UPDATE AVAILABLE»");
    QCOMPARE(notice->Label2->text(), "«Click to download» Pricelume 2.5");
}

void TestNewVersion::linkUrl_data()
{
    // Only http and https addresses that name a host are kept. Anything else gives the maker's
    // home page, so the link always leads to a web page.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << "https://quorvel.example/dl/2.5"
                           << "https://quorvel.example/dl/2.5";
    QTest::newRow("http") << "http://mirror.example/dl"
                          << "http://mirror.example/dl";
    QTest::newRow("empty: the home page") << ""
                                          << "https://quorvel.example/";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "https://quorvel.example/";
    QTest::newRow("local file") << "file:///etc/passwd"
                                << "https://quorvel.example/";
    // A bare path has no scheme at all, unlike the two rows above it.
    QTest::newRow("program") << "/usr/bin/xterm"
                             << "https://quorvel.example/";
    // The scheme is accepted here, but with no host there is nowhere to go.
    QTest::newRow("no host") << "https://"
                             << "https://quorvel.example/";
}

void TestNewVersion::linkUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, opened);
    QCOMPARE(make(url)->linkUrl().toString(), opened);
}

void TestNewVersion::linkClickOpensAndCloses()
{
    auto notice = make();
    notice->TimerStartTimer();
    // The click needs the label in its final place and size, so the growing has to end first.
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), notice->shownGeometry(), 5000);
    QTest::mouseClick(notice->Label2, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl> { QUrl("https://quorvel.example/download/2.5") });
    // It shrinks, then hides; it is not deleted.
    QVERIFY(notice->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 5000);

    auto other = make();
    other->TimerStartTimer();
    QTRY_COMPARE_WITH_TIMEOUT(other->geometry(), other->shownGeometry(), 5000);
    // The button closes the notice without following the link, so the count below stays at the one
    // address from the first notice.
    QTest::mouseClick(other->Button1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!other->isVisible(), 5000);
    QCOMPARE(m_opened.size(), 1);
}

void TestNewVersion::closesItselfAfterElevenSeconds()
{
    auto notice = make();
    notice->TimerStartTimer();
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), notice->shownGeometry(), 5000);
    QVERIFY(notice->TimerClose->isActive());
    // One tick a second, so eleven ticks make the eleven seconds.
    QCOMPARE(notice->TimerClose->interval(), 1000);
    // No events are handled between these calls, so the real timer can't add a tick of its own
    // inside the loop.
    for (int second = 1; second <= 10; ++second)
        notice->TimerCloseTimer();
    // Ten seconds in it still counts: shown, in place, not closing.
    QVERIFY(notice->TimerClose->isActive());
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->geometry(), notice->shownGeometry());
    notice->TimerCloseTimer();
    // Stopped at the eleventh tick, so that no later tick starts the closing again.
    QVERIFY(!notice->TimerClose->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 5000);
}

void TestNewVersion::keyboardFocusStaysWithTheMainWindow()
{
    QWidget main;
    main.show();
    QApplication::setActiveWindow(&main);
    // The main window has to be active to begin with, or the comparison below would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    NewVersionContext context;
    context.mainWindow = &main;
    TNewVer notice(context);
    // Nothing calls TimerStartTimer() here: the notice comes up through its own start timer, as it
    // does in the program.
    QTRY_VERIFY(notice.isVisible());
    // Shown on screen and its events handled: an activation would have happened by now.
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &main);
    // The attribute covers the moment of showing; the window flag below also keeps a later click
    // from taking the focus.
    QVERIFY(notice.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(notice.windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

void TestNewVersion::dragsWithAnyButtonButTheRight()
{
    auto notice = make();
    notice->TimerStartTimer();
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), notice->shownGeometry(), 5000);
    const QPoint start = notice->pos();
    const QPoint at = notice->Label1->rect().center();
    auto drag = [&](Qt::MouseButton button) {
        QTest::mousePress(notice->Label1, button, {}, at);
        // A move is not caused by a button, hence NoButton, while the held one is passed in the
        // set of pressed buttons. The global position is given as well, since the label itself
        // moves along with the window.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-40, 25)),
            notice->Label1->mapToGlobal(QPointF(at + QPoint(-40, 25))), Qt::NoButton, button, {});
        QApplication::sendEvent(notice->Label1, &move);
        QTest::mouseRelease(notice->Label1, button, {}, at);
    };
    // The right button goes first, so the left one's drag can be measured from the same start: 40
    // px to the left and 25 down.
    drag(Qt::RightButton);
    QCOMPARE(notice->pos(), start);
    drag(Qt::LeftButton);
    QCOMPARE(notice->pos(), start + QPoint(-40, 25));
    // The release has to end the drag, or later mouse moves would go on pulling the notice.
    QVERIFY(!notice->dragger()->dragging());
}

void TestNewVersion::hoverColourReadsInBothLooks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestNewVersion::hoverColourReadsInBothLooks()
{
    QFETCH(bool, dark);
    if (dark)
        ApplyDarkLook(*qApp);
    else
        ApplyLightLook(*qApp);
    // Made after the look is set, so that it takes its colours from that look.
    auto notice = make();
    const QColor background = notice->palette().color(QPalette::Button);
    const QColor text = notice->palette().color(QPalette::WindowText);
    QCOMPARE(notice->Label2->palette().color(QPalette::WindowText), text);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent straight to the label, so the result doesn't depend on where the real pointer is.
    QApplication::sendEvent(notice->Label2, &enter);
    const QColor hover = notice->Label2->palette().color(QPalette::WindowText);
    QVERIFY(hover != text);
    // 3:1 is the WCAG minimum for large text and interface parts. The first check alone would pass
    // a hover colour that differs from the text but fades into the background.
    QVERIFY2(ContrastRatio(hover, background) >= 3.0, qPrintable(QString::number(ContrastRatio(hover, background))));
    QVERIFY(ContrastRatio(text, background) >= 3.0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(notice->Label2, &leave);
    // Leaving has to bring back the exact resting colour, not just one close to it.
    QCOMPARE(notice->Label2->palette().color(QPalette::WindowText), text);
}

QTEST_MAIN(TestNewVersion)
#include "tst_newversion.moc"
