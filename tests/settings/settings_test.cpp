/*
 * Tests how start-up settings come out of the settings file: each key's clamping or replacement
 * and what is written back, defaults of missing keys, the default size text, helpers that reread
 * the file, the key table lookup, and the default window size for a screen. The fixture points the
 * program's settings file at a temporary one for each test.
 */
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "settings/settingsfile_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public SettingsFileTest {};

} // namespace

// The start-up rules as the settings file sees them: what is stored, what the program
// then uses, and what stands in the file afterwards.
TEST_F(SettingsTest, StartupRulesClampAndWriteBack) {
    // Each case stores a raw text, then checks the value used and the text left in the file, which
    // shows whether a bad value was replaced in the file as well.
    struct Case { const char* key; const char* stored; std::int32_t used; const char* after; };
    // UndoMax below 10 rises to 10; LoadResizeSize outside 100 to 1500 falls back to 1024, not to
    // the nearer end, while KwdSaveZoom and MouseWheelZoom clamp to their ends; unreadable text
    // takes the default; PaperDefineCount is always used as -1 with the file untouched; "0x1" is
    // read as 1 and written back in decimal.
    const Case cases[] = {
        {"UndoMax", "7", 10, "10"},          {"UndoMax", "15", 15, "15"},
        {"CgScale", "2", 0, "0"},            {"SmoothZoom", "5", 0, "0"},
        {"PutTitleKwdName", "5", 1, "1"},    {"LoadResize", "5", 1, "1"},
        {"LoadResizeSize", "99", 1024, "1024"}, {"LoadResizeSize", "1501", 1024, "1024"},
        {"LoadResizeSize", "100", 100, "100"}, {"LoadResizeSize", "1500", 1500, "1500"},
        {"KwdSaveZoom", "0", 1, "1"},        {"KwdSaveZoom", "401", 400, "400"},
        {"MouseWheelZoom", "-3", 0, "0"},    {"MouseWheelZoom", "5000", 999, "999"},
        {"MouseWheelZoomCtrl", "abc", 100, "100"},
        {"LoadPaperPercent", "0", 100, "100"}, {"LoadPaperPercent", "101", 100, "100"},
        {"DebugPrinterAbort", "3", 0, "3"},  // used as 0, the file keeps 3
        {"PaperDefineCount", "300", -1, "300"}, {"PaperDefineCount", "-5", -1, "-5"},
        {"CgScale", "0x1", 1, "1"},
        {"SmallMode", "7", 7, "7"},
    };
    for (const Case& c : cases) {
        ini.WriteString(SettingsSection, c.key, c.stored);
        EXPECT_EQ(ReadStartupInteger(ini, c.key), c.used) << c.key << "=" << c.stored;
        EXPECT_EQ(ini.ReadString(SettingsSection, c.key, "gone"), c.after) << c.key << "=" << c.stored;
    }
}

// A missing key returns its default; UndoMax is then written into the file, while
// DebugPrinterAbort stays absent.
TEST_F(SettingsTest, MissingKeysTakeTheirDefaultsAndWrittenBackOnesAppear) {
    EXPECT_EQ(ReadStartupInteger(ini, "UndoMax"), 10);
    EXPECT_EQ(ini.ReadString(SettingsSection, "UndoMax", ""), "10");
    EXPECT_EQ(ReadStartupInteger(ini, "ShowPrinterLine"), 1);
    EXPECT_EQ(ReadStartupInteger(ini, "DebugPrinterAbort"), 0);
    EXPECT_FALSE(ini.ValueExists(SettingsSection, "DebugPrinterAbort"));
}

TEST_F(SettingsTest, PreviewPositionIsReplacedOnlyPastTheScreen) {
    // default from the window geometry; 5000 on a 1080-pixel screen becomes 10 and is written
    EXPECT_EQ(ReadStartupInteger(ini, "PreviewTop", 80, 1080), 80);
    EXPECT_FALSE(ini.ValueExists(SettingsSection, "PreviewTop"));
    ini.WriteInteger(SettingsSection, "PreviewTop", 5000);
    EXPECT_EQ(ReadStartupInteger(ini, "PreviewTop", 80, 1080), 10);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "PreviewTop", 0), 10);
}

TEST_F(SettingsTest, DefaultSizeTextMustNameAUnit) {
    struct Case { const char* stored; const char* used; };
    // Only a text ending in % or dpi is kept, and the number before the unit is not checked, so
    // "x%" passes; a bare number, empty text or a deleted key give 100%.
    for (const Case& c : {Case{"50%", "50%"}, Case{"300dpi", "300dpi"}, Case{"300", "100%"},
                          Case{"abc", "100%"}, Case{"", "100%"}, Case{"x%", "x%"}}) {
        ini.WriteString(SettingsSection, "CgDefaultSize", c.stored);
        EXPECT_EQ(ReadStartupSizeText(ini), c.used) << c.stored;
    }
    ini.DeleteKey(SettingsSection, "CgDefaultSize");
    EXPECT_EQ(ReadStartupSizeText(ini), "100%");
}

TEST_F(SettingsTest, TheHelpersReadTheFileAnewEachTime) {
    WriteIniInteger(SettingsSection, "PaperSizeUserWidth", 216);
    EXPECT_EQ(ReadIniInteger(SettingsSection, "PaperSizeUserWidth", 0), 216);
    ini.WriteString(SettingsSection, "PaperSizeUserWidth", "100"); // the support library writes
    EXPECT_EQ(ReadIniInteger(SettingsSection, "PaperSizeUserWidth", 0), 100);
    WriteIniString(SettingsSection, "DefaultFontName", "ＭＳ 明朝");
    EXPECT_EQ(ReadIniString(SettingsSection, "DefaultFontName", ""), "ＭＳ 明朝");
    EXPECT_EQ(ReadIniString(SettingsSection, "LastKwwizard", "<未指定>"), "<未指定>");
}

TEST(SettingsTable, EveryKeyIsFoundAndDefaultsAreThoseOfTheKeyTable) {
    struct Case { const char* key; std::int32_t def; };
    for (const Case& c : {Case{"CgScale", 0}, Case{"UndoMax", 10}, Case{"SmoothZoom", 1}, Case{"LoadResizeSize", 1024},
                          Case{"KwdSaveZoom", 100}, Case{"MouseWheelZoomShift", 1}, Case{"PreviewHeight", 137},
                          Case{"DefaultFontHeight", -16}, Case{"LayerPartitionLine", 800}, Case{"PaperDefineCount", -1}}) {
        const TAppSetting* s = FindAppSetting(c.key);
        ASSERT_NE(s, nullptr) << c.key;
        EXPECT_EQ(s->Default, c.def) << c.key;
    }
    // Lookup ignores case, and PaperDefine with a number up to 255 resolves to the single
    // PaperDefine entry; 256 finds nothing.
    EXPECT_EQ(FindAppSetting("cgscale"), FindAppSetting("CgScale"));
    EXPECT_EQ(FindAppSetting("PaperDefine255"), FindAppSetting("PaperDefine"));
    EXPECT_EQ(FindAppSetting("PaperDefine256"), nullptr);
    EXPECT_EQ(FindAppSetting("NoSuchKey"), nullptr);
    EXPECT_EQ(QString::fromStdU16String(std::u16string(FindAppSetting("DefaultFontName")->Text)), "ＭＳ Ｐゴシック");
    // Each entry must be found by its own key, so no two entries share a key, even ignoring case.
    for (const TAppSetting& s : TAppSettings())
        EXPECT_EQ(FindAppSetting(s.Key), &s) << s.Key;
}

TEST(DefaultWindowSize, FollowsTheScreenWidth) {
    struct Case { int w, h; QSize size; };
    // Screens up to 740 wide give 640x480 unless smaller, when the screen size is kept; 741x600
    // gives 641x500, a hundred less each way; widths 900 to 999 give 800x600 and 1000 or more give
    // 830x720.
    const Case cases[] = {
        {640, 480, {640, 480}}, {641, 480, {640, 480}}, {740, 560, {640, 480}}, {741, 600, {641, 500}},
        {900, 700, {800, 600}}, {901, 700, {800, 600}}, {999, 700, {800, 600}}, {1000, 700, {830, 720}},
        {1024, 768, {830, 720}}, {320, 200, {320, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultWindowSize(c.w, c.h), c.size) << c.w;
}
