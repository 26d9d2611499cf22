#include "platform/inifile.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "fullfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tovren.ini")); }
    void put(const QByteArray& content) { WriteFile(path(), content); }
    QByteArray contents() const { return ReadFile(path()); }
};

} // namespace

// A profile with every rule of reading one section: blanks, quotes, line ends, the
// first key and the first section of a name.
const QByteArray RulesProfile =
    "; comment\r\n[Other]\r\nKey=other\r\n[ tovrenkw ]\r\n  CgScale =  1  \r\nquoted=\"  a b \"\r\n"
    "single='x'\r\nhalf=\"x\rfirst=1\nFIRST=2\r\nempty=\r\n[TovrenKW]\r\nlate=1\r\n";

// What IniFile and IniSnapshot read alike of RulesProfile's section TovrenKW.
template <class Reader> void ExpectTheRulesOfOneSection(const Reader& ini) {
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "cgscale", 7), 1);
    EXPECT_EQ(ini.ReadString("TovrenKW", "quoted", ""), "  a b ");
    EXPECT_EQ(ini.ReadString("TovrenKW", "single", ""), "x");
    EXPECT_EQ(ini.ReadString("TovrenKW", "half", ""), "\"x");
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "first", 0), 1);
    EXPECT_EQ(ini.ReadString("TovrenKW", "empty", "dflt"), "");
    EXPECT_TRUE(ini.ValueExists("TovrenKW", "empty"));
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "empty", 9), 9);
    // the first section of a name wins, as the key does
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "late", 5), 5);
    EXPECT_EQ(ini.ReadString("TovrenKW", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Missing", "Key", "d"), "d");
}

TEST_F(IniFileTest, ReadsAsWindowsProfileFilesAreRead) {
    put(RulesProfile);
    IniFile ini(path());
    ExpectTheRulesOfOneSection(ini);
    EXPECT_EQ(ini.ReadSection("other"), QStringList{"Key"});
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Other", "tovrenkw", "TovrenKW"}));
}

// A snapshot reads its section by the same rules, and holds only that section's keys
// that it is asked to keep, however many other sections and keys the bytes carry.
TEST(IniSnapshot, ReadsOneSectionAsIniFileDoesAndKeepsOnlyWhatItIsAskedFor) {
    QByteArray bytes = RulesProfile;
    bytes.insert(bytes.indexOf("[TovrenKW]"), "long=\"" + QByteArray(3000, 'a') + "\"\r\nskipped=1\r\n");
    for (int n = 0; n < 20000; ++n)
        bytes += "[S" + QByteArray::number(n) + "]\r\nk=1\r\n[TovrenKW]\r\nlate=1\r\n";
    const IniSnapshot ini(bytes, "TovrenKW", [](QStringView key) { return key.compare(u"skipped") != 0; });
    ExpectTheRulesOfOneSection(ini);
    EXPECT_EQ(ini.ReadString(" tovrenkw", "quoted", ""), "  a b ");
    EXPECT_EQ(ini.ReadString("TovrenKW", "long", "").size(), IniFile::MaxStringLength);
    EXPECT_FALSE(ini.ValueExists("TovrenKW", "skipped"));
    EXPECT_EQ(ini.ReadString("Other", "Key", "d"), "d") << "other sections are not kept";
    EXPECT_EQ(ini.KeptValues(), 7);
}

TEST(StrToIntDef, FollowsTheClassLibraryIntegerRules) {
    struct Case { const char* text; std::int32_t expected; };
    const Case cases[] = {
        {"0x10", 16},   {"0X1f", 31},  {"$10", 16},      {"-$10", -16},   {"42", 42},
        {"-7", -7},     {"+7", 7},     {"0x", -1},       {"0", 0},        {"abc", -1},
        {"12abc", -1},  {"", -1},      {"1.5", -1},      {"2147483647", 2147483647},
        {"2147483648", -1}, {"-2147483648", -2147483647 - 1}, {"$FFFFFFFF", -1},
        {"0xFFFFFFFF", -1}, {"$100000000", -1}, {"0x7fffffff", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToIntDef(QString::fromLatin1(c.text), -1), c.expected) << c.text;
    EXPECT_EQ(TryStrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(TryStrToInt("nope"), std::nullopt);
}

TEST_F(IniFileTest, StringsAreReadUpTo2047Characters) {
    IniFile ini(path());
    ASSERT_TRUE(ini.WriteString("S", "long", QString(3000, QLatin1Char('a'))));
    EXPECT_EQ(ini.ReadString("S", "long", "").size(), 2047);
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
    put("; keep me\r\n[A]\r\nx=1\r\nunrelated line\r\n\r\n[TovrenKW]\r\nCgScale=0\r\nUndoMax=10\r\n\r\n[Z]\r\nz=3\r\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.WriteInteger("tovrenkw", "cgscale", 1));
    ASSERT_TRUE(ini.WriteString("TovrenKW", "NewKey", "新しい"));
    ASSERT_TRUE(ini.WriteString("New", "k", "v"));
    ASSERT_TRUE(ini.DeleteKey("TovrenKW", "UndoMax"));
    EXPECT_EQ(DecodeText(contents()),
              "; keep me\r\n[A]\r\nx=1\r\nunrelated line\r\n\r\n[TovrenKW]\r\nCgScale=1\r\nNewKey=新しい\r\n"
              "\r\n[Z]\r\nz=3\r\n[New]\r\nk=v\r\n");
    ASSERT_TRUE(ini.EraseSection("A"));
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("Z", "z", ""), "3");
}

TEST_F(IniFileTest, TheFileIsCreatedByTheFirstWriteAndNeverCached) {
    IniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "UndoMax", 10), 10);
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(ini.WriteInteger("TovrenKW", "UndoMax", 15));
    EXPECT_EQ(contents(), "[TovrenKW]\r\nUndoMax=15\r\n");
    // another program writes the file: the next read sees it
    put("[TovrenKW]\r\nUndoMax=20\r\n");
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "UndoMax", 10), 20);
}

TEST_F(IniFileTest, FilesStayInCp932WhenTheyCan) {
    IniFile ini(path());
    ASSERT_TRUE(ini.WriteString("TovrenKW", "PaperSizeName", "はがき横 148x100mm"));
    EXPECT_EQ(contents(), *ToCp932("[TovrenKW]\r\nPaperSizeName=はがき横 148x100mm\r\n"));
    // a file written in CP932 is read as CP932
    put(*ToCp932("[TovrenKW]\r\nDefaultFontName=ＭＳ Ｐゴシック\r\nAddListUnknown=1\r\n"));
    EXPECT_EQ(ini.ReadString("TovrenKW", "DefaultFontName", ""), "ＭＳ Ｐゴシック");
    // A value without a CP932 form changes alone, to its best fit: the file stays CP932,
    // every other value as its writer wrote it.
    ASSERT_TRUE(ini.WriteString("TovrenKW", "PaperDefine0", "Café 100x100mm"));
    ASSERT_TRUE(ini.WriteString("TovrenKW", "SendFile", "/home/ü/😀.jpg"));
    EXPECT_EQ(contents(), *ToCp932("[TovrenKW]\r\nDefaultFontName=ＭＳ Ｐゴシック\r\nAddListUnknown=1\r\n"
                                   "PaperDefine0=Cafe 100x100mm\r\nSendFile=/home/u/?.jpg\r\n"));

    // A file that already is UTF-8 with a mark keeps what only UTF-8 holds, and goes back
    // to CP932 once nothing needs more.
    put(QByteArray("\xEF\xBB\xBF") + QStringLiteral("[TovrenKW]\r\nLastKwwizard=😀セット\r\n").toUtf8());
    ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 1));
    EXPECT_EQ(contents(), QByteArray("\xEF\xBB\xBF") +
                              QStringLiteral("[TovrenKW]\r\nLastKwwizard=😀セット\r\nCgScale=1\r\n").toUtf8());
    ASSERT_TRUE(ini.WriteString("TovrenKW", "LastKwwizard", "セット"));
    EXPECT_EQ(contents(), *ToCp932("[TovrenKW]\r\nLastKwwizard=セット\r\nCgScale=1\r\n"));
}

// A CP932 file with one byte that is not CP932 in one value: the rewrite
// keeps the file CP932, that value without the bad byte and every other value whole.
TEST_F(IniFileTest, OneBadByteInACp932FileKeepsItsRewriteCp932) {
    const QByteArray original = *ToCp932("[TovrenKW]\r\nDefaultFontName=ＭＳ Ｐゴシック\r\nSendFile=C:\\写真") +
                                QByteArray("\xFF") + *ToCp932("1.jpg\r\n");
    put(original);
    IniFile ini(path());
    EXPECT_EQ(ini.ReadString("TovrenKW", "SendFile", ""), QStringLiteral("C:\\写真\uFFFD1.jpg"));
    ASSERT_TRUE(ini.WriteString("TovrenKW", "PaperSizeName", "はがき横 148x100mm"));
    EXPECT_EQ(contents(), *ToCp932("[TovrenKW]\r\nDefaultFontName=ＭＳ Ｐゴシック\r\nSendFile=C:\\写真1.jpg\r\n"
                                   "PaperSizeName=はがき横 148x100mm\r\n"));
    EXPECT_EQ(ReadFile(path() + ".bak"), original);
}

TEST_F(IniFileTest, AWriteIntoAMissingFolderFailsAndChangesNothing) {
    IniFile ini(dir.filePath("missing/Tovren.ini"));
    EXPECT_FALSE(ini.WriteInteger("TovrenKW", "CgScale", 1));
    EXPECT_EQ(ini.ReadInteger("TovrenKW", "CgScale", 0), 0);
}

// A UTF-8 settings file with one broken byte is read as UTF-8, rewritten without losing
// a Japanese value, and kept as it was beside the file before its first rewrite.
TEST_F(IniFileTest, AFileThatDidNotDecodeCleanlyIsCopiedAsideBeforeItsFirstRewrite) {
    const QByteArray original = QStringLiteral("[TovrenKW]\r\nPaperSizeName=はがき横 148x100mm\r\n"
                                               "LastKwwizard=家族写真\r\nbroken=").toUtf8() +
                                QByteArray("\xFF\r\n");
    put(original);
    IniFile ini(path());
    ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 1));

    QFile copy(path() + ".bak");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);
    EXPECT_EQ(ini.ReadString("TovrenKW", "PaperSizeName", ""), "はがき横 148x100mm");
    EXPECT_EQ(ini.ReadString("TovrenKW", "LastKwwizard", ""), "家族写真");
    copy.close();

    // The broken byte is left out and the rest is written in CP932, as profile readers take it.
    EXPECT_EQ(contents(), *ToCp932("[TovrenKW]\r\nPaperSizeName=はがき横 148x100mm\r\nLastKwwizard=家族写真\r\n"
                                   "broken=\r\nCgScale=1\r\n"));

    // Rewritten, the file decodes cleanly: later writes leave the copy alone.
    QFile::remove(path() + ".bak");
    ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 0));
    EXPECT_FALSE(QFile::exists(path() + ".bak"));
}

// A batch holds a run of writes in memory, where every read sees them, and writes the
// file once at its end; what another program wrote meanwhile stays unless a held write
// changed the same key.
TEST_F(IniFileTest, ABatchWritesTheFileOnceAtItsEnd) {
    put("[TovrenKW]\r\nCgScale=7\r\nUndoMax=15\r\nPaperSizeNumber=DMPAPER_B5\r\n");
    const QByteArray before = contents();
    IniFile ini(path());
    {
        IniFileBatch batch(path());
        ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 0));
        ASSERT_TRUE(IniFile(path()).DeleteKey("TovrenKW", "PaperSizeNumber"));
        ASSERT_TRUE(ini.WriteString("TovrenKW", "PaperSizeName", "B5 182x257mm"));
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "CgScale", -1), 0);
        EXPECT_FALSE(ini.ValueExists("TovrenKW", "PaperSizeNumber"));
        EXPECT_EQ(IniFile(path()).ReadString("TovrenKW", "PaperSizeName", ""), "B5 182x257mm");
        EXPECT_EQ(contents(), before);
        // Another program's write while the batch is held.
        put(before + "SendFile=/tmp/a.jpg\r\n");
    }
    EXPECT_EQ(contents(), "[TovrenKW]\r\nCgScale=0\r\nUndoMax=15\r\nSendFile=/tmp/a.jpg\r\n"
                          "PaperSizeName=B5 182x257mm\r\n");

    // A batch without writes leaves the file alone; one that creates it writes it.
    const QFileInfo stamp(path());
    { IniFileBatch batch(path()); EXPECT_EQ(ini.ReadInteger("TovrenKW", "UndoMax", 0), 15); }
    EXPECT_EQ(QFileInfo(path()).lastModified(), stamp.lastModified());
    const QString fresh = dir.filePath("fresh.ini");
    {
        IniFileBatch batch(fresh);
        ASSERT_TRUE(IniFile(fresh).WriteInteger("TovrenKW", "KwNo", 5));
        EXPECT_FALSE(QFile::exists(fresh));
    }
    EXPECT_EQ(ReadFile(fresh), "[TovrenKW]\r\nKwNo=5\r\n");
}

// What the support library or another program writes while start-up holds its batch is
// seen by the next read, as a read outside a batch would see it, and kept at the end
// beside the held writes.
TEST_F(IniFileTest, ABatchSeesWhatOthersWriteMeanwhile) {
    put("[TovrenKW]\r\nPaperSizeName=ユーザー定義\r\nPaperSizeUserWidth=0\r\nPaperSizeUserHeight=0\r\n");
    IniFile ini(path());
    {
        IniFileBatch batch(path());
        ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 1));
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "PaperSizeUserWidth", -1), 0);
        // Another writer rewrites the file whole (the library's dialog: OK with 100 x 150).
        put(*ToCp932("[TovrenKW]\r\nPaperSizeName=ユーザー定義\r\nPaperSizeUserWidth=100\r\n"
                     "PaperSizeUserHeight=150\r\n"));
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "PaperSizeUserWidth", -1), 100);
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "PaperSizeUserHeight", -1), 150);
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "CgScale", -1), 1) << "the held write stays on top";
        // A held write after it keeps the other's values too.
        ASSERT_TRUE(ini.WriteInteger("TovrenKW", "UndoMax", 15));
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "PaperSizeUserHeight", -1), 150);
    }
    EXPECT_EQ(contents(), *ToCp932("[TovrenKW]\r\nPaperSizeName=ユーザー定義\r\nPaperSizeUserWidth=100\r\n"
                                   "PaperSizeUserHeight=150\r\nCgScale=1\r\nUndoMax=15\r\n"));
}

// A write that does not reach the disk whole leaves the old file as it was and nothing
// beside it: a disk that fills up midway (the process's file size limit), and where root
// may mount one, a small full tmpfs.
TEST_F(IniFileTest, AWriteOnAFullDiskLeavesTheOldFileWhole) {
    QByteArray old = "[TovrenKW]\r\n";
    for (int i = 0; i < 40; ++i)
        old += "MouseWheelZoom" + QByteArray::number(i) + "=5\r\n";
    put(old);
    IniFile ini(path());
    {
        const TFileSizeLimit limit(rlim_t(old.size() + 3));
        EXPECT_FALSE(ini.WriteString("TovrenKW", "LoadPaperPercent", "100"));
        IniFileBatch batch(path());
        ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 1));
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tovren.ini"});

    if (const auto fs = TFullTmpfs::Make()) {
        const QString onTmpfs = fs->FilePath("Tovren.ini");
        WriteFile(onTmpfs, old);
        fs->Fill();
        EXPECT_FALSE(IniFile(onTmpfs).WriteString("TovrenKW", "LoadPaperPercent", "100"));
        EXPECT_EQ(ReadFile(onTmpfs), old);
        EXPECT_EQ(QDir(QFileInfo(onTmpfs).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"Tovren.ini", "filler"}));
    }
    // With room again, the write goes through.
    EXPECT_TRUE(ini.WriteString("TovrenKW", "LoadPaperPercent", "100"));
    EXPECT_EQ(contents(), old + "LoadPaperPercent=100\r\n");
}

// A pipe, a device and a file far larger than any profile file are never read (a pipe
// would block, the others never end): they read as empty, and the first write moves the
// entry aside to .bak and starts a new file.
TEST_F(IniFileTest, AProfileThatIsNoFileOrTooLargeIsSetAside) {
    const auto pipe = [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); };
    const auto device = [this] { ASSERT_TRUE(QFile::link("/dev/zero", path())); };
    const auto huge = [this] {
        put("[TovrenKW]\r\nCgScale=1\r\n");
        QFile f(path());
        ASSERT_TRUE(f.resize(MaxProfileFileBytes + 1));
    };
    const std::tuple<const char*, std::function<void()>, TProfileFileState> cases[] = {
        {"pipe", pipe, TProfileFileState::NotRegular},
        {"link to /dev/zero", device, TProfileFileState::NotRegular},
        {"1 MiB + 1", huge, TProfileFileState::TooLarge},
    };
    for (const auto& [name, make, state] : cases) {
        QFile::remove(path());
        QFile::remove(path() + ".bak");
        make();
        IniFile ini(path());
        EXPECT_EQ(ProfileFileState(path()), state) << name;
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "CgScale", 7), 7) << name;
        {
            IniFileBatch batch(path());
            EXPECT_EQ(ini.ReadInteger("TovrenKW", "CgScale", 7), 7) << name;
            ASSERT_TRUE(ini.WriteInteger("TovrenKW", "KwNo", 5)) << name;
        }
        EXPECT_EQ(contents(), "[TovrenKW]\r\nKwNo=5\r\n") << name;
        EXPECT_EQ(ProfileFileState(path() + ".bak"), state) << name << ": the entry itself is kept aside";
    }
    // Only a refused file is set aside.
    EXPECT_FALSE(SetRefusedProfileFileAside(path()));
    EXPECT_EQ(ProfileFileState(path()), TProfileFileState::Readable);
}

// A profile that is a link to the user's own file is written where the link points.
TEST_F(IniFileTest, AProfileThatIsALinkStaysALink) {
    QDir(dir.path()).mkdir("dotfiles");
    const QString real = dir.filePath("dotfiles/Tovren.ini");
    WriteFile(real, "[TovrenKW]\r\nCgScale=1\r\n");
    ASSERT_TRUE(QFile::link("dotfiles/Tovren.ini", path()));
    ASSERT_TRUE(IniFile(path()).WriteInteger("TovrenKW", "UndoMax", 5));
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(ReadFile(real), "[TovrenKW]\r\nCgScale=1\r\nUndoMax=5\r\n");
}

// A settings file its user made read-only (by its mode, even for root, whom the system
// lets write anything), or a link to one, is read and never written: the write and the
// batch say they failed and the file stays as it was.
TEST_F(IniFileTest, AReadOnlyProfileIsReadAndKept) {
    const QByteArray old = "[TovrenKW]\r\nCgScale=1\r\n";
    QDir(dir.path()).mkdir("dotfiles");
    const QString real = dir.filePath("dotfiles/Tovren.ini");
    WriteFile(real, old);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link("dotfiles/Tovren.ini", path()));
    for (const QString& name : {real, path()}) {
        IniFile ini(name);
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "CgScale", 7), 1);
        EXPECT_FALSE(ini.WriteInteger("TovrenKW", "UndoMax", 5));
        IniFileBatch batch(name);
        EXPECT_TRUE(ini.WriteInteger("TovrenKW", "UndoMax", 5));
        EXPECT_FALSE(batch.Commit());
        EXPECT_EQ(ReadFile(real), old);
    }
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(QDir(dir.path() + "/dotfiles").entryList(QDir::Files | QDir::Hidden), QStringList{"Tovren.ini"});
}
