// The bash completion of pricelume-cli offers what the program takes: its commands and own options as its
// --help names them, each command's options as the command's --help names them (and the program's --help
// too), and the quote currencies of --vs.

#include "chart/chartquery.h"
#include "cli/chartcommand.h"
#include "cli/clihelp.h"
#include "cli/coinscommand.h"
#include "cli/marketscommand.h"
#include "cli/portfoliocommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the completion offers for the words typed so far; the last word is the one being completed.
QStringList Complete(const QStringList &words, const QString &folder = QString())
{
    // The path is fixed at compile time, so the script under test is the one in the source tree,
    // not an installed one.
    const QString script = QStringLiteral(PRICELUME_SOURCE_DIR "/packaging/pricelume-cli.bash-completion");
    QProcess bash;
    if (!folder.isEmpty())
        bash.setWorkingDirectory(folder);
    // Does by hand what bash does on Tab. The script's path arrives as $1 and is shifted away, so
    // the rest are the typed words and the last one is at index $# - 1: for "pricelume-cli", "co"
    // COMP_CWORD is 1.
    bash.start(QStringLiteral("bash"),
        QStringList { QStringLiteral("--norc"), QStringLiteral("-c"),
            QStringLiteral(". \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _pricelume_cli; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\""),
            QStringLiteral("bash"), script }
            + words);
    // A failure becomes a one-item list, so the caller's QCOMPARE shows what bash complained
    // about.
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return { QStringLiteral("(bash failed: %1)").arg(QString::fromUtf8(bash.readAllStandardError())) };
    // printf writes one empty line even when nothing is offered; skipping empty parts turns that
    // into an empty list. Splitting at line ends only keeps file names with blanks whole.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

// The options that a --help text names.
QStringList OptionsOf(const QString &help)
{
    QStringList options;
    // A letter must follow the two dashes, so a bare "--" is no option, while "--from-file" is
    // matched whole.
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    for (auto it = option.globalMatch(help); it.hasNext();)
        options << it.next().captured();
    // Added whether or not the text names it, so a synopsis without --help can equal a full help
    // text that has it.
    options << QStringLiteral("--help");
    options.removeDuplicates();
    options.sort();
    return options;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// The items of a section of a --help text ("Commands:", "Options:"): each two-space indented line's first word
// and the rest of that line.
QList<QPair<QString, QString>> ItemsOf(const QString &help, const QString &section)
{
    QList<QPair<QString, QString>> items;
    bool in = false;
    for (const QString &line : help.split(u'\n')) {
        // Any line without a leading blank, an empty one included, ends the section unless it is
        // the heading looked for.
        if (!line.startsWith(u' ')) {
            in = line == section;
            continue;
        }
        // Three or more blanks mark a continuation line, which starts no item of its own.
        if (in && !line.startsWith(QLatin1String("   "))) {
            const QString item = line.trimmed();
            const qsizetype blank = item.indexOf(u' ');
            // The rest keeps its leading blank. Without a blank the index is -1, and left(-1)
            // returns the whole line as the word.
            items.append({ item.left(blank), blank < 0 ? QString() : item.mid(blank) });
        }
    }
    return items;
}

// What pricelume-cli --help offers as the first word: its commands and its own options.
QStringList FirstWords()
{
    QStringList words;
    for (const auto &[word, rest] : ItemsOf(CliHelp(), QStringLiteral("Commands:")))
        words << word;
    QString options;
    // Taking only this section keeps out options that the commands' synopses mention. The word and
    // the rest are joined again because an option may stand in either.
    for (const auto &[word, rest] : ItemsOf(CliHelp(), QStringLiteral("Options:")))
        options += word + rest + u'\n';
    return Sorted(words + OptionsOf(options));
}

} // namespace

// offers() and completesFileNames() run the real script in bash; helpNamesEachCommandsOptions()
// compares help texts only and needs no bash.
class TestBashCompletion : public QObject
{
    Q_OBJECT

private slots:
    void offers_data();
    void offers();
    void helpNamesEachCommandsOptions_data();
    void helpNamesEachCommandsOptions();
    void completesFileNames();
};

void TestBashCompletion::offers_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");

    QStringList codes;
    // The expected codes come from the program's own list, so a currency added there but not to
    // the script fails the test.
    for (const Currency &currency : Currencies())
        codes << currency.code;

    // An empty last word stands for the cursor after a blank, where everything possible is
    // offered.
    QTest::newRow("commands") << QStringList { "pricelume-cli", "" } << FirstWords();
    QTest::newRow("a command begun") << QStringList { "pricelume-cli", "co" } << QStringList { "coins" };
    QTest::newRow("chart's options") << QStringList { "pricelume-cli", "chart", "--" } << OptionsOf(ChartCommandHelp());
    // The search text before the cursor must not be taken for something that changes the offer.
    QTest::newRow("coins' options") << QStringList { "pricelume-cli", "coins", "--search", "btc", "--" }
                                    << OptionsOf(CoinsCommandHelp());
    QTest::newRow("markets' options") << QStringList { "pricelume-cli", "markets", "bitcoin", "--" }
                                      << OptionsOf(MarketsCommandHelp());
    QTest::newRow("markets' formats") << QStringList { "pricelume-cli", "markets", "--format", "" }
                                      << QStringList { "csv", "json" };
    QTest::newRow("markets' currencies") << QStringList { "pricelume-cli", "markets", "--vs", "e" }
                                         << QStringList { "eur" };
    QTest::newRow("portfolio's options") << QStringList { "pricelume-cli", "portfolio", "value", "--" }
                                         << OptionsOf(PortfolioCommandHelp());
    QTest::newRow("portfolio's actions") << QStringList { "pricelume-cli", "portfolio", "" }
                                         << Sorted({ "import", "export", "value" });
    // Once the action is given, an empty word gets no offer; the actions aren't repeated.
    QTest::newRow("nothing after an action")
        << QStringList { "pricelume-cli", "portfolio", "value", "" } << QStringList();
    QTest::newRow("portfolio's formats") << QStringList { "pricelume-cli", "portfolio", "--format", "" }
                                         << QStringList { "csv", "json" };
    QTest::newRow("every quote currency")
        << QStringList { "pricelume-cli", "chart", "bitcoin", "--vs", "" } << Sorted(codes);
    QTest::newRow("a currency begun") << QStringList { "pricelume-cli", "chart", "--vs", "b" }
                                      << QStringList { "bnb", "btc" };
    QTest::newRow("days take a number") << QStringList { "pricelume-cli", "chart", "--days", "" } << QStringList();
    QTest::newRow("a coin id is not guessed") << QStringList { "pricelume-cli", "chart", "" } << QStringList();
}

void TestBashCompletion::helpNamesEachCommandsOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("commandHelp");
    QTest::newRow("chart") << "chart" << ChartCommandHelp();
    QTest::newRow("coins") << "coins" << CoinsCommandHelp();
    QTest::newRow("markets") << "markets" << MarketsCommandHelp();
    QTest::newRow("portfolio") << "portfolio" << PortfolioCommandHelp();
}

// pricelume-cli --help names every option of each command, as the command's own --help does.
void TestBashCompletion::helpNamesEachCommandsOptions()
{
    QFETCH(QString, command);
    QFETCH(QString, commandHelp);
    QString synopsis;
    // Looks the command up in the program's help; what follows its name on that line is its
    // synopsis.
    for (const auto &[word, rest] : ItemsOf(CliHelp(), QStringLiteral("Commands:"))) {
        if (word == command)
            synopsis = rest;
    }
    // Without this check a missing command would show up only as a list holding nothing but
    // "--help". The message prints the whole help text instead.
    QVERIFY2(!synopsis.isEmpty(), qPrintable(CliHelp()));
    // Both lists are sorted and free of duplicates, so neither the order nor repeated mentions
    // matter.
    QCOMPARE(OptionsOf(synopsis), OptionsOf(commandHelp));
}

void TestBashCompletion::offers()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    // No folder is passed, so bash runs in the test's own working directory.
    QCOMPARE(Complete(words), offered);
}

void TestBashCompletion::completesFileNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name with a blank must come back as one offer, not two.
    for (const char *name : { "prices.csv", "prices old.json", "other.txt" }) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The blank sorts before the dot, so "prices old.json" comes first in the sorted result.
    QCOMPARE(Complete({ "pricelume-cli", "coins", "--csv", "pri" }, dir.path()),
        QStringList({ "prices old.json", "prices.csv" }));
    // A .txt file is offered too: the name's ending doesn't limit what --from-file completes.
    QCOMPARE(Complete({ "pricelume-cli", "chart", "--from-file", "o" }, dir.path()), QStringList { "other.txt" });
    QCOMPARE(Complete({ "pricelume-cli", "portfolio", "import", "pri" }, dir.path()),
        QStringList({ "prices old.json", "prices.csv" }));
    QCOMPARE(Complete({ "pricelume-cli", "portfolio", "export", "o" }, dir.path()), QStringList { "other.txt" });
}

QTEST_GUILESS_MAIN(TestBashCompletion)
#include "tst_bashcompletion.moc"
