#pragma once

#include <QByteArray>
#include <QString>

/// The text quoted for the POSIX shell: in single quotes, each "'" written as '\'' , so that spaces,
/// quotes, "$", "`", "\" and line breaks all stay part of one word.
QString ShellQuoted(const QString &text);

/// The restart script for programFile: a few comment lines, one second of waiting (so that this
/// instance has ended), then the program started anew. LF line ends; the path in the file system's
/// encoding.
QByteArray RestartScript(const QString &programFile);

/// Writes the restart script "start.sh" into dataFolder (a "/" is added when missing), replacing an
/// earlier one. Returns its path, or an empty text with *error set to "Cannot create file ..." and
/// the system's reason.
QString WriteRestartScript(const QString &dataFolder, const QString &programFile, QString *error);
