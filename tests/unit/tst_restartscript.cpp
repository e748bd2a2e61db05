/*
 * Checks the shell script that starts the program again, using a real shell for the quoting and a
 * temporary folder for the file. ShellQuoted() has to turn a path into exactly one shell word,
 * since WriteRestartScript() puts the program's path into a command line. The writer returns the
 * script's path, or an empty string with a message in the error argument.
 */
#include "i18n/restartscript.h"
#include "support/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestRestartScript : public QObject
{
    Q_OBJECT

private slots:
    void quotedPathIsOneWordForTheShell_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/opt/pricelume/bin/pricelume";
        QTest::newRow("spaces") << "/home/ann/My Programs/price lume";
        QTest::newRow("single quotes") << "/home/o'brien/it's/pricelume";
        // An unquoted or double-quoted path would have these parts expanded by the shell; the
        // output must still hold them letter for letter.
        QTest::newRow("double quotes and dollar") << "/tmp/\"$HOME\"/${x}/$(false)/pricelume";
        QTest::newRow("backquote, backslash, glob") << "/tmp/`id`/a\\b/*/?/pricelume";
        QTest::newRow("line break and non-ASCII") << "/tmp/Prögramme\n/价格/pricelume";
    }

    void quotedPathIsOneWordForTheShell()
    {
        QFETCH(QString, path);
        // printf repeats its format for each argument, so "|" marks where a word ends. A path kept
        // whole gives "path|end|"; one split at a blank would show an extra "|".
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + ShellQuoted(path) + QStringLiteral(" end") });
        // False if the shell could not be started or runs longer than ten seconds, for example
        // while waiting for an unclosed quote.
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), path + QStringLiteral("|end|"));
    }

    void scriptWaitsThenStartsTheProgram()
    {
        QTemporaryDir dir;
        QString error;
        const QString path = WriteRestartScript(dir.path(), QStringLiteral("/opt/My Apps/pricelume"), &error);
        QCOMPARE(path, dir.path() + QStringLiteral("/start.sh"));
        QCOMPARE(error, QString());
        // The bytes are compared in full. The quotes keep the folder with a blank in one word, and
        // exec lets the program take the place of the shell, so no shell stays behind it.
        QCOMPARE(ReadFileBytes(path),
            QByteArray("#!/bin/sh\n"
                       "# This file was created automatically to restart the program.\n"
                       "# It is safe to delete this file.\n"
                       "sleep 1\n"
                       "exec '/opt/My Apps/pricelume'\n"));
        // An earlier script is replaced.
        QCOMPARE(WriteRestartScript(dir.path() + u'/', QStringLiteral("/usr/bin/pricelume"), &error), path);
        // The folder was given with a trailing slash this time, yet the returned path is the same,
        // without a double slash.
        QVERIFY(ReadFileBytes(path).endsWith("exec '/usr/bin/pricelume'\n"));
    }

    void scriptThatCannotBeWritten()
    {
        QTemporaryDir dir;
        // A folder in the script's place can't be replaced by a file, not even by root.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("start.sh")));
        QString error;
        // An empty path is how the caller learns of the failure; the message names the file that
        // could not be created.
        QCOMPARE(WriteRestartScript(dir.path(), QStringLiteral("/usr/bin/pricelume"), &error), QString());
        QVERIFY2(
            error.startsWith(QStringLiteral("Cannot create file \"") + dir.path() + QStringLiteral("/start.sh\". ")),
            qPrintable(error));
        QVERIFY(error.size() > dir.path().size() + 30);
    }
};

QTEST_GUILESS_MAIN(TestRestartScript)
#include "tst_restartscript.moc"
