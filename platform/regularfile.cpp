/*
 * Reads a whole file through a descriptor opened without blocking, checks its type and size with
 * fstat on that same descriptor, and then reads to the end while never holding more than maxBytes
 * + 1 bytes. FileStampOf collects the stat fields that tell two states of a file apart.
 */
#include "regularfile.h"

#include "platform/pagepopulate.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRegularFileRead ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& bytes) {
    bytes.clear();
    // Without O_NONBLOCK the open of a FIFO waits until someone writes to it.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? TRegularFileRead::Missing : TRegularFileRead::Failed;
    // Closes the descriptor on every return from here on.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return TRegularFileRead::Failed;
    if (!S_ISREG(st.st_mode))
        return TRegularFileRead::NotRegular;
    if (st.st_size > maxBytes)
        return TRegularFileRead::TooLarge;
    // The file may grow while it is read: one byte more than the bound tells.
    QByteArray read(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    PopulatePages(read.data(), std::size_t(read.size()));
    qsizetype done = 0;
    for (;;) {
        // A full buffer holding more than maxBytes means the file grew past the bound. Otherwise
        // the buffer grows by 4096 at most, capped at maxBytes + 1. Example: size 10 and maxBytes
        // 100 give a first buffer of 11; if all 11 bytes are read, it grows to min(101, 4107) =
        // 101.
        if (done == read.size()) {
            if (done > maxBytes)
                return TRegularFileRead::TooLarge;
            read.resize(std::min<qsizetype>(qsizetype(maxBytes) + 1, done + 4096));
        }
        const ssize_t n = ::read(fd, read.data() + done, std::size_t(read.size() - done));
        // A read interrupted by a signal is retried rather than treated as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TRegularFileRead::Failed;
        if (n == 0)
            break;
        done += n;
    }
    // Catches growth that reached the end of the file without filling the buffer again.
    if (done > maxBytes)
        return TRegularFileRead::TooLarge;
    read.resize(done);
    bytes = std::move(read);
    return TRegularFileRead::Read;
}

TFileStamp FileStampOf(const QString& fileName) {
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return {};
    // Example: 2 s and 5 ns give 2000000005.
    const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size), ns(st.st_mtim),
            ns(st.st_ctim)};
}
