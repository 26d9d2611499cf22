/*
 * Tests how paper entries are parsed, how the user-defined size is read from the settings, how a
 * stored paper list is loaded, how old paper codes map to built-in entries, the printable frame in
 * pixels, and which sizes are usable. PaperTest cases write through the fixture's ini, which
 * ParsePaperEntry and ReadStoredPaperList then read.
 */
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "printing/paper.h"
#include "settings/settingsfile_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class PaperTest : public SettingsFileTest {};
} // namespace

TEST_F(PaperTest, EntriesParseFromTheirEnd) {
    // The size is taken as the text after the last blank, in the form WxHmm, so a name may hold
    // blanks and x's. A failed parse leaves the name and code empty and the width -1, but a height
    // may still be read: "Nameless210x297mm" gives height 297. Only known sizes get a code, so
    // Letter gets none.
    struct Case { const char* entry; const char* name; const char* code; int width, height; };
    const Case cases[] = {
        {"A5横 210x148mm", "A5横", "DMPAPER_A5_ROTATED", 210, 148},
        {"A4 210x297mm", "A4", "DMPAPER_A4", 210, 297},
        {"はがき横 148x100mm", "はがき横", "DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED", 148, 100},
        {"my box x 10x20mm", "my box x", "", 10, 20},       // a name with blanks and an x
        {"Letter 216x279mm", "Letter", "", 216, 279},
        {"no size here", "", "", -1, -1},                   // no x before the last two characters
        {"Empty 210xmm", "", "", -1, -1},                   // nothing after the last x
        {"Nameless210x297mm", "", "", -1, 297},             // no blank before the size
        {"A4 abcx297mm", "", "", -1, 297},
        {"mm", "", "", -1, -1},
        {"", "", "", -1, -1},
    };
    for (const Case& c : cases) {
        const TPaper p = ParsePaperEntry(QString::fromUtf8(c.entry));
        EXPECT_EQ(p.Name, QString::fromUtf8(c.name)) << c.entry;
        EXPECT_EQ(p.PaperCode, QString::fromUtf8(c.code)) << c.entry;
        EXPECT_EQ(p.Width, c.width) << c.entry;
        EXPECT_EQ(p.Height, c.height) << c.entry;
    }
}

// Until the settings hold a size, the user entry has width 0. Each parse reads the settings again,
// so the written 216x279 shows up, and the entry itself is the name.
TEST_F(PaperTest, TheUserSizeComesFromTheSettingsEachTime) {
    TPaper p = ParsePaperEntry(UserPaperEntry);
    EXPECT_EQ(p.PaperCode, "DMPAPER_USER");
    EXPECT_EQ(p.Width, 0);
    ini.WriteInteger(SettingsSection, "PaperSizeUserWidth", 216);
    ini.WriteInteger(SettingsSection, "PaperSizeUserHeight", 279);
    p = ParsePaperEntry(UserPaperEntry);
    EXPECT_EQ(p.Name, UserPaperEntry);
    EXPECT_EQ(p.Width, 216);
    EXPECT_EQ(p.Height, 279);
}

TEST_F(PaperTest, AStoredListIsTakenWholeOrNotAtAll) {
    EXPECT_FALSE(ReadStoredPaperList(ini).has_value());
    // Nothing is cleared between calls: entries written earlier stay under their keys, and only
    // the count and the indices written here change.
    auto store = [&](const QStringList& entries, int count) {
        for (int i = 0; i < entries.size(); ++i)
            ini.WriteString(SettingsSection, QStringLiteral("PaperDefine%1").arg(i), entries[i]);
        ini.WriteInteger(SettingsSection, "PaperDefineCount", count);
    };
    // The count covers the entries before the user entry at index count, so a count of 2 returns
    // all three.
    store({"A4 210x297mm", "Letter 216x279mm", "ユーザー定義"}, 2);
    EXPECT_EQ(ReadStoredPaperList(ini), (QStringList{"A4 210x297mm", "Letter 216x279mm", "ユーザー定義"}));
    // A count of 3 points at PaperDefine3, which was never written, and -5 and 300 fall outside
    // the range; each is refused as a whole.
    for (int bad : {-5, 300, 3}) {
        store({"A4 210x297mm", "Letter 216x279mm", "ユーザー定義"}, bad);
        EXPECT_FALSE(ReadStoredPaperList(ini)) << bad;
    }
    // PaperDefine2 still holds the user entry, but a count of 1 makes index 1, Letter, the one
    // that must be the user entry.
    store({"A4 210x297mm", "Letter 216x279mm"}, 1); // the last is not the user size
    EXPECT_FALSE(ReadStoredPaperList(ini));
    store({"A4 210x297mm", "broken", "ユーザー定義"}, 2);
    EXPECT_FALSE(ReadStoredPaperList(ini));
}

TEST(Paper, OldPaperNumbersMapToTheBuiltInEntries) {
    EXPECT_EQ(BuiltInPaperList().size(), 7);
    EXPECT_EQ(BuiltInPaperList().back(), UserPaperEntry);
    EXPECT_EQ(PaperEntryForOldNumber("DMPAPER_B5"), "B5 182x257mm");
    EXPECT_EQ(PaperEntryForOldNumber("DMPAPER_USER"), UserPaperEntry);
    // An empty code maps to A4, while an unknown code maps to an empty entry.
    EXPECT_EQ(PaperEntryForOldNumber(""), A4PaperEntry);
    EXPECT_EQ(PaperEntryForOldNumber("DMPAPER_LETTER"), "");
}

TEST(Paper, PrintableFrame) {
    TPrintableInput a4;
    a4.PaperWidthMm = 210;
    a4.PaperHeightMm = 297;
    a4.NonPrintableW = 69;
    a4.NonPrintableH = 109;
    a4.TopMarginMm = 3.033888888888889L;
    a4.LeftMarginMm = 3.457222222222222L;
    EXPECT_EQ(PrintableFrame(a4), QRect(13, 11, 767, 1081));
    // At half scale each value comes out at or below half its full-scale value, for example 767 to
    // 383 and 13 to 6.
    a4.ViewScale = 0.5L;
    EXPECT_EQ(PrintableFrame(a4), QRect(6, 5, 383, 540));
    // Without the printer line the frame is the whole current page, starting at the origin.
    a4.ShowPrinterLine = false;
    a4.CurrentPagePixels = QSize(397, 561);
    EXPECT_EQ(PrintableFrame(a4), QRect(0, 0, 397, 561));
}

// 2000x2000 passes and 2001x2000 fails, which bounds the area. 1x2000000 has less area yet fails,
// so the length is bounded too. A side of zero or below is refused.
TEST(Paper, UsableSizes) {
    EXPECT_TRUE(IsUsablePaperSize(210, 297));
    EXPECT_TRUE(IsUsablePaperSize(1, 2000));
    EXPECT_TRUE(IsUsablePaperSize(2000, 2000));
    // A long banner is a page; its area, not its length, is what the page's pictures hold.
    EXPECT_TRUE(IsUsablePaperSize(2500, 300));
    EXPECT_TRUE(IsUsablePaperSize(300, 10000));
    EXPECT_FALSE(IsUsablePaperSize(2001, 2000));
    EXPECT_FALSE(IsUsablePaperSize(3000, 3000));
    EXPECT_FALSE(IsUsablePaperSize(1, 2000000)) << "beyond the farthest place of an element";
    EXPECT_FALSE(IsUsablePaperSize(0, 297));
    EXPECT_FALSE(IsUsablePaperSize(-3, -3));
}
