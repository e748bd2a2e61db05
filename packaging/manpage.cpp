// Writes a program's manual page from its own --help output, so that the page says what --help says.
//
//   pricelume-manpage --program FILE --name NAME --summary TEXT --source TEXT --date YYYY-MM-DD
//                     [--command CMD]... [--see-also PAGE]... --out FILE
//
// The help is read as our programs write it: a "Usage: NAME ARGS" line, paragraphs, headings ("Options:")
// and two-space indented items ("  --vs CODE   text", or the term alone with its text on the lines below,
// indented further). Each --command adds a section from "NAME CMD --help".

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

[[noreturn]] void Fail(const QString &message)
{
    std::fprintf(stderr, "pricelume-manpage: %s\n", qPrintable(message));
    std::exit(1);
}

// Text as troff prints it: backslashes escaped, a leading dot or quote kept as text, and the hyphens of
// option words (--vs, -platform, --from-file) as minus signs, so that they can be copied and searched.
QString Roff(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\e"));
    static const QRegularExpression optionWord(QStringLiteral("(^|[\\s\\[(|])(-[-A-Za-z0-9]*)"));
    QString result;
    qsizetype last = 0;
    for (auto it = optionWord.globalMatch(escaped); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += escaped.mid(last, match.capturedStart(2) - last);
        result += match.captured(2).replace(u'-', QStringLiteral("\\-"));
        last = match.capturedEnd(2);
    }
    result += escaped.mid(last);
    if (result.startsWith(u'.') || result.startsWith(u'\''))
        result.prepend(QStringLiteral("\\&"));
    return result;
}

QString RunHelp(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(QStringLiteral("%1 %2 failed: %3").arg(program, args.join(u' '), process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

int IndentOf(const QString &line)
{
    int n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

// One --help text as troff. The program's own help gives sections (.SH): the usage line the synopsis, the
// paragraphs before the first heading the description. A command's help goes into its section, with
// subsections (.SS) for its headings.
QString HelpToRoff(const QString &help, bool program)
{
    const QStringList lines = help.split(u'\n');
    QString out;
    bool inItem = false;
    bool described = !program; // a command's text goes straight on in its own section
    QString paragraph;
    auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            out += QStringLiteral(".PP\n") + Roff(paragraph) + u'\n';
        paragraph.clear();
    };
    static const QRegularExpression gap(QStringLiteral("\\S( {2,})\\S"));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            endParagraph();
            inItem = false;
            continue;
        }
        if (trimmed.startsWith(QLatin1String("Usage: "))) {
            const QStringList words = trimmed.mid(7).split(u' ');
            // The program's name, or the name and the command: the part before the first bracket or capital.
            static const QRegularExpression commandWord(QStringLiteral("^[a-z][a-z-]*$"));
            qsizetype nameWords = 1;
            while (nameWords < words.size() && commandWord.match(words[nameWords]).hasMatch())
                ++nameWords;
            const QString name = words.mid(0, nameWords).join(u' ');
            const QString rest = words.mid(nameWords).join(u' ');
            out += program ? QStringLiteral(".SH SYNOPSIS\n") : QStringLiteral(".PP\n");
            out += QStringLiteral(".B ") + Roff(name) + u'\n' + Roff(rest) + u'\n';
            continue;
        }
        const int indent = IndentOf(line);
        if (indent == 0 && trimmed.endsWith(u':') && !trimmed.contains(QLatin1String(": "))) {
            endParagraph();
            inItem = false;
            const QString heading = trimmed.chopped(1);
            out += program ? QStringLiteral(".SH ") + heading.toUpper() + u'\n'
                           : QStringLiteral(".SS \"") + heading + QStringLiteral("\"\n");
            described = true;
            continue;
        }
        if (indent == 0) {
            if (!described) {
                out += QStringLiteral(".SH DESCRIPTION\n");
                described = true;
            }
            inItem = false;
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + trimmed;
            continue;
        }
        endParagraph();
        if (indent > 2 && inItem) {
            out += Roff(trimmed) + u'\n';
            continue;
        }
        // A new item: its term, then its text when it stands on the same line.
        const QRegularExpressionMatch split = gap.match(trimmed);
        const QString term = split.hasMatch() ? trimmed.left(split.capturedStart(1)) : trimmed;
        const QString text = split.hasMatch() ? trimmed.mid(split.capturedEnd(1)) : QString();
        out += QStringLiteral(".TP\n.B ") + Roff(term) + u'\n';
        if (!text.isEmpty())
            out += Roff(text) + u'\n';
        inItem = true;
    }
    endParagraph();
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString program, name, summary, source, date, outPath;
    QStringList commands, seeAlso;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString &key = args[i];
        const QString &value = args[i + 1];
        if (key == QLatin1String("--program"))
            program = value;
        else if (key == QLatin1String("--name"))
            name = value;
        else if (key == QLatin1String("--summary"))
            summary = value;
        else if (key == QLatin1String("--source"))
            source = value;
        else if (key == QLatin1String("--date"))
            date = value;
        else if (key == QLatin1String("--out"))
            outPath = value;
        else if (key == QLatin1String("--command"))
            commands << value;
        else if (key == QLatin1String("--see-also"))
            seeAlso << value;
        else
            Fail(QStringLiteral("unknown argument %1").arg(key));
    }
    if (args.size() % 2 != 0 || program.isEmpty() || name.isEmpty() || outPath.isEmpty())
        Fail(QStringLiteral("usage: --program FILE --name NAME --summary TEXT --source TEXT --date DATE --out FILE"));

    QString page = QStringLiteral(".TH %1 1 \"%2\" \"%3\" \"User Commands\"\n").arg(name.toUpper(), date, source);
    page += QStringLiteral(".SH NAME\n") + Roff(name) + QStringLiteral(" \\- ") + Roff(summary) + u'\n';
    page += HelpToRoff(RunHelp(program, { QStringLiteral("--help") }), true);
    for (const QString &command : std::as_const(commands)) {
        page += QStringLiteral(".SH \"THE %1 COMMAND\"\n").arg(command.toUpper());
        page += HelpToRoff(RunHelp(program, { command, QStringLiteral("--help") }), false);
    }
    if (!seeAlso.isEmpty()) {
        page += QStringLiteral(".SH \"SEE ALSO\"\n");
        for (qsizetype i = 0; i < seeAlso.size(); ++i)
            page += QStringLiteral(".BR ") + Roff(seeAlso[i]) + QStringLiteral(" (1)")
                + (i + 1 < seeAlso.size() ? QStringLiteral(" ,") : QString()) + u'\n';
    }

    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page.toUtf8()) < 0 || !out.flush())
        Fail(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
    return 0;
}
