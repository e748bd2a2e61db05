/*
 * Drives the about window through real mouse and key events and direct calls, with its
 * surroundings replaced: opened addresses land in m_opened, the tick count is m_clock and the
 * random numbers come from a fixed seed. The tests get their window from open(), except license(),
 * which fills in a context of its own because it needs another program folder. What the window
 * then shows, opens or moves is compared with exact texts, addresses and positions. A window may
 * still be open when a test ends, or may have deleted itself on closing, so cleanup() looks for
 * the remaining ones.
 */
#include "services/about.h"
#include "services/picture.h"
#include "services/windowdrag.h"
#include "support/testfiles.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Stands in for a translation. A text that went through the lookup carries the marks, as in «OK»,
// and one that bypassed it shows up without them.
QString Marked(const QString &text)
{
    return u'«' + text + u'»';
}

// True when some pixel of the image inside rect (device-independent pixels) is not black.
bool HasLight(const QImage &image, const QRect &rect)
{
    // The image can hold more pixels than its logical size: at ratio 2, a rect at (8, 12) is
    // scanned from (16, 24) and twice as wide and high. The intersection keeps pixel() in range,
    // and a rect wholly outside gives no rows to scan.
    const qreal ratio = image.devicePixelRatio();
    const QRect area
        = QRect((QRectF(rect).topLeft() * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize()) & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and again for each row of its _data
// function, so no row sees the addresses or the clock of the one before.
class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textsGoThroughTheLookup();
    void links_data();
    void links();
    void infoMenuDoesNotReopenAtOnce();
    void license_data();
    void license();
    void hiddenPictureSlidesInAndOut();
    void charactersFallInTheMargin();
    void picturesAreDrawn();
    void dragsWithAnyButtonButTheRight();
    void escapeAndOkClose_data();
    void escapeAndOkClose();
    void titleBarOffersOnlyClose_data();
    void titleBarOffersOnlyClose();

private:
    // The returned window belongs to nobody: it goes when it closes itself or when cleanup()
    // deletes it. A test that closes it must hold it in a QPointer.
    TAboutBox *open(const QString &makerSite = "https://quorvel.example", TextLookup lookup = Untranslated,
        bool ownTitleBar = false);

    // Filled by the context's openUrl in place of a browser, in the order of the calls.
    QList<QUrl> m_opened;
    // Lives as long as the test object, so the tests share it as the program folder; they put no
    // file into it.
    QTemporaryDir m_folder;
    // Read by the window at the moment it asks for the tick count, so a test lets time pass by
    // adding to it.
    quint32 m_clock = 1000;
};

// Taking the recorded message boxes here drops any left by an earlier test, so that license()
// counts only its own.
void TestAboutBox::init()
{
    m_opened.clear();
    m_clock = 1000;
    Dialogs::takeShown();
}

// Runs after a failed check too. A check that fails leaves the test function at once, so deleting
// the window at the end of a test would not be enough.
void TestAboutBox::cleanup()
{
    // Collected first: deleting a window deletes its own child windows (menus, boxes) too.
    QList<QPointer<TAboutBox>> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TAboutBox *>(w))
            open.append(window);
    }
    // A QPointer turns null when its window went together with one deleted earlier in this loop,
    // and deleting null does nothing.
    for (const QPointer<TAboutBox> &window : open)
        delete window.data();
}

// The callbacks capture this test object, so the window must not outlive it; cleanup() sees to
// that.
TAboutBox *TestAboutBox::open(const QString &makerSite, TextLookup lookup, bool ownTitleBar)
{
    AboutContext context;
    context.productName = "Pricelume";
    context.versionText = "2.4";
    context.makerSite = makerSite;
    context.programFolder = m_folder.path();
    context.lookup = std::move(lookup);
    context.openUrl = [this](const QUrl &url) { m_opened.append(url); };
    context.tickCount = [this] { return m_clock; };
    // A fixed start makes the falling characters the same in every run. The product wraps at 32
    // bits, and the shift leaves 24 bits, so the int is never negative and the result lies in 0 to
    // n - 1. The first call gives seed 12345, then 12345 >> 8 = 48, then 48 % n. n must not be 0.
    quint32 seed = 0;
    context.random = [seed](int n) mutable { return int((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    context.ownTitleBar = ownTitleBar;
    auto *box = new TAboutBox(context);
    box->show();
    return box;
}

// Marks prove that a text passed through the lookup. The product name with its version and the
// site's host must stay unmarked, as they are not to be translated.
void TestAboutBox::textsGoThroughTheLookup()
{
    TAboutBox *box = open("https://quorvel.example", Marked);
    QCOMPARE(box->windowTitle(), "«About Pricelume»");
    QCOMPARE(box->Label2->text(), "Pricelume 2.4");
    QCOMPARE(box->BitBtn1->text(), "«OK»");
    QCOMPARE(box->BitBtn2->text(), "«Info»");
    QCOMPARE(box->Credits1->text(), "«Acknowledgements...»");
    QCOMPARE(box->Howtouninstall1->text(), "«How to uninstall...»");
    QCOMPARE(box->LicensePrivacyPolicy1->text(), "«License...»");
    QCOMPARE(box->Label5->text(), "quorvel.example");
    // The label shows the host alone, while the tooltip gives the full address with the closing
    // slash.
    QCOMPARE(box->Label5->toolTip(), "https://quorvel.example/");
    QCOMPARE(box->size(), QSize(446, 374));
    // The panel sits in the middle: 48 + 350 + 48 = 446 across and 42 + 291 + 41 = 374 down. The
    // margins around it are where the characters fall.
    QCOMPARE(box->Panel1->geometry(), QRect(48, 42, 350, 291));
}

void TestAboutBox::links_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("urls"); // Label5, Credits1, Howtouninstall1
    QTest::newRow("https") << "https://quorvel.example"
                           << QStringList { "https://quorvel.example/",
                                  "https://quorvel.example/blog/credits-and-acknowledgements/",
                                  "https://quorvel.example/blog/how-to-uninstall-quorvel-software/" };
    QTest::newRow("plain http becomes https")
        << "http://quorvel.example"
        << QStringList { "https://quorvel.example/", "https://quorvel.example/blog/credits-and-acknowledgements/",
               "https://quorvel.example/blog/how-to-uninstall-quorvel-software/" };
    // A loopback address keeps http and its port, unlike the named host in the row above.
    QTest::newRow("the demo's own service")
        << "http://127.0.0.1:8080"
        << QStringList { "http://127.0.0.1:8080/", "http://127.0.0.1:8080/blog/credits-and-acknowledgements/",
               "http://127.0.0.1:8080/blog/how-to-uninstall-quorvel-software/" };
}

// The three commands run in the order of the urls column, since m_opened is compared as a whole
// list, order included.
void TestAboutBox::links()
{
    QFETCH(QString, site);
    QFETCH(QStringList, urls);
    TAboutBox *box = open(site);
    QTest::mouseClick(box->Label5, Qt::LeftButton);
    box->Credits1->trigger();
    box->Howtouninstall1->trigger();
    QStringList opened;
    for (const QUrl &url : m_opened)
        opened.append(url.toString());
    QCOMPARE(opened, urls);
}

// Walks the fake clock past the span in which a click is ignored. The menu hides at 1500; the
// click at 1540 is refused, and the one at 1610, 110 after hiding, opens it. The last round waits
// 150 and opens as well.
void TestAboutBox::infoMenuDoesNotReopenAtOnce()
{
    TAboutBox *box = open();
    box->BitBtn2Click();
    QTRY_VERIFY(box->PopupMenu1->isVisible());
    // Below the button's bottom-left corner.
    QCOMPARE(box->PopupMenu1->pos(), box->BitBtn2->mapToGlobal(QPoint(0, box->BitBtn2->height())));

    // The click on "Info" that closed the menu must not open it again.
    m_clock += 500;
    // Hiding the menu directly takes the place of the click that closes an open popup.
    box->PopupMenu1->hide();
    m_clock += 40;
    box->BitBtn2Click();
    // The menu may appear only once events are handled, so a check straight after the click could
    // pass before a wrongly opened menu shows.
    QTest::qWait(20);
    QVERIFY(!box->PopupMenu1->isVisible());
    // A later click opens it.
    m_clock += 70;
    box->BitBtn2Click();
    QTRY_VERIFY(box->PopupMenu1->isVisible());
    box->PopupMenu1->hide();
    m_clock += 150;
    box->BitBtn2Click();
    QTRY_VERIFY(box->PopupMenu1->isVisible());
    box->PopupMenu1->hide();
}

void TestAboutBox::license_data()
{
    QTest::addColumn<QString>("place"); // relative to the program's folder; empty: none
    QTest::newRow("beside the program") << "license.txt";
    // The layout of an installed program, with bin and share side by side.
    QTest::newRow("installed copy") << "../share/pricelume/license.txt";
    QTest::newRow("missing") << "";
}

void TestAboutBox::license()
{
    QFETCH(QString, place);
    // A folder of its own, with the program one level down in bin, keeps the "../share" row inside
    // the temporary folder, where it is deleted at the end.
    QTemporaryDir root;
    const QString program = root.filePath("bin");
    QVERIFY(QDir().mkpath(program));
    QString expected;
    if (!place.isEmpty()) {
        // Cleaning turns root/bin/../share into root/share, the form in which the opened address
        // is expected.
        expected = QDir::cleanPath(program + u'/' + place);
        QVERIFY(QDir().mkpath(QFileInfo(expected).absolutePath()));
        WriteFileBytes(expected, "MIT License\n");
    }
    AboutContext context;
    context.productName = "Pricelume";
    context.programFolder = program;
    context.lookup = Marked;
    context.openUrl = [this](const QUrl &url) { m_opened.append(url); };
    auto *box = new TAboutBox(context);
    box->show();
    // Given beforehand, because a message box waiting for a user would hold up the test. Only the
    // row without a file uses it.
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    box->LicensePrivacyPolicy1->trigger();
    if (place.isEmpty()) {
        QCOMPARE(m_opened.size(), 0);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, "«License»");
        QCOMPARE(shown[0].text, "«File not found!»");
        return;
    }
    QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(expected) });
    QCOMPARE(Dialogs::takeShown().size(), 0);
}

void TestAboutBox::hiddenPictureSlidesInAndOut()
{
    TAboutBox *box = open();
    QVERIFY(!box->PanelEgg->isVisible());
    // Centred in the window, 61 + 324 + 61 = 446 and 77 + 220 + 77 = 374, and wholly behind
    // Panel1, which has to slide away to uncover it.
    QCOMPARE(box->PanelEgg->geometry(), QRect(61, 77, 324, 220));

    QTest::mouseDClick(box->Image1, Qt::LeftButton);
    QVERIFY(box->PanelEgg->isVisible());
    QVERIFY(box->TimerEgg->isActive());
    QCOMPARE(box->TimerEgg->interval(), 5);
    // From here the test moves the slide on itself, step by step, whatever the machine's load.
    box->TimerEgg->setInterval(60000);
    // One step moves the panel 5 to the right, from 48 to 53.
    box->TimerEggTimer();
    QCOMPARE(box->Panel1->pos(), QPoint(53, 42));
    // Double-clicks during the slide change nothing.
    box->Image1DblClick();
    box->ImageEggDblClick();
    QVERIFY(box->PanelEgg->isVisible());
    QCOMPARE(box->Panel1->pos(), QPoint(53, 42));

    // The bound ends the test with a failure instead of an endless loop should the timer never
    // stop.
    for (int step = 0; step < 1000 && box->TimerEgg->isActive(); ++step)
        box->TimerEggTimer();
    QVERIFY(!box->TimerEgg->isActive());
    // After 80 steps in all, 48 + 80 * 5 = 448; the 79th reaches only 443, still inside the
    // window.
    QCOMPARE(box->Panel1->x(), 448); // the first step beyond the window's width of 446
    QTest::mouseDClick(box->ImageEgg, Qt::LeftButton);
    QVERIFY(!box->PanelEgg->isVisible());
    QCOMPARE(box->Panel1->pos(), QPoint(48, 42));
}

void TestAboutBox::charactersFallInTheMargin()
{
    TAboutBox *box = open();
    QCOMPARE(box->matrix().matrixWidth(), 55);
    QCOMPARE(box->matrix().matrixHeight(), 31);
    // Two drops for each of the 55 columns.
    QCOMPARE(box->matrix().dropCount(), 110);
    QVERIFY(!HasLight(box->matrixImage(), box->rect()));
    // Stopped so that the five direct calls are the only steps the drops make.
    box->tmTimer->stop();
    for (int i = 0; i < 5; ++i)
        box->tmTimerTimer();
    // Bright heads show on the retained picture, and what it holds shows on the window. (Now and then a
    // head is erased again by the tail of the other drop in its column, or was drawn before its drop
    // restarted with another brightness: most, not all.)
    const QImage shot = box->grab().toImage();
    int candidates = 0, lit = 0;
    for (const TDrop &d : box->matrix().drops()) {
        const QRect cell(d.column * MatrixRain::charWidth, d.row * MatrixRain::charHeight, MatrixRain::charWidth,
            MatrixRain::charHeight);
        // Leaves out heads too dim to count on, row 0, which has no row above it to look in, and
        // cells that the panel covers or the window's edge cuts.
        if (d.brightness < 40 || d.row == 0 || !box->rect().contains(cell) || cell.intersects(box->Panel1->geometry()))
            continue;
        ++candidates;
        // The head's character was drawn at the row it has now, or one above if it moved since.
        const QRect both = cell.adjusted(0, -MatrixRain::charHeight, 0, 0);
        if (HasLight(box->matrixImage(), both)) {
            ++lit;
            QVERIFY(HasLight(shot, both));
        }
    }
    // With only a handful of candidates the share checked next would say little.
    QVERIFY(candidates > 10);
    // Four fifths in whole numbers: of 30 candidates, at least 24 must be lit.
    QVERIFY2(lit * 5 >= candidates * 4, qPrintable(QStringLiteral("%1 of %2").arg(lit).arg(candidates)));
    QVERIFY(box->tmTimer->interval() == 50);
}

void TestAboutBox::picturesAreDrawn()
{
    TAboutBox *box = open();
    const QImage logo = box->Image2->rendered();
    // rendered() works in device pixels, so at ratio 2 the logo is 688 x 210.
    QCOMPARE(logo.size(), QSize(344, 105) * box->devicePixelRatioF());
    const QImage cat = box->ImageEgg->rendered();
    QCOMPARE(cat.size(), QSize(320, 214) * box->devicePixelRatioF());
    // Drawn, not blank: the cat's sky fills the picture, the logo's letters are white.
    QVERIFY(cat.pixelColor(cat.width() / 2, 5).alpha() == 255);
    bool white = false;
    for (int x = 0; x < logo.width() && !white; ++x)
        white = logo.pixelColor(x, logo.height() / 2) == QColor(Qt::white);
    QVERIFY(white);
}

void TestAboutBox::dragsWithAnyButtonButTheRight()
{
    TAboutBox *box = open();
    box->move(100, 100);
    const QPoint start = box->pos();
    const QPoint at = box->Label2->rect().center();
    QTest::mousePress(box->Label2, Qt::RightButton, {}, at);
    QTest::mouseMove(box->Label2, at + QPoint(30, 20));
    QTest::mouseRelease(box->Label2, Qt::RightButton, {}, at + QPoint(30, 20));
    QCOMPARE(box->pos(), start);

    QTest::mousePress(box->Label2, Qt::MiddleButton, {}, at);
    QVERIFY(box->dragger()->dragging());
    // Built by hand so that the event itself says the middle button is held and gives the global
    // position; a move has no button of its own.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)),
        box->Label2->mapToGlobal(QPointF(at + QPoint(30, 20))), Qt::NoButton, Qt::MiddleButton, {});
    // sendEvent returns after the event has been handled, so the window's new position can be
    // compared at once.
    QApplication::sendEvent(box->Label2, &move);
    QCOMPARE(box->pos(), start + QPoint(30, 20));
    QTest::mouseRelease(box->Label2, Qt::MiddleButton, {}, at);
    QVERIFY(!box->dragger()->dragging());
}

void TestAboutBox::escapeAndOkClose_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Escape on OK") << "BitBtn1" << int(Qt::Key_Escape);
    QTest::newRow("Escape on Info") << "BitBtn2" << int(Qt::Key_Escape);
    QTest::newRow("Space on OK") << "BitBtn1" << int(Qt::Key_Space);
}

void TestAboutBox::escapeAndOkClose()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    // The key makes the window delete itself. The QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<TAboutBox> box = open();
    // The key goes to the button, not the window: Escape has to work from whichever button has the
    // focus.
    QTest::keyClick(box->findChild<QPushButton *>(button), Qt::Key(key));
    QTRY_VERIFY(box.isNull());
}

void TestAboutBox::titleBarOffersOnlyClose_data()
{
    QTest::addColumn<bool>("ownTitleBar");
    QTest::newRow("the desktop's title bar (X11)") << false;
    QTest::newRow("a caption of its own (Wayland)") << true;
}

void TestAboutBox::titleBarOffersOnlyClose()
{
    QFETCH(bool, ownTitleBar);
    QPointer<TAboutBox> box = open("https://quorvel.example", Marked, ownTitleBar);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // A window of fixed size offers no minimise and no maximise, whoever draws its title bar.
    const Qt::WindowFlags flags = box->windowFlags();
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(box->size(), QSize(446, 374));
    // The frameless flag and the caption go together: without the flag the desktop draws the title
    // bar, and Caption stays null.
    QCOMPARE(bool(flags & Qt::FramelessWindowHint), ownTitleBar);
    QCOMPARE(box->Caption != nullptr, ownTitleBar);
    if (!ownTitleBar) {
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        return;
    }
    // The caption lies in the margin above the panel, says the title, and its one button closes the window.
    QVERIFY(box->Caption->isVisible());
    QCOMPARE(box->Caption->geometry(), QRect(0, 0, 446, 20));
    // The caption covers rows 0 to 19 and the panel starts at 42.
    QVERIFY(box->Caption->geometry().bottom() < box->Panel1->geometry().top());
    QCOMPARE(box->CaptionText->text(), "«About Pricelume»");
    QCOMPARE(box->CaptionClose->accessibleName(), "Close");
    const QList<QAbstractButton *> buttons = box->Caption->findChildren<QAbstractButton *>();
    QCOMPARE(buttons.size(), 1);
    QTest::mouseClick(box->CaptionClose, Qt::LeftButton);
    QTRY_VERIFY(box.isNull());
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
