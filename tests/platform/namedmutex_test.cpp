#include "platform/namedmutex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

namespace {

// Sets an environment variable (or removes it, given nullopt) for the test's scope.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::optional<QString>& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~EnvironmentVariable() {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray saved_;
};

} // namespace

// The lock lies in the settings folder's private "Run": starts on one settings folder
// meet there whatever their session runtime folder or temporary folder, and starts on
// another settings folder do not meet them.
TEST(NamedMutex, StartsOnOneSettingsFolderMeetWhateverTheirEnvironment) {
    QTemporaryDir appData, otherAppData, runtime, otherTemp;
    const EnvironmentVariable settings("APPDATA", appData.path());
    std::optional<EnvironmentVariable> runtimeFolder(std::in_place, "XDG_RUNTIME_DIR", runtime.path());
    const QString lock = appData.path() + "/Tovren/Run/KwTestMutex.lock";

    std::optional<NamedMutex> first(std::in_place, "KwTestMutex");
    EXPECT_TRUE(first->Held());
    EXPECT_EQ(first->FileName(), lock);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(appData.path() + "/Tovren/Run").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(NamedMutex("KwTestMutex").AlreadyExists());
    EXPECT_FALSE(NamedMutex("OtherMutex").AlreadyExists());
    {
        // Another environment, the same settings folder.
        runtimeFolder.emplace("XDG_RUNTIME_DIR", std::nullopt);
        const EnvironmentVariable temp("TMPDIR", otherTemp.path());
        const NamedMutex second("KwTestMutex");
        EXPECT_TRUE(second.AlreadyExists());
        EXPECT_FALSE(second.Held());
        // The same environment, another settings folder.
        const EnvironmentVariable elsewhere("APPDATA", otherAppData.path());
        EXPECT_TRUE(NamedMutex("KwTestMutex").Held());
    }
    first.reset();
    // The file stays behind, as it does when a holder crashes; it holds no lock.
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_TRUE(NamedMutex("KwTestMutex").Held());
}

// Where no settings folder can be made there are no work folders to guard, and the lock
// lies in the runtime folder; a settings folder whose "Run" someone else planted gets no
// lock anywhere, and the start is told so (neither held nor existing).
TEST(NamedMutex, WithoutAPrivateRunFolder) {
    QTemporaryDir base, runtime, elsewhere;
    const EnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.path());
    {
        ASSERT_TRUE(QFile(base.filePath("file")).open(QIODevice::WriteOnly));
        const EnvironmentVariable settings("APPDATA", base.filePath("file/appdata"));
        EXPECT_EQ(NamedMutexFileName("KwTestMutex"), runtime.path() + "/KwTestMutex.lock");
        const NamedMutex first("KwTestMutex");
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(NamedMutex("KwTestMutex").AlreadyExists());
    }
    const EnvironmentVariable settings("APPDATA", base.filePath("appdata"));
    ASSERT_TRUE(QDir().mkpath(base.filePath("appdata/Tovren")));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                        QFile::encodeName(base.filePath("appdata/Tovren/Run")).constData()),
              0);
    EXPECT_TRUE(NamedMutexFileName("KwTestMutex").isEmpty());
    const NamedMutex unguarded("KwTestMutex");
    EXPECT_FALSE(unguarded.Held());
    EXPECT_FALSE(unguarded.AlreadyExists());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// A "Run" of the user's own that others may enter (restored from an archive, made under
// another umask) is made private again and holds the lock.
TEST(NamedMutex, ARunFolderOpenToOthersIsMadePrivate) {
    QTemporaryDir appData, runtime;
    const EnvironmentVariable settings("APPDATA", appData.path());
    const EnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.path());
    const QString run = appData.path() + "/Tovren/Run";
    ASSERT_TRUE(QDir().mkpath(run));
    for (const mode_t mode : {0755, 0777, 0070}) {
        ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), mode), 0);
        const NamedMutex mutex("KwTestMutex");
        EXPECT_TRUE(mutex.Held()) << std::oct << mode;
        EXPECT_EQ(mutex.FileName(), run + "/KwTestMutex.lock");
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(run).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << std::oct << mode;
    }
}
