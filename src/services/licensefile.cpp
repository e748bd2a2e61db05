/*
 * Tries two places relative to the given folder in order and returns the first that is a file; a
 * directory of that name is passed over.
 */
#include "licensefile.h"

#include <QDir>
#include <QFileInfo>

QString LicenseFilePath(const QString &programFolder)
{
    const QDir folder(programFolder);
    for (const QString &candidate : { folder.filePath(QStringLiteral("license.txt")),
             folder.filePath(QStringLiteral("../share/pricelume/license.txt")) }) {
        const QFileInfo info(candidate);
        if (info.isFile())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}
