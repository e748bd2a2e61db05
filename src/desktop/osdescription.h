#pragma once

#include <QByteArray>
#include <QString>

/// The value of key in the text of an os-release file ("KEY=value" lines, the value optionally in
/// double or single quotes, with backslash escapes inside double quotes); empty when absent.
QString OsReleaseValue(const QByteArray &text, const QByteArray &key);

/// The one-line system description of the update request: the system's name, then in parentheses
/// "Version" major.minor, "Build" and the third number of the kernel release, and the edition, e.g.
/// "Debian GNU/Linux 12 (bookworm) (Version 6.1 Build 0 64-bit Edition)" for the release "6.1.0-18-amd64"
/// on "x86_64". Missing numbers read as 0; an empty name reads as "Linux".
QString OsDescription(const QString &prettyName, const QString &kernelRelease, const QString &machine);

/// The description of the running system: PRETTY_NAME of /etc/os-release (else /usr/lib/os-release,
/// else NAME) and the kernel's release and machine from uname().
QString SystemOsDescription();

/// The locale code of the update request: a locale name with a hyphen ("en_US" or "en-US" gives
/// "en-US"), or "xx" when there is none.
QString LocaleCode(const QString &localeName);
