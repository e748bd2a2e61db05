#pragma once

#include <QString>
#include <QStringList>

/// The folder a save dialog starts in: the folder of a proposed absolute path; else the last folder a
/// save dialog was accepted in, while it exists; else the user's documents folder (documentsFolder,
/// QStandardPaths::DocumentsLocation), which may be empty when the desktop has none.
QString SaveDialogFolder(const QString &proposed, const QString &lastFolder, const QString &documentsFolder);

/// A file name made of parts joined by "-" and the suffix: { "bitcoin", "usd", "365d" } and "csv" give
/// "bitcoin-usd-365d.csv". Letters, digits and "_" stay; any other run of characters (a blank, a "/",
/// a ".") becomes one "-" between them, and a part left empty is dropped ("export" when none is left).
QString PartsFileName(const QStringList &parts, const QString &suffix);
