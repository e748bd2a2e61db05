#pragma once

// An icon theme of our own for tests: one scalable folder holding the named icons (copies of one of our drawings).

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace TestIconTheme {

/// Makes the theme name (by default "testtheme") under folder with these icon names; false when a file couldn't be
/// written. Use it with QIcon::setThemeSearchPaths({ folder }) and QIcon::setThemeName(name).
inline bool make(const QString &folder, const QStringList &iconNames, const QString &name = QStringLiteral("testtheme"))
{
    const QString theme = folder + u'/' + name;
    if (!QDir().mkpath(theme + QStringLiteral("/scalable/actions")))
        return false;
    QFile index(theme + QStringLiteral("/index.theme"));
    if (!index.open(QIODevice::WriteOnly))
        return false;
    index.write("[Icon Theme]\nName=" + name.toUtf8()
        + "\nDirectories=scalable/actions\n\n[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    for (const QString &name : iconNames)
        if (!QFile::copy(
                QStringLiteral(":/icons/flag.svg"), theme + QStringLiteral("/scalable/actions/%1.svg").arg(name)))
            return false;
    return true;
}

} // namespace TestIconTheme
