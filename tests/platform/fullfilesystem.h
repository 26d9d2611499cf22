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
