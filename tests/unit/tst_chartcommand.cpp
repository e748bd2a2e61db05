#include "cli/chartcommand.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

class TestChartCommand : public QObject
{
    Q_OBJECT

private slots:
    void unusableReplyIsCut();
};

void TestChartCommand::unusableReplyIsCut()
{
    // A 5 MB page that is no chart reply: the error shows its start as the window's box does, not all of it.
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
    QVERIFY2(printed.endsWith(" more characters left out)\n"), printed.right(80).constData());
}

QTEST_GUILESS_MAIN(TestChartCommand)
#include "tst_chartcommand.moc"
