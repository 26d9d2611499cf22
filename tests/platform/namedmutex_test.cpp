#include "platform/namedmutex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

TEST(NamedMutex, SecondHolderSeesItAndTheNextAfterTheEndDoesNot) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    std::optional<NamedMutex> first(std::in_place, "KwTestMutex");
    EXPECT_FALSE(first->AlreadyExists());
    EXPECT_EQ(first->FileName(), runtime.path() + "/KwTestMutex.lock");
    {
        const NamedMutex second("KwTestMutex");
        EXPECT_TRUE(second.AlreadyExists());
        EXPECT_FALSE(NamedMutex("OtherMutex").AlreadyExists());
    }
    first.reset();
    // The file stays behind, as it does when a holder crashes; it holds no lock.
    EXPECT_TRUE(QFile::exists(runtime.path() + "/KwTestMutex.lock"));
    EXPECT_FALSE(NamedMutex("KwTestMutex").AlreadyExists());
}

// Without XDG_RUNTIME_DIR the lock lies in a folder of the user's own under the shared
// temporary folder, never in the shared folder itself, where another user could take it
// first. A name under which someone else placed a link or an open folder is not used.
TEST(NamedMutex, WithoutARuntimeFolderTheLockLiesInAPrivateFolder) {
    QTemporaryDir shared;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    const QString own = shared.path() + QStringLiteral("/TovrenKW-%1").arg(::getuid());

    EXPECT_EQ(NamedMutexFileName("KwTestMutex"), own + "/KwTestMutex.lock");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(NamedMutex("KwTestMutex").AlreadyExists());

    // Planted by someone else: a link to an open folder, or the folder left open.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(own).constData()), 0);
    EXPECT_TRUE(NamedMutexFileName("KwTestMutex").isEmpty());
    ASSERT_EQ(::unlink(QFile::encodeName(own).constData()), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    EXPECT_TRUE(NamedMutexFileName("KwTestMutex").isEmpty());
    // Without a safe place the program still starts: the mutex counts as new.
    EXPECT_FALSE(NamedMutex("KwTestMutex").AlreadyExists());
    EXPECT_FALSE(QFile::exists(own + "/KwTestMutex.lock"));

    qputenv("TMPDIR", savedTmp);
}
