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
    EXPECT_TRUE(first->Held());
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
// first; and in the private folder "Run" of the settings folder as well, so two starts
// always meet there. A name under which someone else placed a link or an open folder is
// not used: the lock then lies in the settings folder alone, and the instance is still
// the only one.
TEST(NamedMutex, WithoutARuntimeFolderTheLockLiesInPrivateFolders) {
    QTemporaryDir shared, appData;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    qputenv("APPDATA", QFile::encodeName(appData.path()));
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    const QString own = shared.path() + QStringLiteral("/TovrenKW-%1").arg(::getuid());
    const QString settingsRun = appData.path() + QStringLiteral("/Tovren/Run");
    auto mode = [](const QString& folder) {
        struct stat st {};
        return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? st.st_mode & 0777
                                                                                                : ~0u;
    };

    EXPECT_EQ(NamedMutexFileName("KwTestMutex"), own + "/KwTestMutex.lock");
    EXPECT_EQ(mode(own), 0700u);
    {
        const NamedMutex first("KwTestMutex");
        EXPECT_TRUE(first.Held());
        EXPECT_EQ(mode(settingsRun), 0700u);
        EXPECT_TRUE(QFile::exists(settingsRun + "/KwTestMutex.lock"));
        EXPECT_TRUE(NamedMutex("KwTestMutex").AlreadyExists());
    }

    // Planted by someone else: a link to an open folder, or the folder left open.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(own).constData()), 0);
    EXPECT_EQ(NamedMutexFileName("KwTestMutex"), settingsRun + "/KwTestMutex.lock");
    ASSERT_EQ(::unlink(QFile::encodeName(own).constData()), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    EXPECT_EQ(NamedMutexFileName("KwTestMutex"), settingsRun + "/KwTestMutex.lock");
    {
        const NamedMutex first("KwTestMutex");
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(NamedMutex("KwTestMutex").AlreadyExists());
        EXPECT_FALSE(QFile::exists(own + "/KwTestMutex.lock"));
        // The planted folder is taken away again: a start now locks under the
        // temporary folder, and still finds the first instance.
        ASSERT_TRUE(QDir(own).removeRecursively());
        const NamedMutex second("KwTestMutex");
        EXPECT_TRUE(second.AlreadyExists());
        EXPECT_FALSE(second.Held());
    }

    // No private place anywhere: nothing is held, and nobody is told it exists.
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    ASSERT_TRUE(QDir(settingsRun).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(settingsRun).constData()),
              0);
    EXPECT_TRUE(NamedMutexFileName("KwTestMutex").isEmpty());
    const NamedMutex unguarded("KwTestMutex");
    EXPECT_FALSE(unguarded.Held());
    EXPECT_FALSE(unguarded.AlreadyExists());
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/KwTestMutex.lock"));

    qputenv("TMPDIR", savedTmp);
    qputenv("APPDATA", savedAppData);
}
