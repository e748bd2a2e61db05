/*
 * Drives the feedback window against a local fake server and checks what it sends, shows and
 * allows. Each test starts with a new server and a new FakeMaker; open() builds a window whose
 * maker site is that server. The tests then click or type, and read the fields that arrived from
 * the maker, raw requests from the server, and message boxes from Dialogs. A box is answered by an
 * answer queued before the click that leads to it. Sending goes on in the event loop, so results
 * are awaited with the QTRY macros, and windows that may delete themselves are held in a QPointer.
 */
#include "services/feedback.h"
#include "services/picture.h"
#include "support/fakemaker.h"
#include "support/fakeserver.h"
#include "widgets/dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString FeedbackPath = QStringLiteral("/php/feedback.php");

// Marks every looked-up text, so that a test sees which texts went through the lookup.
QString Marked(const QString &text)
{
    return u'«' + text + u'»';
}

// Finds the label by its object name. A panel without one gives an empty text, so the comparison
// fails instead of crashing.
QString Caption(QFrame *panel)
{
    const QLabel *caption = panel->findChild<QLabel *>("caption");
    return caption ? caption->text() : QString();
}

} // namespace

class TestFeedbackForm : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each test function, and for each row of a
    // data table, so no row sees the requests or windows of another.
    void init();
    void cleanup();
    void textsGoThroughTheLookup();
    void verdictPanelsSwitch();
    void verdictsByKeyboard();
    void emptyMessageSendsNothing_data();
    void emptyMessageSendsNothing();
    void invalidEmailIsRefused();
    void sendsFieldsInOrder_data();
    void sendsFieldsInOrder();
    void outcomes_data();
    void outcomes();
    void stalledServiceKeepsTheWindowAliveUntilTheTimeLimit();
    void messageIsCutAt10000();
    void bigTextIntoAnEmptyBoxIsCut_data();
    void bigTextIntoAnEmptyBoxIsCut();
    void longestMessageIsDelivered();
    void escapeCloses_data();
    void escapeCloses();

private:
    // The window has no parent and isn't owned by the caller: it deletes itself once it closes,
    // and cleanup() deletes those still open.
    TFeedbackForm *open(TextLookup lookup = Untranslated);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeMaker> m_maker;
};

void TestFeedbackForm::init()
{
    m_server = std::make_unique<FakeServer>();
    m_maker = std::make_unique<FakeMaker>();
    // Drops boxes recorded before this test, since the tests count what is shown.
    Dialogs::takeShown();
}

void TestFeedbackForm::cleanup()
{
    m_server.reset();
    // Collected first: deleting a window deletes its own child windows (menus, boxes) too.
    QList<QPointer<TFeedbackForm>> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TFeedbackForm *>(w))
            open.append(window);
    }
    // A window that went along with an earlier one reads as null here, and deleting null does
    // nothing.
    for (const QPointer<TFeedbackForm> &window : open)
        delete window.data();
}

TFeedbackForm *TestFeedbackForm::open(TextLookup lookup)
{
    FeedbackContext context;
    context.productName = "Pricelume";
    context.captionText = "QUORVEL - Pricelume";
    context.versionText = "2.4";
    // Everything the window posts goes to this address, so no test reaches a real service.
    context.makerSite = m_server->baseUrl();
    context.lookup = std::move(lookup);
    auto *form = new TFeedbackForm(context);
    form->show();
    return form;
}

void TestFeedbackForm::textsGoThroughTheLookup()
{
    m_maker->serve(*m_server);
    QPointer<TFeedbackForm> form = open(Marked);
    // The product name stays unmarked: only the word after it is translated.
    QCOMPARE(form->windowTitle(), "Pricelume «feedback»");
    QCOMPARE(form->Label1->text(), "«We would really appreciate your feedback.»");
    QCOMPARE(form->Label2->text(), "«What did you like or dislike?»");
    QCOMPARE(form->Label3->text(), "«Include my e-mail:»");
    QCOMPARE(form->BitBtn1->text(), "«Send»");
    QCOMPARE(Caption(form->Panel4), "«I like it!»");
    QCOMPARE(Caption(form->Panel5), "«I dislike it!»");
    QVERIFY(form->width() >= TFeedbackForm::DesignWidth && form->height() >= TFeedbackForm::DesignHeight);
    QCOMPARE(form->Edit1->maxLength(), 100);

    // The verdict goes out in English with the translation after it; the boxes' texts are looked up too.
    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    form->Memo1->setPlainText("Nice");
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();
    // BitBtn1Click() returns before the post has arrived, so this runs the event loop until it
    // has.
    QTRY_COMPARE(m_maker->feedbackPosts().size(), 1);
    // Field 3 is the message, after cmd, appname and version. A lone carriage return divides the
    // verdict from what was typed. The bracketed translation is there because the lookup changed
    // the text; with the default lookup the field starts with the English verdict alone, as in
    // sendsFieldsInOrder().
    QCOMPARE(m_maker->feedbackPosts()[0].value(3).second, "I like it! («I like it!»)\rNice");
    // Received: the window closes itself.
    QTRY_VERIFY(form.isNull());
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, "«Success»");
    // The two sentences are looked up one by one and joined by an empty line, so each has its own
    // marks.
    QCOMPARE(shown[0].text, "«Your feedback is received.»\n\n«Thank you!»");
}

void TestFeedbackForm::verdictPanelsSwitch()
{
    TFeedbackForm *form = open();
    // The expected colours come from the window's own palette, so the test holds under whatever
    // style it runs with.
    const QColor face = form->palette().color(QPalette::Button);
    const QColor highlight = form->palette().color(QPalette::Highlight);
    QCOMPARE(form->verdict(), Verdict::None);
    QCOMPARE(form->Panel4->palette().color(QPalette::Window), face);

    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    QCOMPARE(form->verdict(), Verdict::Like);
    QCOMPARE(form->Panel4->palette().color(QPalette::Window), highlight);
    QCOMPARE(form->Panel4->frameShadow(), QFrame::Sunken);

    // A click on the picture counts as a click on its panel.
    QTest::mouseClick(form->Image2, Qt::LeftButton);
    QCOMPARE(form->verdict(), Verdict::Dislike);
    QCOMPARE(form->Panel4->palette().color(QPalette::Window), face);
    QCOMPARE(form->Panel4->frameShadow(), QFrame::Raised);
    QCOMPARE(form->Panel5->palette().color(QPalette::Window), highlight);

    // A second click on the chosen panel keeps the verdict: the panels act as a choice, not as
    // switches that go off again.
    QTest::mouseClick(form->Panel5, Qt::LeftButton);
    QCOMPARE(form->verdict(), Verdict::Dislike);
}

void TestFeedbackForm::verdictsByKeyboard()
{
    // Tab reaches the verdicts; Space chooses one, the arrows go over to the other one and choose it.
    TFeedbackForm *form = open();
    // The focus checks below need an active window; without one, QApplication::focusWidget() can
    // be null.
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(QApplication::focusWidget(), form->Memo1);
    QList<QWidget *> stops;
    // Goes on until Tab returns to a control already seen. With five stops, the sixth check finds
    // Memo1 again and ends the loop. The bound of 6 leaves room for one stop too many to show up
    // in the comparison.
    for (int i = 0; i < 6 && !stops.contains(QApplication::focusWidget()); ++i) {
        stops.append(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(stops, QList<QWidget *>({ form->Memo1, form->Edit1, form->BitBtn1, form->Panel4, form->Panel5 }));
    QCOMPARE(QApplication::focusWidget(), form->Memo1);

    QTest::keyClick(form->Memo1, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->Panel5);
    // Reaching a panel with Tab or Backtab only moves the focus; it must not choose a verdict.
    QCOMPARE(form->verdict(), Verdict::None);
    QTest::keyClick(form->Panel5, Qt::Key_Space);
    QCOMPARE(form->verdict(), Verdict::Dislike);
    QTest::keyClick(form->Panel5, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), form->Panel4);
    QCOMPARE(form->verdict(), Verdict::Like);
    QCOMPARE(form->Panel4->palette().color(QPalette::Window), form->palette().color(QPalette::Highlight));
    QTest::keyClick(form->Panel4, Qt::Key_Right);
    QCOMPARE(form->verdict(), Verdict::Dislike);
    // Backtab goes from the second panel to the first, where Return chooses just as Space does.
    QTest::keyClick(form->Panel5, Qt::Key_Backtab);
    QTest::keyClick(form->Panel4, Qt::Key_Return);
    QCOMPARE(form->verdict(), Verdict::Like);
    // A screen reader hears radio buttons named by their captions, the chosen one checked.
    QAccessibleInterface *like = QAccessible::queryAccessibleInterface(form->Panel4);
    QVERIFY(like);
    QCOMPARE(like->role(), QAccessible::RadioButton);
    QCOMPARE(like->text(QAccessible::Name), "I like it!");
    QVERIFY(like->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(form->Panel5)->state().checked);
}

void TestFeedbackForm::emptyMessageSendsNothing_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "";
    // Blanks, tabs and line breaks alone count as no message.
    QTest::newRow("blanks and line breaks") << "  \n\t\n  ";
}

void TestFeedbackForm::emptyMessageSendsNothing()
{
    QFETCH(QString, message);
    TFeedbackForm *form = open();
    QApplication::setActiveWindow(form);
    form->Image1Click(); // a verdict alone is never sent
    form->Memo1->setPlainText(message);
    // The focus is moved away first, so that finding it in Memo1 afterwards shows that the refused
    // click put it there.
    form->Edit1->setFocus();
    form->BitBtn1Click();
    QVERIFY(!form->isSending());
    QCOMPARE(QApplication::focusWidget(), form->Memo1);
    // Gives a request sent by mistake the time to arrive; without the wait the count would be 0
    // either way.
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 0);
    // An empty message is answered by moving the focus alone, without a box.
    QCOMPARE(Dialogs::takeShown().size(), 0);
}

void TestFeedbackForm::invalidEmailIsRefused()
{
    TFeedbackForm *form = open();
    QApplication::setActiveWindow(form);
    form->Memo1->setPlainText("Hello");
    form->Edit1->setText(" a@bc ");
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();
    QVERIFY(!form->isSending());
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, "Failure");
    QCOMPARE(shown[0].text, "Invalid e-mail address!");
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    QVERIFY(form->isVisible());
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestFeedbackForm::sendsFieldsInOrder_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<FakeMaker::Fields>("fields");
    // The order counts, because the whole list is compared. The address comes last and is left out
    // when the box holds only blanks.
    const FakeMaker::Fields common = {
        { "cmd", "feedback" },
        { "appname", "QUORVEL - Pricelume" },
        { "version", "2.4" },
        { "feedback", "I dislike it!\rFirst line\r\nsecond line" },
    };
    QTest::newRow("address trimmed") << "  me+x@mail.example  "
                                     << (common + FakeMaker::Fields { { "email", "me+x@mail.example" } });
    QTest::newRow("no address, no field") << "   " << common;
}

void TestFeedbackForm::sendsFieldsInOrder()
{
    QFETCH(QString, email);
    QFETCH(FakeMaker::Fields, fields);
    m_maker->serve(*m_server);
    TFeedbackForm *form = open();
    form->Image1Click();
    form->Image2Click();
    // Blanks and line breaks at both ends are dropped, and the inner line break goes out as CR LF,
    // which gives "First line\r\nsecond line".
    form->Memo1->setPlainText("\n  First line\nsecond line \n\n");
    form->Edit1->setText(email);
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();
    QTRY_COMPARE(m_maker->feedbackPosts().size(), 1);
    QCOMPARE(m_maker->feedbackPosts()[0], fields);
    const FakeServer::Request request = m_server->requests().value(0);
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, FeedbackPath);
    QCOMPARE(request.headers.value("connection"), "close");
}

void TestFeedbackForm::outcomes_data()
{
    QTest::addColumn<int>("status"); // 0: the service is gone
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure"); // the Failure box's text; empty: received
    const QString later = "Something went wrong. Your feedback could not be delivered.\n\nPlease try again later.";
    // Only a reply of OK in capitals counts as received, and a line break after it is allowed. The
    // status decides before the body: OK with 500 or 403 is still a failure.
    QTest::newRow("OK and a line break") << 200 << QByteArray("OK\r\n") << QString();
    QTest::newRow("ok in lower case") << 200 << QByteArray("ok") << later;
    QTest::newRow("OK and a full stop") << 200 << QByteArray("OK.") << later;
    QTest::newRow("empty reply") << 200 << QByteArray() << later;
    QTest::newRow("error status with OK") << 500 << QByteArray("OK") << later;
    QTest::newRow("no service") << 0 << QByteArray() << later;
    // A refusal is for good: trying later won't help. A rate limit passes.
    QTest::newRow("refused as too large")
        << 413 << QByteArray() << "The service refused your feedback.\n\nHTTP/1.1 413 Content Too Large";
    QTest::newRow("refused as forbidden")
        << 403 << QByteArray("OK") << "The service refused your feedback.\n\nHTTP/1.1 403 Forbidden";
    QTest::newRow("rate limited") << 429 << QByteArray() << later;
}

void TestFeedbackForm::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    // With the server stopped nothing answers at its address, so the connection itself fails.
    if (status == 0)
        m_server->stop();
    else
        m_server->setReply(FeedbackPath, FakeServer::Reply(status, body));
    QPointer<TFeedbackForm> form = open();
    form->Memo1->setPlainText("Hello");
    form->Edit1->setText("a@b.c");

    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();
    // Sending has begun by the time the click returns, so the state and the wait cursor can be
    // checked at once, before the event loop runs again.
    QVERIFY(form->isSending());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // On success the window may already be gone, on failure it stays and stops sending; either one
    // ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isSending(), 6000);
    QVERIFY(!QApplication::overrideCursor());

    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    if (failure.isEmpty()) {
        QCOMPARE(shown[0].title, "Success");
        // The window is deleted a little after the box is answered, so this has to wait for it.
        QTRY_VERIFY(form.isNull());
        return;
    }
    QCOMPARE(shown[0].title, "Failure");
    QCOMPARE(shown[0].text, failure);
    // The window keeps its contents for another try.
    QTest::qWait(20);
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Memo1->toPlainText(), "Hello");
    QCOMPARE(form->Edit1->text(), "a@b.c");
    QVERIFY(form->BitBtn1->isEnabled());
    QVERIFY(!form->Memo1->isReadOnly());
}

void TestFeedbackForm::stalledServiceKeepsTheWindowAliveUntilTheTimeLimit()
{
    FakeServer::Reply stalled;
    stalled.stall = true;
    m_server->setReply(FeedbackPath, stalled);
    QPointer<TFeedbackForm> form = open();
    form->Memo1->setPlainText("Hello");
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();

    // While it waits, the event loop runs (timers fire, the window repaints), but the form can't be
    // changed, sent again or closed.
    bool ticked = false;
    // Fires only if the event loop keeps running while the reply is awaited; a blocking send would
    // leave ticked false.
    QTimer::singleShot(200, form, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(form->isSending());
    QVERIFY(form->Memo1->isReadOnly());
    QVERIFY(form->Edit1->isReadOnly());
    QVERIFY(!form->BitBtn1->isEnabled());
    // Calls the handlers directly, past the disabled controls, so the form itself has to ignore
    // them while it sends. That the second click sent nothing shows in the request count of 1 at
    // the end.
    form->Image2Click();
    QCOMPARE(form->verdict(), Verdict::None);
    form->BitBtn1Click();
    QVERIFY(!form->close());
    QTest::keyClick(form->Memo1, Qt::Key_Escape);
    QVERIFY(form->isVisible());

    // The stalled server holds the reply until it stops: only the form's own time limit can end the wait, and it
    // ends as a failure that can be tried again.
    QTRY_VERIFY_WITH_TIMEOUT(!form->isSending(), 30000);
    QCOMPARE(m_server->requestCount(FeedbackPath), 1);
    // If no box was shown, value(0) gives an empty record, and the title check fails instead of
    // reading past the list.
    const Dialogs::Shown shown = Dialogs::takeShown().value(0);
    QCOMPARE(shown.title, "Failure");
    QVERIFY2(shown.text.startsWith("Something went wrong."), qPrintable(shown.text));
    QVERIFY(form->BitBtn1->isEnabled());
}

void TestFeedbackForm::messageIsCutAt10000()
{
    TFeedbackForm *form = open();
    form->Memo1->insertPlainText(QString(10005, u'x'));
    QCOMPARE(form->Memo1->toPlainText().size(), 10000);

    // Full: what is typed or pasted is cut, the text that was there stays.
    form->Memo1->moveCursor(QTextCursor::Start);
    form->Memo1->insertPlainText("AB");
    QCOMPARE(form->Memo1->toPlainText(), QString(10000, u'x'));

    // One place left: one character of a paste goes in; a pair of surrogates is never split.
    form->Memo1->setPlainText(QString(9999, u'x'));
    form->Memo1->moveCursor(QTextCursor::Start);
    // 9999 characters leave one place, so A goes in and B is cut.
    form->Memo1->insertPlainText("AB");
    QCOMPARE(form->Memo1->toPlainText(), "A" + QString(9999, u'x'));
    form->Memo1->setPlainText(QString(9999, u'x'));
    form->Memo1->moveCursor(QTextCursor::End);
    // The emoji is one character on screen but two units in a QString. Only one place is left, so
    // neither half is inserted.
    form->Memo1->insertPlainText(QString::fromUtf8("😀"));
    QCOMPARE(form->Memo1->toPlainText(), QString(9999, u'x'));
}

void TestFeedbackForm::bigTextIntoAnEmptyBoxIsCut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("pasted") << "paste";
    QTest::newRow("inserted") << "insert";
    QTest::newRow("set") << "set";
}

// A mebibyte of lines into the empty box, each way text gets in: the box keeps 10,000 characters and the
// post carries no more.
void TestFeedbackForm::bigTextIntoAnEmptyBoxIsCut()
{
    QFETCH(QString, way);
    m_maker->serve(*m_server);
    TFeedbackForm *form = open();
    QString big;
    for (int line = 0; big.size() < 1024 * 1024; ++line)
        big += QStringLiteral("line %1 of a long paste\n").arg(line);
    // Each way reaches the document by a different call, so a limit that hooks into only one of
    // them would let the others through.
    if (way == QLatin1String("paste")) {
        QApplication::clipboard()->setText(big);
        form->Memo1->paste();
    } else if (way == QLatin1String("insert")) {
        form->Memo1->insertPlainText(big);
    } else {
        form->Memo1->setPlainText(big);
    }
    QCOMPARE(form->Memo1->toPlainText(), big.left(10000));

    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();
    QTRY_COMPARE(m_maker->feedbackPosts().size(), 1);
    const QString sent = m_maker->feedbackPosts()[0].value(3).second;
    // Each line of at least 24 characters has its line break sent as CR LF.
    QVERIFY2(sent.size() <= 10000 + 10000 / 24, qPrintable(QString::number(sent.size())));
    // The text is trimmed before it is sent, and the cut at 10,000 may fall next to a line break,
    // so the expected text is trimmed as well.
    QVERIFY(sent.endsWith(big.left(10000).trimmed().replace(u'\n', QLatin1String("\r\n"))));
}

void TestFeedbackForm::longestMessageIsDelivered()
{
    // 10,000 characters of three-byte UTF-8: about 90 KB of form data.
    m_maker->serve(*m_server);
    QPointer<TFeedbackForm> form = open();
    // The euro sign takes three bytes in UTF-8, and each byte takes three characters when
    // percent-encoded: 10,000 x 3 x 3 gives 90,000.
    const QString message = QString(TFeedbackForm::MaxMessageLength, QChar(u'€'));
    form->Memo1->setPlainText(message);
    QCOMPARE(form->Memo1->toPlainText(), message);
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    form->BitBtn1Click();
    QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isSending(), 6000);
    QCOMPARE(Dialogs::takeShown().value(0).title, "Success");
    const QList<FakeMaker::Fields> posts = m_maker->feedbackPosts();
    QCOMPARE(posts.size(), 1);
    // No verdict was chosen, so the field is the message alone, without a line before it.
    QCOMPARE(posts[0].value(3), qMakePair(QStringLiteral("feedback"), message));
}

void TestFeedbackForm::escapeCloses_data()
{
    // Holds the object name by which escapeCloses() finds the control in the window.
    QTest::addColumn<QString>("control");
    QTest::newRow("message") << "Memo1";
    QTest::newRow("e-mail") << "Edit1";
    QTest::newRow("Send") << "BitBtn1";
}

void TestFeedbackForm::escapeCloses()
{
    QFETCH(QString, control);
    QPointer<TFeedbackForm> form = open();
    QWidget *target = form->findChild<QWidget *>(control);
    QVERIFY(target);
    // The key goes to the control, not to the window, so this fails if the control keeps Escape to
    // itself. While a post is under way, the same key must not close the window, as the stalled
    // service test checks.
    QTest::keyClick(target, Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
}

QTEST_MAIN(TestFeedbackForm)
#include "tst_feedbackform.moc"
