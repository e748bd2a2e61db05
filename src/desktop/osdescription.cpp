/*
 * Describes the system in one line and turns a locale name into a language code. The system
 * function gathers the distribution's name from an os-release file and the kernel's release and
 * machine from uname(), then hands them to a formatting function that reads nothing from the
 * machine itself. Whatever can't be found is replaced by a default, so a description always comes
 * back.
 */
#include "osdescription.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <sys/utsname.h>

namespace {

// Undoes the quoting of an os-release value: "..." with \" \\ \$ \` escapes, or '...' taken literally.
QString Unquote(QByteArrayView value)
{
    QByteArray out;
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return QString::fromUtf8(value.sliced(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        const QByteArrayView inner = value.sliced(1, value.size() - 2);
        out.reserve(inner.size());
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // The backslash is skipped and the character after it is taken as it is, whichever it
            // is; a backslash at the very end has nothing to escape and stays.
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            out.append(inner[i]);
        }
        return QString::fromUtf8(out);
    }
    return QString::fromUtf8(value);
}

QByteArray ReadSmallFile(const QString &path)
{
    // A file that can't be opened reads as empty, which makes the caller try the next path.
    QFile file(path);
    // An os-release file is a few hundred bytes; more than 64 KiB is not one.
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

} // namespace

QString OsReleaseValue(const QByteArray &text, const QByteArray &key)
{
    if (key.isEmpty())
        return {};
    QString found;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // The length test comes first so that line[key.size()] is in range. Requiring "=" right
        // behind the key keeps "NAME" from matching a line such as "NAME_X=1".
        if (line.size() <= key.size() || line[key.size()] != '=' || !line.startsWith(key))
            continue;
        // The loop goes on after a match, so the last assignment of a repeated key wins, as it
        // would in a shell.
        found = Unquote(QByteArrayView(line).sliced(key.size() + 1));
        found.remove(u'\r');
    }
    return found.simplified();
}

QString OsDescription(const QString &prettyName, const QString &kernelRelease, const QString &machine)
{
    // "6.1.0-18-amd64" -> 6, 1, 0; a part that isn't there reads as 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{1,9}))?(?:\\.(\\d{1,9}))?"));
    // Nine digits at most per part keep toInt() from overflowing. An empty release doesn't match,
    // and all three parts become 0.
    const QRegularExpressionMatch m = numbers.match(kernelRelease);
    auto part = [&](int i) { return m.hasMatch() && m.hasCaptured(i) ? m.captured(i).toInt() : 0; };
    // s390x is the one 64-bit machine name without "64" in it.
    const bool wide = machine.contains(QLatin1String("64")) || machine == QLatin1String("s390x");
    const QString name = prettyName.trimmed().isEmpty() ? QStringLiteral("Linux") : prettyName.trimmed();
    // "Debian GNU/Linux 12", "6.1.0-18-amd64" and "x86_64" give "Debian GNU/Linux 12 (Version 6.1
    // Build 0 64-bit Edition)".
    return QStringLiteral("%1 (Version %2.%3 Build %4 %5-bit Edition)")
        .arg(name)
        .arg(part(1))
        .arg(part(2))
        .arg(part(3))
        .arg(wide ? 64 : 32);
}

QString SystemOsDescription()
{
    // The file in /etc takes precedence; the one in /usr/lib is read only when the first is
    // missing or empty.
    QByteArray osRelease = ReadSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = ReadSmallFile(QStringLiteral("/usr/lib/os-release"));
    QString name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (name.isEmpty())
        name = OsReleaseValue(osRelease, "NAME");
    utsname uts {};
    const bool known = ::uname(&uts) == 0;
    return OsDescription(
        name, known ? QString::fromUtf8(uts.release) : QString(), known ? QString::fromUtf8(uts.machine) : QString());
}

QString LocaleCode(const QString &localeName)
{
    QString code = localeName;
    // "de_DE.UTF-8@euro" -> "de_DE"
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        code.truncate(cut);
    code.replace(u'_', u'-');
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    // "C.UTF-8" has been cut to "C" by now and gives "xx", as does an empty name, which the
    // pattern rejects.
    if (code == QLatin1String("C") || code == QLatin1String("POSIX") || !valid.match(code).hasMatch())
        return QStringLiteral("xx");
    return code;
}
