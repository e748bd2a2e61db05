#include "savefile.h"

#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    QSaveFile file(path);
    // Unbuffered, and written straight to the descriptor: a buffered QSaveFile can miss a failed
    // write (a full disk) and commit a cut-off file; errno also gives the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    const int fd = file.handle();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            file.cancelWriting();
            return fail(qt_error_string(code));
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        file.cancelWriting();
        return fail(qt_error_string(code));
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
