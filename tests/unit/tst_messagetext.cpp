// What a message box shows of a text: all of it when it fits, else its start and how much was left out.

#include "core/messagetext.h"

#include <QtTest>

class TestMessageText : public QObject
{
    Q_OBJECT

private slots:
    void cuts_data();
    void cuts();
    void hugeTextCostsNoMoreThanItsStart();
};

void TestMessageText::cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("shown");

    const QString letters = QStringLiteral("abcdefghij");
    QTest::newRow("fits") << letters << 10 << 3 << letters;
    QTest::newRow("one over") << letters + u'k' << 10 << 3
                              << letters + QStringLiteral("\n\n(1 more character left out)");
    QTest::newRow("many over") << QString(2500, u'x') << 1000 << 100
                               << QString(1000, u'x') + QStringLiteral("\n\n(1,500 more characters left out)");
    QTest::newRow("lines") << QStringLiteral("1\r\n2\r\n3\r\n4\r\n") << 100 << 2
                           << QStringLiteral("1\r\n2\n\n(6 more characters left out)");
    // A line four times the box's width takes four of its lines.
    QTest::newRow("long line wraps") << QString(40, u'w') + QStringLiteral("\nend") << 100 << 3
                                     << QString(30, u'w') + QStringLiteral("\n\n(14 more characters left out)");
    // A character outside the BMP is kept whole.
    QTest::newRow("surrogate pair") << QStringLiteral("abc\U0001F600def") << 4 << 3
                                    << QStringLiteral("abc\n\n(5 more characters left out)");
    QTest::newRow("empty") << QString() << 10 << 3 << QString();
}

void TestMessageText::cuts()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(int, maxLines);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MessageTextLimits limits;
    limits.maxChars = maxChars;
    limits.maxLines = maxLines;
    limits.lineChars = 10;
    QCOMPARE(MessageBoxText(text, limits), shown);
}

void TestMessageText::hugeTextCostsNoMoreThanItsStart()
{
    // 20 MB of one line: the box gets a few thousand characters and a count of the rest.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString huge(20'000'000, u'<');
    const QString shown = MessageBoxText(huge);
    QVERIFY(shown.size() < 4000);
    QVERIFY(shown.endsWith(QStringLiteral("more characters left out)")));
    QVERIFY(shown.contains(QLocale().toString(qlonglong(huge.size() - shown.indexOf(u'\n')))));
}

QTEST_GUILESS_MAIN(TestMessageText)
#include "tst_messagetext.moc"
