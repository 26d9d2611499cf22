#pragma once
// File systems that are full, for the tests of writes that must leave the old file whole.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// No file of this process may grow past the given size while the object lives: a write
// beyond it stops short and the next fails (EFBIG), as on a disk that fills up midway.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// A small tmpfs of its own, made full once its files are in place. Only root may mount
// one: elsewhere Make gives nothing and the test takes TFileSizeLimit alone.
class TFullTmpfs {
public:
    static std::unique_ptr<TFullTmpfs> Make() {
        if (::geteuid() != 0)
            return nullptr;
        auto fs = std::unique_ptr<TFullTmpfs>(new TFullTmpfs);
        if (!fs->dir_.isValid() ||
            ::mount("tmpfs", QFile::encodeName(fs->dir_.path()).constData(), "tmpfs", 0, "size=256k") != 0)
            return nullptr;
        fs->mounted_ = true;
        return fs;
    }
    ~TFullTmpfs() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    // Fills what is left with one file, so that the next byte written anywhere fails.
    void Fill() const {
        QFile filler(dir_.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
        const QByteArray one(1, 'f');
        while (filler.write(one) > 0) {
        }
    }

private:
    TFullTmpfs() = default;
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// A full disk for a test that checks what the program says of it: a full tmpfs of its own
// as root (the system says ENOSPC), elsewhere a bound on file sizes (EFBIG) over a folder
// the test gives.
class TFullDisk {
public:
    explicit TFullDisk(const QString& elsewhere) : tmpfs_(TFullTmpfs::Make()), elsewhere_(elsewhere) {}
    QString FilePath(const QString& name) const {
        return tmpfs_ ? tmpfs_->FilePath(name) : elsewhere_ + QLatin1Char('/') + name;
    }
    // From now on a file grows no more: the tmpfs is filled, or no file may pass bound bytes.
    void Fill(rlim_t bound) {
        if (tmpfs_)
            tmpfs_->Fill();
        else
            limit_ = std::make_unique<TFileSizeLimit>(bound);
    }
    // Files may grow again (on the tmpfs they stay full).
    void Release() { limit_.reset(); }
    // The cause the program gives, in its own words.
    QString Cause() const {
        return tmpfs_ ? QStringLiteral("ディスクの空き容量が足りません。") : QStringLiteral("ファイルが大きすぎます。");
    }

private:
    std::unique_ptr<TFullTmpfs> tmpfs_;
    QString elsewhere_;
    std::unique_ptr<TFileSizeLimit> limit_;
};
