#include "namedmutex.h"

#include "paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString lockFileName(const QString& folder, const QString& name) {
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}
} // namespace

QString NamedMutexFileName(const QString& name) { return lockFileName(RuntimeFolderPath(), name); }

NamedMutex::NamedMutex(const QString& name) : fileName_(NamedMutexFileName(name)) {
    QStringList files;
    if (!fileName_.isEmpty())
        files.append(fileName_);
    if (SessionRuntimeFolderPath().isEmpty()) {
        const QString guard = lockFileName(SettingsRuntimeFolderPath(), name);
        if (!guard.isEmpty() && !files.contains(guard))
            files.append(guard);
    }
    for (const QString& file : files) {
        if (!lock(file)) {
            alreadyExists_ = true;
            break;
        }
    }
    if (alreadyExists_) {
        for (int fd : fds_)
            ::close(fd);
        fds_.clear();
    }
}

bool NamedMutex::lock(const QString& fileName) {
    // Close-on-exec: a program we start (the shell's viewer, a help browser) must not
    // inherit the lock and keep the next start a "second instance" after we end.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fds_.push_back(fd);
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

NamedMutex::~NamedMutex() {
    for (int fd : fds_)
        ::close(fd);
}
