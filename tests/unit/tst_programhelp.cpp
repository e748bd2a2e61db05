// The window program's answers before any window (--help, --version), and the one version that the
// program, the CLI, the version record and the HTTP client share.

#include "app/programhelp.h"
#include "app/versioninfo.h"

#include <QtTest>

class TestProgramHelp : public QObject
{
    Q_OBJECT

private slots:
    void earlyAnswers_data();
    void earlyAnswers();
    void oneVersionEverywhere();
};

void TestProgramHelp::earlyAnswers_data()
{
    // Qt Test calls this function before earlyAnswers() and then runs that function once for each
    // row. The starts column is left empty where answers is false, because the check returns
    // before it would be read.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("starts");

    // Only the start of the help text is pinned, so lines can be added below the usage line
    // without touching this test.
    const QString help = QStringLiteral("Usage: pricelume [--help | --version]\n");
    const QString version = QStringLiteral("pricelume ") + ReleaseVersion() + u'\n';
    QTest::newRow("no arguments start the window") << QStringList() << false << QString();
    QTest::newRow("--help") << QStringList { "--help" } << true << help;
    QTest::newRow("-h") << QStringList { "-h" } << true << help;
    QTest::newRow("--version") << QStringList { "--version" } << true << version;
    QTest::newRow("--version wins over what follows") << QStringList { "--version", "--help" } << true << version;
    QTest::newRow("Qt's options start the window") << QStringList { "-platform", "offscreen" } << false << QString();
    // An option has to match as a whole word: "--helpme" begins with "--help" but still starts the
    // window.
    QTest::newRow("a look-alike is no option") << QStringList { "--helpme" } << false << QString();
}

void TestProgramHelp::earlyAnswers()
{
    QFETCH(QStringList, args);
    QFETCH(bool, answers);
    QFETCH(QString, starts);

    const std::optional<EarlyAnswer> answer = ProgramEarlyAnswer(args);
    QCOMPARE(answer.has_value(), answers);
    // A failed QCOMPARE has already left the function, so an empty answer here is an expected one,
    // and the lines below may dereference it.
    if (!answer)
        return;
    QCOMPARE(answer->status, 0);
    QVERIFY2(answer->text.startsWith(starts), qPrintable(answer->text));
    QVERIFY(answer->text.endsWith(u'\n'));
}

void TestProgramHelp::oneVersionEverywhere()
{
    // "2.4.0": the shown "2.4" is its start, and the version record's "2.4.0.0" starts with it.
    const QString release = ReleaseVersion();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+(\\.\\d+)?$")).match(release).hasMatch(),
        qPrintable(release));
    // The added dot makes the match end at a whole part: "2.4" fits "2.4.0" but not "2.40.0".
    QVERIFY(release.startsWith(VersionStrings::current().versionText + u'.'));
    const QString fileVersion = GetEXEVersionData().FileVersion;
    QVERIFY2(fileVersion == release || fileVersion.startsWith(release + u'.'), qPrintable(fileVersion));
    QCOMPARE(VersionLine(QStringLiteral("pricelume-cli")), QStringLiteral("pricelume-cli ") + release + u'\n');
}

QTEST_GUILESS_MAIN(TestProgramHelp)
#include "tst_programhelp.moc"
