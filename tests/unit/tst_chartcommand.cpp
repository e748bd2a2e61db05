#include "chart/replyexcerpt.h"
#include "cli/chartcommand.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

class TestChartCommand : public QObject
{
    Q_OBJECT

private slots:
    void excerpt_data();
    void excerpt();
    void unusableReplyIsCut();
};

void TestChartCommand::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("excerpt");
    QTest::newRow("short enough") << "abcdef\r\n" << 8 << "abcdef\r\n";
    QTest::newRow("cut") << "abcdefghij" << 4 << "abcd\r\n[... 6 more characters left out]\r\n";
    QTest::newRow("cut after a line break") << "ab\r\ncdef" << 4 << "ab\r\n[... 4 more characters left out]\r\n";
    QTest::newRow("a surrogate pair stays whole")
        << QString::fromUtf8("abc🚀de") << 4 << "abc\r\n[... 4 more characters left out]\r\n";
}

void TestChartCommand::excerpt()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, excerpt);
    QCOMPARE(ReplyExcerpt(text, maxChars), excerpt);
}

void TestChartCommand::unusableReplyIsCut()
{
    // A 5 MB page that is no chart reply: the error names it but doesn't print it whole.
    QTemporaryDir dir;
    const QString path = dir.filePath("reply.html");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html>" + QByteArray(5 * 1024 * 1024, 'x') + "</html>");
    file.close();

    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    QVERIFY(out && err);
    QCOMPARE(RunChartCommand({ "--from-file", path }, QString(), out, err), 1);
    const long size = std::ftell(err);
    QByteArray printed(size, '\0');
    std::rewind(err);
    QCOMPARE(long(std::fread(printed.data(), 1, size_t(size), err)), size);
    std::fclose(out);
    std::fclose(err);
    QVERIFY2(printed.size() < 8000, qPrintable(QString::number(printed.size())));
    QVERIFY(printed.startsWith("ERROR: the reply holds no price list:\n<html>xxx"));
    QVERIFY(printed.endsWith("\r\n[... 5238895 more characters left out]\r\n"));
}

QTEST_GUILESS_MAIN(TestChartCommand)
#include "tst_chartcommand.moc"
