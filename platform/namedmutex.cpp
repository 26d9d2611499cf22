#include "namedmutex.h"

#include "paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString NamedMutexFileName(const QString& name) {
    QString file = RuntimeFolderPath() + QLatin1Char('/') + name;
    if (!RuntimeFolderIsPrivate())
        file += QLatin1Char('-') + QString::number(::getuid());
    return file + QStringLiteral(".lock");
}

NamedMutex::NamedMutex(const QString& name) : fileName_(NamedMutexFileName(name)) {
    // Close-on-exec: a program we start (the shell's viewer, a help browser) must not
    // inherit the lock and keep the next start a "second instance" after we end.
    fd_ = ::open(QFile::encodeName(fileName_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        alreadyExists_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
    }
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0)
        ::close(fd_);
}
