#include "datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString WithSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

bool IsFolderWritable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // A file without a name: it is gone when closed, also when this program is killed first.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // A file system (or a kernel) without unnamed files: a name of our own, made exclusively and removed
    // at once. A leftover of a killed check has another name and is never in the way.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    QByteArray path = QFile::encodeName(WithSlash(folder) + QStringLiteral(".pricelume-check-XXXXXX"));
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named < 0)
        return false;
    ::unlink(path.constData());
    ::close(named);
    return true;
}

bool IsInstalledCopy(const QString &executableFolder)
{
    return !executableFolder.isEmpty()
        && QFileInfo(WithSlash(executableFolder) + QStringLiteral("../share/pricelume")).isDir();
}

bool CreateFolder(const QString &folder, QString *error)
{
    const QString target = QDir::cleanPath(folder);
    auto fail = [&](const QString &level, int code) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1: %2")
                         .arg(level, QString::fromStdString(std::error_code(code, std::generic_category()).message()));
        return false;
    };
    // One level at a time, from the highest missing one down, so the reason names the level that failed.
    QStringList missing;
    for (QString level = target; !level.isEmpty() && !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &level : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && errno != EEXIST)
            return fail(level, errno);
    }
    if (!QFileInfo(target).isDir())
        return fail(target, ENOTDIR);
    return true;
}

QString ChooseDataFolder(
    const QString &executableFolder, const QString &configHome, const QString &company, const QString &product)
{
    if (configHome.isEmpty() || (!IsInstalledCopy(executableFolder) && IsFolderWritable(executableFolder)))
        return WithSlash(executableFolder);
    const QString folder = WithSlash(configHome) + company + u'/' + product;
    // Failures are left to show as failed writes of settings.ini, which try again and give the reason.
    CreateFolder(folder);
    return folder + u'/';
}

QString UserConfigHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(xdg))
        return xdg;
    QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) {
        const passwd *pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
        if (!QDir::isAbsolutePath(home))
            return QString();
    }
    return WithSlash(home) + QStringLiteral(".config");
}

QString ProgramDataFolder(const QString &company, const QString &product)
{
    return ChooseDataFolder(QCoreApplication::applicationDirPath(), UserConfigHome(), company, product);
}
