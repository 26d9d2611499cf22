#include "platform/filereplace.h"

#include "platform/systemerror.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

TScratchFile::TScratchFile(const QString& fileName)
    : QFile(fileName + QStringLiteral(".part")), target_(fileName) {}

TScratchFile::~TScratchFile() {
    if (committed_)
        return;
    if (isOpen())
        close();
    remove();
}

// Read at once after the call that failed, before any other call of the system.
void TScratchFile::NoteFailure() {
    if (failure_ == 0)
        failure_ = errno != 0 ? errno : EIO;
}

qint64 TScratchFile::writeData(const char* data, qint64 length) {
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    if (written < length)
        NoteFailure();
    return written;
}

bool TScratchFile::Open() {
    errno = 0;
    const bool opened = open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened)
        NoteFailure();
    return opened;
}

bool TScratchFile::Commit() { return Finish() && Place(); }

bool TScratchFile::Finish() {
    if (!isOpen())
        return false;
    errno = 0;
    const bool written = flush() && error() == QFileDevice::NoError;
    if (!written)
        NoteFailure();
    errno = 0;
    close();
    if (!written || error() != QFileDevice::NoError) {
        NoteFailure();
        remove();
        return false;
    }
    return true;
}

bool TScratchFile::Place() {
    if (isOpen() || committed_)
        return false;
    if (std::rename(QFile::encodeName(fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
        NoteFailure();
        remove();
        return false;
    }
    committed_ = true;
    return true;
}

bool WriteScratchFile(const QString& fileName, const QByteArray& bytes, int* failure) {
    TScratchFile file(fileName);
    const bool written = file.Open() && file.write(bytes) == bytes.size() && file.Commit();
    if (!written && failure)
        *failure = file.Failure() != 0 ? file.Failure() : EIO;
    return written;
}

TScratchCopy::TScratchCopy(const QString& provisionalName, const QByteArray& bytes) {
    if (WriteScratchFile(provisionalName, bytes))
        file_ = provisionalName;
}

TScratchCopy::~TScratchCopy() { Drop(); }

TScratchCopy::TScratchCopy(TScratchCopy&& other) noexcept : file_(std::move(other.file_)) { other.file_.clear(); }

TScratchCopy& TScratchCopy::operator=(TScratchCopy&& other) noexcept {
    if (this != &other) {
        Drop();
        file_ = std::move(other.file_);
        other.file_.clear();
    }
    return *this;
}

void TScratchCopy::Drop() noexcept {
    if (!file_.isEmpty())
        ::unlink(QFile::encodeName(file_).constData());
    file_.clear();
}

bool TScratchCopy::Place(const QString& fileName) {
    if (file_.isEmpty())
        return false;
    const bool placed =
        std::rename(QFile::encodeName(file_).constData(), QFile::encodeName(fileName).constData()) == 0;
    if (placed)
        file_.clear();
    else
        Drop();
    return placed;
}

bool WriteScratchFilesTogether(const std::vector<QString>& fileNames,
                               const std::function<bool(std::size_t, QIODevice&)>& write) {
    std::vector<std::unique_ptr<TScratchFile>> parts;
    parts.reserve(fileNames.size());
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        auto part = std::make_unique<TScratchFile>(fileNames[i]);
        if (!part->Open() || !write(i, *part) || !part->Finish())
            return false; // the parts written so far go with their objects
        parts.push_back(std::move(part));
    }
    // The old files are kept aside until the last part has its name.
    const auto aside = [](const QString& f) { return QFile::encodeName(f + QStringLiteral(".old")); };
    std::vector<std::pair<QString, bool>> placed; // a name and whether it had a file
    bool whole = true;
    for (const auto& part : parts) {
        const QByteArray name = QFile::encodeName(part->Target());
        struct stat old {};
        const bool had = ::lstat(name.constData(), &old) == 0;
        if (had && (!S_ISREG(old.st_mode) || std::rename(name.constData(), aside(part->Target()).constData()) != 0)) {
            whole = false;
            break;
        }
        if (!part->Place()) {
            if (had)
                std::rename(aside(part->Target()).constData(), name.constData());
            whole = false;
            break;
        }
        placed.emplace_back(part->Target(), had);
    }
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (whole)
            ::unlink(aside(it->first).constData());
        else if (it->second)
            std::rename(aside(it->first).constData(), QFile::encodeName(it->first).constData());
        else
            ::unlink(QFile::encodeName(it->first).constData());
    }
    return whole;
}

namespace {

// What a replacement writes beside its target: "<target>.TovrenKW-XXXXXX.tmp".
constexpr char kBesideMiddle[] = ".TovrenKW-";
constexpr char kBesideEnd[] = ".tmp";
constexpr int kBesideRandom = 6;

// A new file beside target, locked for as long as fd stays open; -1 (errno set) when
// none could be made.
int CreateBeside(const QByteArray& target, QByteArray& name) {
    name = target + kBesideMiddle + QByteArray(kBesideRandom, 'X') + kBesideEnd;
    const int fd = ::mkostemps(name.data(), int(sizeof kBesideEnd - 1), O_CLOEXEC);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// All n bytes at p written to fd, however many writes it takes; errno is set when false
// (EIO when the system took none).
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put == 0 ? (errno = EIO, false) : false;
        p += put;
        n -= std::size_t(put);
    }
    return true;
}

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
        if (!WriteAll(out, buffer, std::size_t(got)))
            return false;
        done += got;
    }
    return true;
}

// Ends a replacement that failed: its cause (an errno value) told through error and,
// where asked for, errorCode. Always false, the result the replacement returns.
bool FailWithCause(int failure, QString& error, int* errorCode) {
    error = SystemErrorText(failure);
    if (errorCode)
        *errorCode = failure;
    return false;
}

// Whether the user may write the file target (native), whose status is st: the system's
// answer, and the file's own write bits, since the system says yes to root whatever they
// are. The owner needs the owner's bit; anyone else (root among them, the system having
// checked the others) needs one of them. A file without them was made read-only on purpose,
// and a rename would replace it all the same: it needs only the folder's permission.
// 0 when it may, else the error number that says why not.
int WriteRefusalOf(const QByteArray& target, const struct stat& st) {
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)
            return error;
    }
    const mode_t needed = st.st_uid == ::geteuid() ? S_IWUSR : (S_IWUSR | S_IWGRP | S_IWOTH);
    return (st.st_mode & needed) != 0 ? 0 : EACCES;
}

// Why what holds the name target (native) must not be replaced, with the nearest error
// number in code; empty when it may be: a regular file the user may write, or a link to
// one, or nothing yet (a name that cannot even be looked at is left to the calls that
// follow). A rename would put a regular file in place of anything: a FIFO, a device (as
// root, /dev/null itself), a socket, or a file the user may not write.
QString RefusalOf(const QByteArray& target, int& code) {
    struct stat st {};
    if (::lstat(target.constData(), &st) != 0)
        return {};
    // A link that leads nowhere (or round in a loop) is replaced itself, as it was before.
    if (S_ISLNK(st.st_mode) && ::stat(target.constData(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode)) {
        code = WriteRefusalOf(target, st);
        return code != 0 ? SystemErrorText(code) : QString();
    }
    if (S_ISDIR(st.st_mode)) {
        code = EISDIR;
        return SystemErrorText(code);
    }
    code = EEXIST;
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("名前付きパイプ(FIFO)で、通常のファイルではありません。");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("デバイスで、通常のファイルではありません。");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("ソケットで、通常のファイルではありません。");
    return QStringLiteral("通常のファイルではありません。");
}

// Ends a replacement before anything is written when target must stay as it is: true
// (error and errorCode told) when it must.
bool RefusedTarget(const QByteArray& target, QString& error, int* errorCode = nullptr) {
    int code = 0;
    const QString refusal = RefusalOf(target, code);
    if (refusal.isEmpty())
        return false;
    error = refusal;
    if (errorCode)
        *errorCode = code;
    return true;
}

// fd (open on written) checked to hold size bytes, synced and renamed over target, then
// closed: the lock of a file written beside its target lasts until it has the target's
// name. fd is closed either way; written is removed on failure.
bool SyncAndRename(int fd, const QByteArray& written, const QByteArray& target, off_t size, QString& error,
                   int* errorCode = nullptr) {
    struct stat st {};
    int failure = 0;
    bool refused = false;
    if (::fstat(fd, &st) != 0)
        failure = errno;
    else if (st.st_size != size)
        failure = EIO; // short of what was written: the rest never reached the file
    else if (::fsync(fd) != 0)
        failure = errno;
    else if (RefusedTarget(target, error, errorCode)) // looked at again: the name may have changed hands
        refused = true;
    else if (::rename(written.constData(), target.constData()) != 0)
        failure = errno;
    const bool placed = failure == 0 && !refused;
    if (!placed)
        ::unlink(written.constData());
    ::close(fd);
    if (placed || refused) // a refusal has told its cause already
        return placed;
    return FailWithCause(failure, error, errorCode);
}

// Writes straight through to fd, every byte handed over, and keeps the system's error
// number of the first write that failed; nothing is written after it.
class TDescriptorWriter final : public QIODevice {
public:
    explicit TDescriptorWriter(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    int Failure() const { return failure_; }
    off_t Written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (failure_ != 0)
            return -1;
        if (!WriteAll(fd_, data, std::size_t(length))) {
            failure_ = errno != 0 ? errno : EIO;
            return -1;
        }
        written_ += off_t(length);
        return length;
    }

private:
    int fd_;
    int failure_ = 0;
    off_t written_ = 0;
};

off_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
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

QString ReplacementRefusal(const QString& target) {
    int code = 0;
    return RefusalOf(QFile::encodeName(target), code);
}

QString ReplacementTarget(const QString& name) {
    QString path = name;
    // As many links as the system itself follows in one name.
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray link(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(native.constData(), link.data(), std::size_t(link.size()));
        if (n <= 0 || n >= link.size())
            return path;
        link.truncate(n);
        const QString next = QFile::decodeName(link);
        if (next.startsWith(QLatin1Char('/'))) {
            path = next;
        } else {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            path = (slash >= 0 ? path.left(slash + 1) : QString()) + next;
        }
    }
    return path;
}

void RemoveStaleFilesBeside(const QString& target) {
    const QByteArray native = QFile::encodeName(target);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? native.left(slash + 1) : QByteArray("./");
    const QByteArray prefix = (slash >= 0 ? native.mid(slash + 1) : native) + kBesideMiddle;
    const qsizetype length = prefix.size() + kBesideRandom + qsizetype(sizeof kBesideEnd - 1);
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != length || !name.startsWith(prefix) || !name.endsWith(kBesideEnd))
            continue;
        const QByteArray path = folder + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held by its writer, the lock is refused: that one is still being written.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

bool ReplaceWithWritten(const QString& target, const std::function<bool(QIODevice&)>& write, QString& error,
                        int* errorCode) {
    const QByteArray targetName = QFile::encodeName(ReplacementTarget(target));
    if (RefusedTarget(targetName, error, errorCode))
        return false;
    RemoveStaleFilesBeside(QFile::decodeName(targetName));
    QByteArray temp;
    const int fd = CreateBeside(targetName, temp);
    if (fd < 0)
        return FailWithCause(errno, error, errorCode);
    const auto drop = [&] {
        ::unlink(temp.constData());
        ::close(fd);
    };
    TDescriptorWriter out(fd);
    bool written = false;
    try {
        written = write(out);
    } catch (...) {
        drop();
        throw;
    }
    if (!written || out.Failure() != 0) {
        drop();
        return FailWithCause(out.Failure() != 0 ? out.Failure() : EIO, error, errorCode);
    }
    TakeTargetMode(fd, targetName);
    return SyncAndRename(fd, temp, targetName, out.Written(), error, errorCode);
}

bool ReplaceWithBytes(const QString& target, const QByteArray& bytes, QString& error, int* errorCode) {
    return ReplaceWithWritten(
        target, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); }, error, errorCode);
}

bool ReplaceWithFileCopy(const QString& source, const QString& target, QString& error,
                         TCopiedSource after) {
    const QByteArray targetName = QFile::encodeName(ReplacementTarget(target));
    if (RefusedTarget(targetName, error))
        return false;
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailWithCause(errno, error, nullptr);
    RemoveStaleFilesBeside(QFile::decodeName(targetName));
    QByteArray temp;
    const int out = CreateBeside(targetName, temp);
    if (out < 0) {
        const int failure = errno;
        ::close(in);
        return FailWithCause(failure, error, nullptr);
    }
    const off_t size = SizeOf(in);
    // A scratch source that goes anyway is moved beside the target where both lie on one
    // file system: the same bytes under the new name, without copying them. The empty
    // file that held the name is replaced by it, locked before it takes that name.
    if (after == TCopiedSource::Removed) {
        ::flock(in, LOCK_EX | LOCK_NB);
        if (::rename(QFile::encodeName(source).constData(), temp.constData()) == 0) {
            ::close(out);
            TakeTargetMode(in, targetName);
            return SyncAndRename(in, temp, targetName, size, error);
        }
        ::flock(in, LOCK_UN);
    }
    const bool copied = CopyFileData(in, out);
    const int copyError = errno;
    if (copied && after == TCopiedSource::Removed)
        ::unlink(QFile::encodeName(source).constData());
    ::close(in);
    if (!copied) {
        ::unlink(temp.constData());
        ::close(out);
        return FailWithCause(copyError, error, nullptr);
    }
    TakeTargetMode(out, targetName);
    return SyncAndRename(out, temp, targetName, size, error);
}

bool CommitFileBeside(const QString& written, const QString& target, QString& error) {
    const QByteArray writtenName = QFile::encodeName(written);
    const QByteArray targetName = QFile::encodeName(target);
    const int fd = ::open(writtenName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        ::unlink(writtenName.constData());
        return FailWithCause(failure, error, nullptr);
    }
    TakeTargetMode(fd, targetName);
    return SyncAndRename(fd, writtenName, targetName, SizeOf(fd), error);
}
