/*
 * Drives a real main window against a local server and checks what the user sees, what was sent
 * and what update.ini holds afterwards. The fixture supplies the server, the folder and the record
 * of opened links; FakeMaker is put on that server before each test to answer the update check. A
 * test sets its conditions first (offered version, stored switch, whether links open) and only
 * then makes the form, because the form starts the check by itself. The UpdateNotifications1 item
 * becoming enabled is the sign that the check is settled.
 */
#include "app/makerservices.h"
#include "appfixture.h"
#include "services/about.h"
#include "services/feedback.h"
#include "services/newversion.h"
#include "support/fakemaker.h"
#include "support/rawserver.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace {

// Counting requests to this path tells a check that was never sent from one that found nothing
// newer.
const QString CheckPath = QStringLiteral("/php/check2.php");

} // namespace

// The main window's side of the maker services: the update check and its menu item, and the
// feedback and about windows opened from the Help menu.
class TestMakerServices : public QObject
{
    Q_OBJECT

    AppFixture f;
    std::unique_ptr<FakeMaker> m_maker;

    // Reads the file anew on each call, so it sees what was really written and not a value held in
    // memory. "<absent>" tells a missing key from a stored "0".
    QString storedShowUpdate() const
    {
        IniFile ini(f.folder + "update.ini");
        ini.load();
        return ini.readString("Settings", "ShowUpdate", "<absent>");
    }

private slots:
    void init()
    {
        f.setUp();
        // Has to be set before makeForm(), which is why it stands here and not in the tests.
        f.updateCheck = true;
        m_maker = std::make_unique<FakeMaker>();
        m_maker->serve(*f.server);
    }

    void cleanup()
    {
        // The maker is released last, so it still exists while the fixture and its server are
        // taken down.
        f.tearDown();
        m_maker.reset();
    }

    void newVersionShowsTheNoticeAndTheSwitchIsStored()
    {
        m_maker->setOfferedVersion("2.5");
        auto form = f.makeForm(false);
        QVERIFY(ui(form).UpdateNotifications1->isChecked());
        // No events have run since the form was made, so the check can't have finished: the item
        // is still disabled, yet already shows the stored choice.
        QVERIFY(!ui(form).UpdateNotifications1->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).UpdateNotifications1->isEnabled(), 10000);
        QVERIFY(ui(form).UpdateNotifications1->isChecked());
        QVERIFY(!ui(form).TimerChecker->isActive());
        QVERIFY(form->newVersionNotice());
        QTRY_VERIFY(form->newVersionNotice()->isVisible());
        QCOMPARE(form->newVersionNotice()->Label2->text(), "Click to download Pricelume 2.5");

        // The body is form-encoded, so the spaces around the hyphen arrive as "+". The value of
        // "os" depends on the machine, so only the parts before and after it are compared.
        const QByteArray body = f.server->requests().value(0).body;
        QVERIFY2(body.startsWith("cmd=check&appname=QUORVEL+-+Pricelume&version=2.4&os="), body.constData());
        QVERIFY2(body.endsWith("&local=en-US"), body.constData());

        ui(form).UpdateNotifications1->trigger();
        QVERIFY(!ui(form).UpdateNotifications1->isChecked());
        QCOMPARE(storedShowUpdate(), "0");
        ui(form).UpdateNotifications1->trigger();
        QCOMPARE(storedShowUpdate(), "1");
    }

    void noticesOffAskNothingAndUncheckTheItem()
    {
        // Written before the form exists, so the switch is already off when the form reads it.
        WriteFileBytes(f.folder + "update.ini", "[Settings]\r\nShowUpdate=0\r\n");
        auto form = f.makeForm(false);
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).UpdateNotifications1->isEnabled(), 10000);
        QVERIFY(!ui(form).UpdateNotifications1->isChecked());
        QVERIFY(!form->newVersionNotice());
        QCOMPARE(f.server->requestCount(CheckPath), 0);

        // Called directly, as a shortcut would, the switch turns over from the stored value: mark and file.
        MakerServices *services = form->findChild<MakerServices *>();
        QVERIFY(services);
        // A click on a checkable action flips its mark before any slot runs; a direct call does
        // not, so the service has to set the mark itself.
        services->UpdateNotifications1Click();
        QVERIFY(ui(form).UpdateNotifications1->isChecked());
        QCOMPARE(storedShowUpdate(), "1");
    }

    // update.ini can't be written (a folder stands in its place): the mark keeps showing the stored
    // value, the next click tries the same change again, and the reason is on screen.
    void failedSwitchWriteKeepsTheMarkAndSaysWhy()
    {
        auto form = f.makeForm(false);
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).UpdateNotifications1->isEnabled(), 10000);
        QVERIFY(ui(form).UpdateNotifications1->isChecked());
        const QString path = f.folder + "update.ini";
        // Succeeds only if update.ini exists by now. It has to go first, since a folder can't be
        // made under the name of an existing file.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        for (int click = 0; click < 2; ++click) {
            // Prepared anew on each turn, because each click is expected to bring up one message.
            Dialogs::setNextMessageAnswer(QMessageBox::Ok);
            ui(form).UpdateNotifications1->trigger();
            // Qt has already flipped the mark off for this click, so finding it on shows that it
            // was put back after the failed write.
            QVERIFY(ui(form).UpdateNotifications1->isChecked());
            const QList<Dialogs::Shown> shown = Dialogs::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.startsWith("Cannot write " + path + ": "), qPrintable(shown[0].text));
            // The reason's wording comes from the system, so the test only asks that something
            // follows the colon.
            QVERIFY2(shown[0].text.size() > QString("Cannot write " + path + ": ").size(), qPrintable(shown[0].text));
        }
        // Once the file can be written, the click stores the change it meant.
        QVERIFY(QDir(path).removeRecursively());
        ui(form).UpdateNotifications1->trigger();
        QVERIFY(!ui(form).UpdateNotifications1->isChecked());
        QCOMPARE(storedShowUpdate(), "0");
        QVERIFY(Dialogs::takeShown().isEmpty());
    }

    void sameVersionShowsNothing()
    {
        auto form = f.makeForm(false);
        QTRY_VERIFY_WITH_TIMEOUT(ui(form).UpdateNotifications1->isEnabled(), 10000);
        QVERIFY(ui(form).UpdateNotifications1->isChecked());
        QVERIFY(!form->newVersionNotice());
        // One request went out, so the missing notice comes from the answer and not from a check
        // that was skipped.
        QCOMPARE(f.server->requestCount(CheckPath), 1);
    }

    void exitDuringTheCheckEndsAtOnce()
    {
        // A reply that the check's limits never cut while the server sends it: the exit's cancel ends it.
        RawServer server([](const QByteArray &) { return RawServer::steadyStream(15); });
        // Sends this form to the streaming server instead of the fixture's, and has to come before
        // the form is made.
        f.pointAt(server.baseUrl());
        auto form = f.makeForm(false);
        // Waits until several pieces of the reply have gone out, so that the form is destroyed in
        // the middle of a transfer and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(server.stepsSent() >= 4, 10000);
        form.reset();
        QTRY_COMPARE_WITH_TIMEOUT(server.hangUps(), 1, 10000);
        // A single connection shows that the cancelled check was not tried again.
        QCOMPARE(server.connections(), 1);
    }

    void helpMenuOpensFeedbackAndAbout()
    {
        // With the check off, no notice can come up among the windows looked for here.
        f.updateCheck = false;
        auto form = f.makeForm(false);
        form->show();
        ui(form).SendFeedback1->trigger();
        TFeedbackForm *feedback = OpenWindow<TFeedbackForm>();
        QVERIFY(feedback);
        QCOMPARE(feedback->windowTitle(), "Pricelume feedback");
        QCOMPARE(feedback->windowModality(), Qt::ApplicationModal);
        // The window deletes itself once closed, so the test closes it without deleting it and
        // must not use the pointer later.
        QVERIFY(feedback->testAttribute(Qt::WA_DeleteOnClose));
        feedback->close();

        ui(form).About1->trigger();
        TAboutBox *about = OpenWindow<TAboutBox>();
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), "About Pricelume");
        QCOMPARE(about->windowModality(), Qt::ApplicationModal);
        QTest::mouseClick(about->Label5, Qt::LeftButton);
        // The fixture records the address, so no browser is started.
        QCOMPARE(f.opened.value(0).toString(), f.server->baseUrl() + "/");
        about->close();
    }

    // A link the desktop can't open (no browser, no launcher) is not lost: a box says so and holds the
    // address as text to select and copy.
    void unopenedLinkShowsItsAddress_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("online help (F1)") << "help";
        QTest::newRow("About's home page") << "about";
        QTest::newRow("the update notice's link") << "notice";
    }
    void unopenedLinkShowsItsAddress()
    {
        QFETCH(QString, from);
        f.linksOpen = false;
        // Only this row needs a newer version; without one there would be no notice to click.
        if (from == "notice")
            m_maker->setOfferedVersion("2.5");
        auto form = f.makeForm(false);
        form->show();
        QString address;
        if (from == "help") {
            ui(form).Help2->trigger();
            address = f.server->baseUrl() + "/help/pricelume/";
        } else if (from == "about") {
            ui(form).About1->trigger();
            TAboutBox *about = OpenWindow<TAboutBox>();
            QVERIFY(about);
            QTest::mouseClick(about->Label5, Qt::LeftButton);
            address = f.server->baseUrl() + "/";
        } else {
            // The notice exists only after the reply and becomes visible later still, so both are
            // waited for.
            QTRY_VERIFY_WITH_TIMEOUT(form->newVersionNotice() && form->newVersionNotice()->isVisible(), 10000);
            form->newVersionNotice()->Label2Click();
            address = "https://quorvel.example/download/";
        }
        // The address is recorded even though opening fails, and exactly once: a failed link is
        // not tried again.
        QCOMPARE(f.opened, QList<QUrl>({ QUrl(address) }));
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        // The address stands last, after a blank line, so it can be selected apart from the
        // message.
        QVERIFY2(shown[0].text.endsWith("\n\n" + address), qPrintable(shown[0].text));
        QMessageBox *box = OpenWindow<QMessageBox>();
        QVERIFY(box);
        // Plain text shows the address character for character, never as markup.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        box->close();
        // Still open only in the row that came through the about window.
        if (TAboutBox *about = OpenWindow<TAboutBox>())
            about->close();
    }
};

// init() and cleanup() also run around each data row, so the three link rows don't share a server
// or opened links.
QTEST_MAIN(TestMakerServices)
#include "tst_makerservices.moc"
