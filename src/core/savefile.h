#pragma once

#include <QByteArray>
#include <QString>

/// Replaces a file's contents all at once: the bytes go to a temporary file beside it, are forced to
/// disk, and the temporary file is renamed over the target. A crash or a full disk leaves either the
/// old file or the new one, never a cut-off one. On failure, *error holds the system's reason (such as
/// "No space left on device") and the old file is untouched.
bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
