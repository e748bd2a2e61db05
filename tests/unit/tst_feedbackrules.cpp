/*
 * Tests three rules for the feedback form: which e-mail addresses are accepted, how verdict and
 * message are joined into one text, and which server reply counts as received. Each rule is a
 * plain function called with the values of one table row, so the tests share no state and need
 * neither a window nor a network.
 */
#include "services/feedbackrules.h"

#include <QTest>

class TestFeedbackRules : public QObject
{
    Q_OBJECT
private slots:
    void emailRule_data();
    void emailRule();
    void feedbackText_data();
    void feedbackText();
    void onlyATrimmedOkIsReceived_data();
    void onlyATrimmedOkIsReceived();
};

void TestFeedbackRules::emailRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("shortest") << "a@b.c" << true;
    QTest::newRow("usual") << "first.last+tag@mail-host.example.org" << true;
    QTest::newRow("digits and hyphens") << "x_1@a-b.c-d9" << true;
    // A dot somewhere after the at sign is required, so a bare host name is not enough.
    QTest::newRow("no dot after the at sign") << "a@bc" << false;
    QTest::newRow("space inside") << "a b@c.d" << false;
    QTest::newRow("ends in a dot") << "a@b.c." << false;
    QTest::newRow("ends in a hyphen") << "a@b.c-" << false;
    QTest::newRow("two at signs") << "a@b@c.d" << false;
    QTest::newRow("nothing before the at sign") << "@b.c" << false;
    QTest::newRow("dot right after the at sign") << "a@.b.c" << false;
    QTest::newRow("upper case") << "A@B.C" << true;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("jö@b.c") << false;
    // In many pattern languages "$" also matches just before a final line break; this row makes
    // sure that the whole text has to fit.
    QTest::newRow("final line break") << "a@b.c\n" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFeedbackRules::emailRule()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmail(address), valid);
}

void TestFeedbackRules::feedbackText_data()
{
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("likeCaption");
    QTest::addColumn<QString>("text");
    // Without a verdict the message goes out alone, with no empty first line.
    QTest::newRow("no verdict") << Verdict::None << "I like it!"
                                << "Msg";
    QTest::newRow("like") << Verdict::Like << "I like it!"
                          << "I like it!\rMsg";
    QTest::newRow("dislike") << Verdict::Dislike << "I like it!"
                             << "I dislike it!\rMsg";
    // A caption that differs from the English one follows it in parentheses, so the verdict stays
    // readable whatever language the user has chosen.
    QTest::newRow("translated like") << Verdict::Like << "Gefällt mir!"
                                     << QString::fromUtf8("I like it! (Gefällt mir!)\rMsg");
}

void TestFeedbackRules::feedbackText()
{
    QFETCH(Verdict, verdict);
    QFETCH(QString, likeCaption);
    QFETCH(QString, text);
    QCOMPARE(FeedbackText(verdict, likeCaption, "I dislike it!", "Msg"), text);
}

void TestFeedbackRules::onlyATrimmedOkIsReceived_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("received");
    QTest::newRow("OK") << "OK" << true;
    // Blanks and line breaks around the reply are ignored, but the word itself has to match
    // exactly, capitals included.
    QTest::newRow("OK and a line break") << "OK\r\n" << true;
    QTest::newRow("blanks around") << " \tOK \n" << true;
    QTest::newRow("lower case") << "ok" << false;
    QTest::newRow("full stop") << "OK." << false;
    QTest::newRow("empty") << "" << false;
}

void TestFeedbackRules::onlyATrimmedOkIsReceived()
{
    QFETCH(QString, reply);
    QFETCH(bool, received);
    QCOMPARE(IsFeedbackReceived(reply), received);
}

QTEST_GUILESS_MAIN(TestFeedbackRules)
#include "tst_feedbackrules.moc"
