/*
 * Picks the folder a save dialog opens in and builds a file name from loose parts.
 */
#include "savelocation.h"

#include <QDir>
#include <QFileInfo>

QString SaveDialogFolder(const QString &proposed, const QString &lastFolder, const QString &documentsFolder)
{
    // A proposed absolute path wins even if its folder doesn't exist; only the last folder is
    // checked on disk.
    const QFileInfo info(proposed);
    if (!proposed.isEmpty() && info.isAbsolute())
        return info.absolutePath();
    if (!lastFolder.isEmpty() && QDir(lastFolder).exists())
        return lastFolder;
    return documentsFolder;
}

QString PartsFileName(const QStringList &parts, const QString &suffix)
{
    QStringList kept;
    for (const QString &part : parts) {
        QString clean;
        bool dash = false;
        for (const QChar c : part) {
            if (c.isLetterOrNumber() || c == u'_') {
                // The dash waits for the next kept character, so runs at either end leave none:
                // "(a / b)" becomes "a-b".
                if (dash && !clean.isEmpty())
                    clean += u'-';
                clean += c;
                dash = false;
            } else {
                dash = true;
            }
        }
        if (!clean.isEmpty())
            kept.append(clean);
    }
    const QString name = kept.isEmpty() ? QStringLiteral("export") : kept.join(u'-');
    return suffix.isEmpty() ? name : name + u'.' + suffix;
}
