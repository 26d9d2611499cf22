#include "platform/filereplace.h"

#include "platform/systemerror.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

TScratchFile::TScratchFile(const QString& fileName)
    : QFile(fileName + QStringLiteral(".part")), target_(fileName) {}

TScratchFile::~TScratchFile() {
    if (!committed_ && isOpen()) {
        close();
        remove();
    }
}

bool TScratchFile::Open() { return open(QIODevice::WriteOnly | QIODevice::Truncate); }

bool TScratchFile::Commit() {
    if (!isOpen())
        return false;
    const bool written = flush() && error() == QFileDevice::NoError;
    close();
    if (!written || error() != QFileDevice::NoError ||
        std::rename(QFile::encodeName(fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
        remove();
        return false;
    }
    committed_ = true;
    return true;
}

bool WriteScratchFile(const QString& fileName, const QByteArray& bytes) {
    TScratchFile file(fileName);
    return file.Open() && file.write(bytes) == bytes.size() && file.Commit();
}

namespace {

// The whole of in copied to out from their starts; errno is set when false.
bool CopyFileData(int in, int out) {
    struct stat st {};
    if (::fstat(in, &st) != 0)
        return false;
    const off_t size = st.st_size;
    off_t done = 0;
    // In the kernel: no copy through our memory, and extents shared where the file
    // system can.
    bool kernelCopy = true;
    while (kernelCopy && done < size) {
        off_t from = done;
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, std::size_t(size - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0) // the source ended early
            return errno = EIO, false;
        if (errno == EINTR)
            continue;
        // Not between these two file systems, or not by this kernel: the next way.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        kernelCopy = false;
    }
    bool sendFile = true;
    while (sendFile && done < size) {
        off_t from = done;
        const ssize_t n = ::sendfile(out, in, &from, std::size_t(size - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0)
            return errno = EIO, false;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        sendFile = false;
    }
    char buffer[1 << 16];
    while (done < size) {
        const ssize_t got = ::pread(in, buffer, sizeof buffer, done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? (errno = EIO, false) : false;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out, buffer + put, std::size_t(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0 ? (errno = EIO, false) : false;
            put += n;
        }
        done += got;
    }
    return true;
}

// fd (open on written) synced, closed and renamed over target. fd is closed either way;
// written is removed on failure.
bool SyncAndRename(int fd, const QByteArray& written, const QByteArray& target, QString& error) {
    bool ok = ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(written.constData(), target.constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(written.constData());
        error = SystemErrorText(failure);
    }
    return ok;
}

} // namespace

void TakeTargetMode(int fd, const QByteArray& target) {
    struct stat old {};
    if (::stat(target.constData(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
}

bool ReplaceWithFileCopy(const QString& source, const QString& target, QString& error,
                         TCopiedSource after) {
    const QByteArray targetName = QFile::encodeName(target);
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    QByteArray temp = targetName + ".XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        error = SystemErrorText(errno);
        ::close(in);
        return false;
    }
    // A scratch source that goes anyway is moved beside the target where both lie on one
    // file system: the same bytes under the new name, without copying them. The empty
    // file that held the name is replaced by it.
    if (after == TCopiedSource::Removed && ::rename(QFile::encodeName(source).constData(), temp.constData()) == 0) {
        ::close(out);
        TakeTargetMode(in, targetName);
        return SyncAndRename(in, temp, targetName, error);
    }
    const bool copied = CopyFileData(in, out);
    const int copyError = errno;
    if (copied && after == TCopiedSource::Removed)
        ::unlink(QFile::encodeName(source).constData());
    ::close(in);
    if (!copied) {
        ::close(out);
        ::unlink(temp.constData());
        error = SystemErrorText(copyError);
        return false;
    }
    TakeTargetMode(out, targetName);
    return SyncAndRename(out, temp, targetName, error);
}

bool CommitFileBeside(const QString& written, const QString& target, QString& error) {
    const QByteArray writtenName = QFile::encodeName(written);
    const QByteArray targetName = QFile::encodeName(target);
    const int fd = ::open(writtenName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorText(errno);
        ::unlink(writtenName.constData());
        return false;
    }
    TakeTargetMode(fd, targetName);
    return SyncAndRename(fd, writtenName, targetName, error);
}
