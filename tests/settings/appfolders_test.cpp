#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

class AppFoldersTest : public ::testing::Test {
protected:
    QTemporaryDir appdata, program;
    TAppFolders folders;
    void SetUp() override { qputenv("APPDATA", appdata.path().toUtf8()); }
    void TearDown() override { qunsetenv("APPDATA"); }
    QString setUp() { return SetUpAppFolders(folders, program.filePath("TovrenKW")); }
};

} // namespace

TEST_F(AppFoldersTest, FoldersAreNamedAndTheFirstSettingsAreCopied) {
    WriteFile(program.filePath("Tovren.ini"), "[TovrenKW]\r\nUndoMax=7\r\n");
    WriteFile(program.filePath("Kwwizard.ini"), "[set]\r\nWzRow=2\r\n");
    EXPECT_TRUE(setUp().isEmpty());
    const QString base = appdata.path() + "/Tovren/";
    EXPECT_EQ(folders.ProgramFolder, program.path() + "/");
    EXPECT_EQ(folders.SettingsFolder, base);
    EXPECT_EQ(folders.SettingsFileName, base + "Tovren.ini");
    EXPECT_EQ(folders.ProgramDataFolder, base + "KW/");
    EXPECT_EQ(folders.WorkFolder, base + "KW/Temp/");
    EXPECT_EQ(folders.UndoFolder, base + "KW/Temp/Undo/");
    EXPECT_TRUE(QFile::exists(base + "KW/Kwwizard.ini"));
    EXPECT_FALSE(QDir(folders.WorkFolder).exists()); // made by ClearWorkFolders

    // read and clamped from the copy; the copy beside the program is never written
    IniFile ini(folders.SettingsFileName);
    EXPECT_EQ(ReadStartupInteger(ini, "UndoMax"), 10);
    EXPECT_EQ(IniFile(program.filePath("Tovren.ini")).ReadInteger("TovrenKW", "UndoMax", 0), 7);

    // a user's own settings are never replaced by the program's
    WriteFile(program.filePath("Tovren.ini"), "[TovrenKW]\r\nUndoMax=20\r\n");
    setUp();
    EXPECT_EQ(IniFile(folders.SettingsFileName).ReadInteger("TovrenKW", "UndoMax", 0), 10);
}

// A new account's configuration folder may not exist yet: it is made, private.
TEST_F(AppFoldersTest, AMissingConfigurationFolderIsMade) {
    const QString config = appdata.path() + "/home/.config";
    qputenv("APPDATA", config.toUtf8());
    EXPECT_TRUE(setUp().isEmpty());
    EXPECT_TRUE(folders.SettingsFolderReady);
    EXPECT_EQ(folders.SettingsFolder, config + "/Tovren/");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(AppFoldersTest, ASettingsFolderThatCannotBeMadeIsReportedAndNothingIsCleared) {
    // A file stands where a folder above the settings would go.
    WriteFile(appdata.filePath("blocked"), "");
    qputenv("APPDATA", (appdata.path() + "/blocked/config").toUtf8());
    const QString message = setUp();
    EXPECT_FALSE(folders.SettingsFolderReady);
    EXPECT_TRUE(message.contains(folders.SettingsFolder));
    ClearWorkFolders(folders);
    EXPECT_FALSE(QDir(folders.WorkFolder).exists());
}

// The folders are made readable by the user only; a work folder that cannot be made (a
// file stands where it would go) is told once at start-up.
TEST_F(AppFoldersTest, PrivateFoldersAndAWorkFolderThatCannotBeMade) {
    ASSERT_TRUE(setUp().isEmpty());
    ClearWorkFolders(folders);
    for (const QString& folder : {folders.SettingsFolder, folders.ProgramDataFolder, folders.WorkFolder, folders.UndoFolder}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(WorkFolderMessage(folders).isEmpty());

    QDir(folders.ProgramDataFolder).removeRecursively();
    WriteFile(appdata.path() + "/Tovren/KW", "in the way");
    ASSERT_TRUE(setUp().isEmpty());
    ClearWorkFolders(folders);
    EXPECT_TRUE(WorkFolderMessage(folders).contains(folders.WorkFolder));
}

TEST_F(AppFoldersTest, ClearWorkFoldersEmptiesBothFoldersAndNothingElse) {
    ASSERT_TRUE(setUp().isEmpty());
    ClearWorkFolders(folders);
    ASSERT_TRUE(QDir(folders.UndoFolder).exists());

    WriteFile(folders.WorkFolder + "Img0.jpg", "x");
    WriteFile(folders.WorkFolder + ".hidden", "x");
    chmod((folders.WorkFolder + ".hidden").toLocal8Bit().constData(), 0444); // read-only, hidden
    WriteFile(folders.UndoFolder + "1.bmp", "x");
    QDir().mkdir(folders.WorkFolder + "sub");
    WriteFile(folders.WorkFolder + "sub/kept.txt", "x");
    // a link to a file of the user's: the link goes, the file stays
    WriteFile(appdata.filePath("precious.txt"), "keep");
    std::filesystem::create_symlink(appdata.filePath("precious.txt").toStdString(),
                                    (folders.WorkFolder + "link.txt").toStdString());
    WriteFile(folders.ProgramDataFolder + "Kwwizard.ini", "keep");

    ClearWorkFolders(folders);
    EXPECT_EQ(QDir(folders.WorkFolder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_EQ(QDir(folders.UndoFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(QDir(folders.UndoFolder).exists());
    EXPECT_TRUE(QFile::exists(folders.WorkFolder + "sub/kept.txt"));
    EXPECT_TRUE(QFile::exists(appdata.filePath("precious.txt")));
    EXPECT_TRUE(QFile::exists(folders.ProgramDataFolder + "Kwwizard.ini"));
}

TEST_F(AppFoldersTest, ClearWorkFoldersRefusesFoldersItDidNotName) {
    ASSERT_TRUE(setUp().isEmpty());
    // unset folders: nothing at all
    TAppFolders empty;
    ClearWorkFolders(empty);

    // a work folder pointed elsewhere is never emptied
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath("document.txt"), "mine");
    TAppFolders wrong = folders;
    wrong.WorkFolder = elsewhere.path() + "/";
    wrong.UndoFolder = wrong.WorkFolder + "Undo/";
    ClearWorkFolders(wrong);
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("document.txt")));

    // nor is a Temp that is a link to another folder
    std::filesystem::create_symlink(elsewhere.path().toStdString(),
                                    QString(folders.ProgramDataFolder + "Temp").toStdString());
    ClearWorkFolders(folders);
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("document.txt")));
}
