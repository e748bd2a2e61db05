#pragma once

#include <QString>

/// True when a new file can be created in folder. The check makes a file without a name (or, where the
/// file system can't, one of a unique name that is removed at once), so that it leaves nothing behind
/// and two programs checking at the same moment can't disturb each other.
bool IsFolderWritable(const QString &folder);

/// True for an installed copy: the program's folder has "../share/pricelume" beside it (/usr/bin with
/// /usr/share/pricelume). Such a copy never keeps its data beside itself, even where it may write there.
bool IsInstalledCopy(const QString &executableFolder);

/// Creates folder and every missing folder above it. False when that fails, with *error saying which
/// folder couldn't be made and the system's reason ("cannot create the folder /a/b: Permission denied").
bool CreateFolder(const QString &folder, QString *error = nullptr);

/// The folder that holds settings.ini and the local store: executableFolder for a portable copy (not
/// IsInstalledCopy()) whose folder IsFolderWritable(), else configHome/company/product, created on
/// demand. Always ends with "/". An empty configHome (no home folder known) leaves the executable
/// folder, where writing then fails visibly.
QString ChooseDataFolder(
    const QString &executableFolder, const QString &configHome, const QString &company, const QString &product);

/// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config
/// (the password database's home when $HOME is not absolute); empty when no home is known.
QString UserConfigHome();

/// The running program's data folder: its own folder for a writable portable copy, else the per-user one.
QString ProgramDataFolder(const QString &company, const QString &product);
