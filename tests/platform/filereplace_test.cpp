#include "platform/filereplace.h"
#include "fullfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray Bytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) % 251);
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// The copy is whole whichever way the kernel makes it: in one file system, and from
// another one (shared memory) where copy_file_range may refuse.
TEST(FileReplace, ACopyReplacesTheTargetWholeAndKeepsItsPermissions) {
    QTemporaryDir dir, shm(QStringLiteral("/dev/shm/kw-filereplace-XXXXXX"));
    QStringList sources{dir.path()};
    if (shm.isValid())
        sources << shm.path();
    const QString target = dir.filePath("page.kwd");
    for (const QString& folder : sources) {
        const QString source = folder + QStringLiteral("/Save.dat");
        const QByteArray bytes = Bytes((3 << 20) + 17);
        WriteFile(source, bytes);
        WriteFile(target, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        QString error;
        ASSERT_TRUE(ReplaceWithFileCopy(source, target, error)) << error.toStdString();
        EXPECT_TRUE(ReadAll(target) == bytes) << folder.toStdString();
        EXPECT_EQ(ModeOf(target), mode_t(0640));
        EXPECT_TRUE(ReadAll(source) == bytes);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"Save.dat", "page.kwd"}));
}

// On the target's file system the scratch source is moved, from another one copied:
// either way the target is the whole file with its own permissions, and the source gone.
TEST(FileReplace, AScratchSourceIsGoneOnceCopied) {
    QTemporaryDir dir, shm(QStringLiteral("/dev/shm/kw-filereplace-XXXXXX"));
    QStringList folders{dir.path()};
    if (shm.isValid())
        folders << shm.path();
    const QString target = dir.filePath("page.kwd");
    QString error;
    for (const QString& folder : folders) {
        const QString source = folder + QStringLiteral("/Save.dat");
        const QByteArray bytes = Bytes((1 << 20) + 5);
        WriteFile(source, bytes);
        WriteFile(target, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        ASSERT_TRUE(ReplaceWithFileCopy(source, target, error, TCopiedSource::Removed)) << error.toStdString();
        EXPECT_TRUE(ReadAll(target) == bytes) << folder.toStdString();
        EXPECT_EQ(ModeOf(target), mode_t(0640)) << folder.toStdString();
        EXPECT_FALSE(QFile::exists(source)) << folder.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.kwd"});
    }
    const QString source = dir.filePath("Save.dat");

    // A copy that cannot be made leaves the source for the caller.
    WriteFile(source, "new");
    EXPECT_FALSE(ReplaceWithFileCopy(source, dir.filePath("no/such/page.kwd"), error, TCopiedSource::Removed));
    EXPECT_EQ(ReadAll(source), QByteArray("new"));
}

TEST(FileReplace, AFailedCopyLeavesTheTargetAndNothingBesideIt) {
    QTemporaryDir dir;
    const QString target = dir.filePath("page.kwd");
    WriteFile(target, "old");
    QString error;
    EXPECT_FALSE(ReplaceWithFileCopy(dir.filePath("missing.dat"), target, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(target), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.kwd"});

    // A folder that cannot be written: the copy cannot even begin.
    WriteFile(dir.filePath("Save.dat"), "new");
    error.clear();
    EXPECT_FALSE(ReplaceWithFileCopy(dir.filePath("Save.dat"), dir.filePath("no/such/page.kwd"), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FileReplace, AScratchFileTakesItsNameOnlyWhenCommitted) {
    QTemporaryDir dir;
    const QString name = dir.filePath("Img1.bmp");
    WriteFile(name, "old");
    {
        TScratchFile file(name);
        ASSERT_TRUE(file.Open());
        file.write("half");
        EXPECT_EQ(ReadAll(name), QByteArray("old"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Img1.bmp"});
    EXPECT_EQ(ReadAll(name), QByteArray("old"));
    EXPECT_TRUE(WriteScratchFile(name, "new"));
    EXPECT_EQ(ReadAll(name), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Img1.bmp"});
    EXPECT_FALSE(WriteScratchFile(dir.filePath("no/such/Img1.bmp"), "new"));
}

// A page saved over a symbolic link goes where the link points, beside that file; the
// link stays, relative or absolute, through a chain of links, or pointing nowhere yet.
TEST(FileReplace, ALinkStaysALinkAndItsFileIsReplaced) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("album");
    const QString real = dir.filePath("album/page.kwd");
    const QString relative = dir.filePath("page.kwd");
    const QString absolute = dir.filePath("abs.kwd");
    const QString chain = dir.filePath("chain.kwd");
    ASSERT_TRUE(QFile::link("album/page.kwd", relative));
    ASSERT_TRUE(QFile::link(real, absolute));
    ASSERT_TRUE(QFile::link("page.kwd", chain));
    QString error;
    for (const QString& link : {relative, absolute, chain}) {
        WriteFile(real, "old");
        const QByteArray bytes = Bytes(4096 + link.size());
        WriteFile(dir.filePath("Save.dat"), bytes);
        ASSERT_TRUE(ReplaceWithFileCopy(dir.filePath("Save.dat"), link, error, TCopiedSource::Removed))
            << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
        EXPECT_TRUE(ReadAll(real) == bytes) << link.toStdString();
        EXPECT_EQ(QDir(dir.path() + "/album").entryList(QDir::Files | QDir::Hidden), QStringList{"page.kwd"});
    }
    EXPECT_EQ(ReplacementTarget(chain), real);
    // A link into a file not made yet makes that file.
    QFile::remove(real);
    ASSERT_TRUE(ReplaceWithBytes(relative, "new", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(relative).isSymLink());
    EXPECT_EQ(ReadAll(real), QByteArray("new"));
}

// Only a regular file the user may write, or a link to one, is replaced: a FIFO, a device
// (as root a link to /dev/null would replace it), a folder, a file made read-only, or a
// link to one of them keeps its name and what it holds, nothing is left beside it, and
// every way of replacing says in Japanese what holds the name or why it may not be
// written. The file's mode decides with the system, so that root, whom the system lets
// write anything, keeps a read-only file too.
TEST(FileReplace, WhatMayNotBeReplacedStaysAsItWas) {
    QTemporaryDir dir;
    const auto native = [&](const QString& name) { return QFile::encodeName(dir.filePath(name)); };
    const QString fifo = QStringLiteral("名前付きパイプ(FIFO)で、通常のファイルではありません。");
    const QString device = QStringLiteral("デバイスで、通常のファイルではありません。");
    const QString denied = QStringLiteral("アクセス権がありません。");
    struct Case {
        QString name;
        QString cause;
        mode_t type;
    };
    std::vector<Case> cases{{"fifo.kwd", fifo, S_IFIFO},
                            {"tofifo.kwd", fifo, S_IFLNK},
                            {"folder.kwd", QStringLiteral("同じ名前のフォルダがあります。"), S_IFDIR},
                            {"readonly.kwd", denied, S_IFREG},
                            {"toreadonly.kwd", denied, S_IFLNK},
                            // The group may write it, its owner may not.
                            {"ownerreadonly.kwd", denied, S_IFREG}};
    ASSERT_EQ(::mkfifo(native("fifo.kwd").constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("fifo.kwd", dir.filePath("tofifo.kwd")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kwd"));
    WriteFile(dir.filePath("readonly.kwd"), "old");
    ASSERT_EQ(::chmod(native("readonly.kwd").constData(), 0444), 0);
    ASSERT_TRUE(QFile::link("readonly.kwd", dir.filePath("toreadonly.kwd")));
    WriteFile(dir.filePath("ownerreadonly.kwd"), "old");
    ASSERT_EQ(::chmod(native("ownerreadonly.kwd").constData(), 0464), 0);
    // Only root makes a device, or gives a file to another owner: a null device of the
    // test's own, never the system's, and another's read-only file.
    if (::mknod(native("null.kwd").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_TRUE(QFile::link(dir.filePath("null.kwd"), dir.filePath("tonull.kwd")));
        cases.push_back({"null.kwd", device, S_IFCHR});
        cases.push_back({"tonull.kwd", device, S_IFLNK});
        WriteFile(dir.filePath("others.kwd"), "old");
        ASSERT_EQ(::chown(native("others.kwd").constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(native("others.kwd").constData(), 0444), 0);
        cases.push_back({"others.kwd", denied, S_IFREG});
    }
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    WriteFile(dir.filePath("Save.dat"), "new");
    const QStringList before = QDir(dir.path()).entryList(all, QDir::Name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString target = dir.filePath(c.name);
        const mode_t mode = ModeOf(target);
        EXPECT_EQ(ReplacementRefusal(target), c.cause);
        QString error;
        EXPECT_FALSE(ReplaceWithBytes(target, "new", error));
        EXPECT_EQ(error, c.cause);
        error.clear();
        EXPECT_FALSE(ReplaceWithWritten(target, [](QIODevice& out) { return out.write("new") == 3; }, error));
        EXPECT_EQ(error, c.cause);
        error.clear();
        EXPECT_FALSE(ReplaceWithFileCopy(dir.filePath("Save.dat"), target, error));
        EXPECT_EQ(error, c.cause);
        // A file someone else wrote beside the name (the PDF writer's) does not take it, and goes.
        const QString written = dir.filePath("written.tmp");
        WriteFile(written, "new");
        error.clear();
        EXPECT_FALSE(CommitFileBeside(written, target, error));
        EXPECT_EQ(error, c.cause);
        struct stat st {};
        ASSERT_EQ(::lstat(native(c.name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(ModeOf(target), mode);
        if (QFileInfo(target).isFile()) {
            EXPECT_EQ(ReadAll(target), QByteArray("old"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(all, QDir::Name), before);
    }
    EXPECT_EQ(ReplacementRefusal(dir.filePath("Save.dat")), QString());
    EXPECT_EQ(ReplacementRefusal(dir.filePath("new.kwd")), QString());
}

// The least a file needs to be replaced: its owner's write bit, or for root (whom the
// system lets write anything) any write bit of another's file.
TEST(FileReplace, AFileItsUserMayWriteIsReplaced) {
    QTemporaryDir dir;
    const QString target = dir.filePath("page.kwd");
    std::vector<std::pair<mode_t, uid_t>> cases{{0200, ::geteuid()}, {0644, ::geteuid()}};
    if (::geteuid() == 0)
        cases.push_back({0644, 65534});
    for (const auto& [mode, owner] : cases) {
        SCOPED_TRACE(mode);
        WriteFile(target, "old");
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), owner, gid_t(-1)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        QString error;
        EXPECT_EQ(ReplacementRefusal(target), QString());
        ASSERT_TRUE(ReplaceWithBytes(target, "new", error)) << error.toStdString();
        EXPECT_EQ(ModeOf(target), mode);
        ::chmod(QFile::encodeName(target).constData(), 0600);
        EXPECT_EQ(ReadAll(target), QByteArray("new"));
        QFile::remove(target);
    }
}

// What a killed save leaves beside its target has a name that says whose it is, and the
// next save of the same target removes it; one still held by its writer stays, and so do
// the user's own files and those of other targets.
TEST(FileReplace, AScratchFileOfAKilledSaveGoesAtTheNextSave) {
    QTemporaryDir dir;
    const QString target = dir.filePath("page.kwd");
    WriteFile(target, "old");

    // A save killed midway: a child that the system ends while it writes (past its file
    // size limit, without a core).
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        rlimit one{1, RLIM_INFINITY};
        ::getrlimit(RLIMIT_FSIZE, &none);
        one.rlim_max = none.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &one);
        std::signal(SIGXFSZ, SIG_DFL);
        QString error;
        ReplaceWithBytes(target, Bytes(100), error);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QRegularExpression scratch(QStringLiteral("^page\\.kwd\\.TovrenKW-[A-Za-z0-9]{6}\\.tmp$"));
    EXPECT_EQ(left.filter(scratch).size(), 1) << left.join(' ').toStdString();
    EXPECT_EQ(ReadAll(target), QByteArray("old"));

    const QStringList stays{"other.kwd.TovrenKW-a1B2c3.tmp", "page.kwd.bak", "page.kwd.a1B2c3",
                            "page.kwd.TovrenKW-held00.tmp"};
    for (const QString& name : stays + QStringList{"page.kwd.TovrenKW-k9LlZ0.tmp"})
        WriteFile(dir.filePath(name), "left");
    const int held = ::open(QFile::encodeName(dir.filePath("page.kwd.TovrenKW-held00.tmp")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    QString error;
    WriteFile(dir.filePath("Save.dat"), "new");
    ASSERT_TRUE(ReplaceWithFileCopy(dir.filePath("Save.dat"), target, error, TCopiedSource::Removed));
    ::close(held);
    QStringList expected = stays + QStringList{"page.kwd"};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(ReadAll(target), QByteArray("new"));
}

// A write that stops short on a full disk, or a copy that cannot be made whole, leaves
// the target as it was and nothing beside it.
TEST(FileReplace, AFullDiskLeavesTheTargetWhole) {
    QTemporaryDir dir;
    const QString target = dir.filePath("page.kwd");
    WriteFile(target, "old");
    WriteFile(dir.filePath("Save.dat"), Bytes(100000));
    {
        const TFileSizeLimit limit(50000);
        QString error;
        EXPECT_FALSE(ReplaceWithBytes(target, Bytes(100000), error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(ReplaceWithFileCopy(dir.filePath("Save.dat"), target, error));
        // Written as it comes: the write that the disk refuses ends it.
        int code = 0;
        EXPECT_FALSE(ReplaceWithWritten(
            target, [](QIODevice& out) { return out.write(Bytes(30000)) == 30000 && out.write(Bytes(30000)) == 30000; },
            error, &code));
        EXPECT_EQ(code, EFBIG);
    }
    // A writer that gives up, or throws, leaves the same.
    QString error;
    EXPECT_FALSE(ReplaceWithWritten(target, [](QIODevice& out) { return out.write("new") == 3 && false; }, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_THROW(ReplaceWithWritten(
                     target, [](QIODevice& out) -> bool { out.write("new"); throw std::bad_alloc(); }, error),
                 std::bad_alloc);
    EXPECT_EQ(ReadAll(target), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"Save.dat", "page.kwd"}));
}

// Files that belong together take their names all at once or not at all.
TEST(FileReplace, ScratchFilesTogetherAllOrNone) {
    QTemporaryDir dir;
    const std::vector<QString> names{dir.filePath("Hs1.bmp"), dir.filePath("Hs2.bmp"), dir.filePath("Hs3.bmp")};
    WriteFile(names[0], "old1");
    WriteFile(names[1], "old2");
    const auto write = [](std::size_t i, QIODevice& part) {
        return part.write("new" + QByteArray::number(int(i) + 1)) == 4;
    };
    // The last name is taken by a folder: the others keep their old files, or none.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Hs3.bmp/held"));
    EXPECT_FALSE(WriteScratchFilesTogether(names, write));
    EXPECT_EQ(ReadAll(names[0]), QByteArray("old1"));
    EXPECT_EQ(ReadAll(names[1]), QByteArray("old2"));
    // A part that cannot be written: nothing changes either.
    QDir(names[2]).removeRecursively();
    EXPECT_FALSE(WriteScratchFilesTogether(names, [&](std::size_t i, QIODevice& part) { return i < 2 && write(i, part); }));
    EXPECT_EQ(ReadAll(names[0]), QByteArray("old1"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"Hs1.bmp", "Hs2.bmp"}));

    EXPECT_TRUE(WriteScratchFilesTogether(names, write));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadAll(names[i]), "new" + QByteArray::number(int(i) + 1));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}
