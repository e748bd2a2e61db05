#pragma once

#include <QString>

/// True when a new file "chk.tmp" can be created in folder (exclusively: false when one exists already);
/// the file is removed again at once.
bool IsFolderWritable(const QString &folder);

/// Creates folder and every missing folder above it. False when that fails, with *error saying which
/// folder couldn't be made and the system's reason ("cannot create the folder /a/b: Permission denied").
bool CreateFolder(const QString &folder, QString *error = nullptr);

/// The folder that holds settings.ini: executableFolder when IsFolderWritable() says so (a portable
/// install), else configHome/company/product, created on demand. Always ends with "/". An empty
/// configHome (no home folder known) leaves the executable folder, where writing then fails visibly.
QString ChooseDataFolder(
    const QString &executableFolder, const QString &configHome, const QString &company, const QString &product);

/// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config
/// (the password database's home when $HOME is not absolute); empty when no home is known.
QString UserConfigHome();

/// The running program's data folder: its own folder when writable, else the per-user one.
QString ProgramDataFolder(const QString &company, const QString &product);
