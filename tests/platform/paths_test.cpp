/*
 * Tests the path helpers: which environment variable picks the settings folder, how a path splits
 * into folder, name and extension, how one folder level is created, and how a path is respelled as
 * the disk stores it. Tests that change the environment or the current directory put them back at
 * the end.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Paths, AppDataFollowsTheVariablesInOrder) {
    // The process environment outlives the test, so the three variables are saved here and
    // restored below.
    const QByteArray saved[] = {qgetenv("APPDATA"), qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME")};
    qputenv("HOME", "/home/u");
    qputenv("XDG_CONFIG_HOME", "/xdg/");
    qputenv("APPDATA", "/appdata/");
    // The trailing delimiter of the variable is dropped, and the settings path adds it back before
    // the program folder.
    EXPECT_EQ(AppDataFolder(), "/appdata");
    EXPECT_EQ(SettingsFolderPath(), "/appdata/Tovren/");
    // An empty APPDATA counts as unset, so the lookup falls through to XDG_CONFIG_HOME.
    qputenv("APPDATA", "");
    EXPECT_EQ(AppDataFolder(), "/xdg");
    qunsetenv("APPDATA");
    qunsetenv("XDG_CONFIG_HOME");
    // With neither variable set, "/.config" under HOME is used.
    EXPECT_EQ(AppDataFolder(), "/home/u/.config");
    qputenv("APPDATA", saved[0]);
    qputenv("XDG_CONFIG_HOME", saved[1]);
    qputenv("HOME", saved[2]);
}

TEST(Paths, NamePartsAsTheClassLibrarySplitsThem) {
    struct Case { const char* file; const char* path; const char* name; const char* ext; };
    // The folder keeps its trailing delimiter, and only a dot in the name part starts an
    // extension: "/a.b/noext" has none and "name.tar.gz" gives ".gz".
    const Case cases[] = {
        {"/a/b/Img0.JPG", "/a/b/", "Img0.JPG", ".JPG"},
        {"/a.b/noext", "/a.b/", "noext", ""},
        {"name.tar.gz", "", "name.tar.gz", ".gz"},
        {"/a/b/", "/a/b/", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.file), c.path) << c.file;
        EXPECT_EQ(ExtractFileName(c.file), c.name) << c.file;
        EXPECT_EQ(ExtractFileExt(c.file), c.ext) << c.file;
    }
    EXPECT_EQ(ChangeFileExt("/t/Img3.jpg", ".bmp"), "/t/Img3.bmp");
    // The dot in "t.d" belongs to the folder, so ".bmp" is appended.
    EXPECT_EQ(ChangeFileExt("/t.d/Img3", ".bmp"), "/t.d/Img3.bmp");
    EXPECT_TRUE(SameFileName("/t/IMG0.Jpg", "/t/img0.jpg"));
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x/"), "/x/");
}

TEST(Paths, CreateDirMakesOneLevelOnly) {
    QTemporaryDir dir;
    EXPECT_TRUE(CreateDir(dir.filePath("one/")));
    EXPECT_TRUE(DirectoryExists(dir.filePath("one")));
    // The missing "two" makes this fail, and re-creating an existing folder succeeds.
    EXPECT_FALSE(CreateDir(dir.filePath("two/three/")));
    EXPECT_TRUE(CreateDir(dir.filePath("one")));
}

// Each part as the disk spells it, found without regard to case; from the first part that
// does not exist on, the path stays as written.
TEST(Paths, LongFileNameIsThePathAsStored) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("Photos/Summer 2004"));
    QFile file(root + "/Photos/Summer 2004/Beach.JPG");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case { QString asked, expected; };
    // "." and ".." are resolved and doubled delimiters collapse before the lookup; "x" need not
    // exist.
    const Case cases[] = {
        {root + "/Photos/Summer 2004/Beach.JPG", root + "/Photos/Summer 2004/Beach.JPG"},
        {root + "/photos/SUMMER 2004/beach.jpg", root + "/Photos/Summer 2004/Beach.JPG"},
        {root + "/photos/./x/../Summer 2004//beach.jpg", root + "/Photos/Summer 2004/Beach.JPG"},
        {root + "/photos/summer 2004/New.jpg", root + "/Photos/Summer 2004/New.jpg"},
        {root + "/photos/Winter/beach.jpg", root + "/Photos/Winter/beach.jpg"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLongFileName(c.asked), c.expected) << c.asked.toStdString();

    const QString cwd = QDir::currentPath();
    // A relative path is resolved against the current directory.
    ASSERT_TRUE(QDir::setCurrent(root + "/Photos"));
    EXPECT_EQ(GetLongFileName("summer 2004/beach.jpg"), root + "/Photos/Summer 2004/Beach.JPG");
    QDir::setCurrent(cwd);
}
