/*
 * Writes a small shell script that starts the program again after a pause, its path quoted as one
 * shell word.
 */
#include "restartscript.h"

#include "core/savefile.h"

#include <QFile>

QString ShellQuoted(const QString &text)
{
    // A single quote can't stand inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QByteArray RestartScript(const QString &programFile)
{
    // With exec the program takes the shell's place, so no shell stays behind waiting for it.
    return "#!/bin/sh\n"
           "# This file was created automatically to restart the program.\n"
           "# It is safe to delete this file.\n"
           "sleep 1\n"
           "exec "
        + QFile::encodeName(ShellQuoted(programFile)) + '\n';
}

QString WriteRestartScript(const QString &dataFolder, const QString &programFile, QString *error)
{
    QString folder = dataFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + QStringLiteral("start.sh");
    QString reason;
    if (!SaveFileAtomically(path, RestartScript(programFile), &reason)) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
        return {};
    }
    return path;
}
