#include "platform/namedmutex.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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

TEST(NamedMutex, WithoutARuntimeFolderTheNameCarriesTheUser) {
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    const QString name = NamedMutexFileName("KwTestMutex");
    EXPECT_TRUE(name.endsWith(QStringLiteral("-%1.lock").arg(::getuid()))) << name.toStdString();
    EXPECT_FALSE(name.startsWith("/nonexistent"));
}
