#include "namedmutex.h"

#include "paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString NamedMutexFileName(const QString& name) {
    QString folder = SettingsRuntimeFolderPath();
    // A settings folder that exists but offers no private "Run" gets no lock elsewhere:
    // a lock in a runtime folder would not be met by a start in another environment.
    if (folder.isEmpty() && !DirectoryExists(SettingsFolderPath()))
        folder = RuntimeFolderPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

NamedMutex::NamedMutex(const QString& name) : fileName_(NamedMutexFileName(name)) {
    if (fileName_.isEmpty())
        return;
    // Close-on-exec: a program we start (the shell's viewer, a help browser) must not
    // inherit the lock and keep the next start a "second instance" after we end.
    const int fd =
        ::open(QFile::encodeName(fileName_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = fd;
        return;
    }
    alreadyExists_ = errno == EWOULDBLOCK;
    ::close(fd);
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0)
        ::close(fd_);
}
