/*
 * Tests how a system's own wording is turned into fixed forms: a value read from KEY=value lines,
 * a one-line description built from name, kernel release and machine, and a short locale code. The
 * strings are handed in, so the results do not depend on the machine that runs the tests. The rows
 * of a _data method feed the slot of the same name.
 */
#include "desktop/osdescription.h"

#include <QTest>

class TestOsDescription : public QObject
{
    Q_OBJECT
private slots:
    void osReleaseValue_data();
    void osReleaseValue();
    void description_data();
    void description();
    void localeCode_data();
    void localeCode();
};

void TestOsDescription::osReleaseValue_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("double quotes") << QByteArray("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                   << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("single quotes") << QByteArray("PRETTY_NAME='Fedora $x'") << "Fedora $x";
    // The carriage return before the line feed must not end up in the value.
    QTest::newRow("no quotes") << QByteArray("PRETTY_NAME=Arch\r\n") << "Arch";
    QTest::newRow("escapes") << QByteArray(R"(PRETTY_NAME="A \"B\" \\ C")") << R"(A "B" \ C)";
    // The key has to match right up to the equals sign. Comparing only its beginning would return
    // "no" here.
    QTest::newRow("longer key is another key") << QByteArray("PRETTY_NAME_X=no\n") << "";
    // A later line overrides an earlier one, as when a shell reads such assignments.
    QTest::newRow("the last one counts") << QByteArray("PRETTY_NAME=a\nPRETTY_NAME=b\n") << "b";
    QTest::newRow("missing") << QByteArray("NAME=x\n") << "";
    QTest::newRow("line breaks inside become blanks") << QByteArray("PRETTY_NAME=\"a\tb\"") << "a b";
}

void TestOsDescription::osReleaseValue()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, value);
    QCOMPARE(OsReleaseValue(text, "PRETTY_NAME"), value);
}

void TestOsDescription::description_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("text");
    // The first two numbers of the release make the version and the third the build, so 6.1.0
    // gives 6.1 and 0. What follows, here -18-amd64, is dropped.
    QTest::newRow("Debian") << "Debian GNU/Linux 12 (bookworm)"
                            << "6.1.0-18-amd64"
                            << "x86_64"
                            << "Debian GNU/Linux 12 (bookworm) (Version 6.1 Build 0 64-bit Edition)";
    QTest::newRow("patch level") << "Fedora Linux 40"
                                 << "6.8.9-300.fc40.aarch64"
                                 << "aarch64"
                                 << "Fedora Linux 40 (Version 6.8 Build 9 64-bit Edition)";
    QTest::newRow("32-bit") << "Raspbian"
                            << "5.10.103-v7l+"
                            << "armv7l"
                            << "Raspbian (Version 5.10 Build 103 32-bit Edition)";
    // This machine name does not contain "64" although it is a 64-bit one, so looking for those
    // digits alone would get it wrong.
    QTest::newRow("s390x") << "SLES"
                           << "5.14.21"
                           << "s390x"
                           << "SLES (Version 5.14 Build 21 64-bit Edition)";
    // Numbers missing from the release count as 0.
    QTest::newRow("short release") << "X"
                                   << "6"
                                   << "x86_64"
                                   << "X (Version 6.0 Build 0 64-bit Edition)";
    // An empty name becomes "Linux", and an unknown machine counts as 32-bit.
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << ""
                                   << "Linux (Version 0.0 Build 0 32-bit Edition)";
}

void TestOsDescription::description()
{
    QFETCH(QString, name);
    QFETCH(QString, release);
    QFETCH(QString, machine);
    QFETCH(QString, text);
    QCOMPARE(OsDescription(name, release, machine), text);
}

void TestOsDescription::localeCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("en-US") << "en-US"
                           << "en-US";
    // The encoding after the dot and the modifier after the @ are cut off, and the underscore
    // becomes a hyphen.
    QTest::newRow("POSIX form") << "de_DE.UTF-8@euro"
                                << "de-DE";
    QTest::newRow("language alone") << "tr"
                                    << "tr";
    // "xx" is the answer when the name gives no language, as with C, POSIX or an empty name.
    QTest::newRow("C") << "C.UTF-8"
                       << "xx";
    QTest::newRow("POSIX") << "POSIX"
                           << "xx";
    QTest::newRow("empty") << ""
                           << "xx";
    // One character that does not belong rejects the whole name; the leading "en" is not rescued.
    QTest::newRow("garbage") << "en US;"
                             << "xx";
}

void TestOsDescription::localeCode()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(LocaleCode(name), code);
}

QTEST_GUILESS_MAIN(TestOsDescription)
#include "tst_osdescription.moc"
