#include "platform/filereplace.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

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
