#include "app/editmodemenus.h"
#include "app/mainstate.h"
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "settings/settingsfile_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(Caption, ShowsTheElementTheFileAndTheMode) {
    struct Case {
        QString name, editData;
        bool putTitle, bringingUp;
        QString suffix, expected;
    };
    const Case cases[] = {
        {"Sample.jpg", "", true, false, "", "Sample.jpg - Tovren Layzel"},
        {"文字レイヤー", "/d/Sample.kwd", true, false, "", "Sample [文字入力中] - Tovren Layzel"},
        {"文字入力中", "", true, false, "", "文字入力中 - Tovren Layzel"},
        {"クリップボード", "", true, false, " [縮小モード]", "クリップボード - Tovren Layzel [縮小モード]"},
        {"図形編集中", "/d/Sample.kwd", false, false, "", "図形編集中 - Tovren Layzel"},
        {"結合プレビュー", "", true, true, "", "レイヤー移動中･･ - Tovren Layzel"},
        // Only the last extension goes.
        {"x.png", "/d/my.page.kwd", true, false, "", "my.page [x.png] - Tovren Layzel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentCaptionText(c.name, c.editData, c.putTitle, c.bringingUp, c.suffix), c.expected)
            << c.name.toStdString();
}

TEST(LayerToolbar, StaysOnThePage) {
    const QSize a4(794, 1123), bar(203, 20);
    // A text at the right edge: the toolbar ends at the page's edge.
    EXPECT_EQ(LayerToolbarPosition(QRect(700, 100, 90, 40), bar, a4), QPoint(591, 140));
    // A figure at the foot of the page: above it.
    EXPECT_EQ(LayerToolbarPosition(QRect(10, 1090, 100, 30), bar, a4), QPoint(10, 1070));
    // A figure as high as the page: at the page's foot.
    EXPECT_EQ(LayerToolbarPosition(QRect(10, 5, 100, 1118), bar, a4), QPoint(10, 1103));
    // A page narrower than the toolbar: at 0.
    EXPECT_EQ(LayerToolbarPosition(QRect(50, 0, 10, 10), bar, QSize(150, 300)), QPoint(0, 10));
    // An element partly left of the page.
    EXPECT_EQ(LayerToolbarPosition(QRect(-30, 0, 100, 10), bar, a4), QPoint(0, 10));
}

namespace {

// The user-defined size is read through the program's settings file.
class StartupPaperTest : public SettingsFileTest {
protected:
    void set(const QString& key, const QString& value) { ini.WriteString(SettingsSection, key, value); }
    QString get(const QString& key) { return ini.ReadString(SettingsSection, key, "<none>"); }
};

} // namespace

TEST_F(StartupPaperTest, OlderPaperNumberIsMappedAndDeleted) {
    set("PaperSizeNumber", "DMPAPER_B5");
    const TStartupPaper paper = ReadStartupPaper(ini);
    EXPECT_EQ(paper.Selected, "B5 182x257mm");
    EXPECT_EQ(paper.Entries, BuiltInPaperList());
    EXPECT_EQ(get("PaperSizeNumber"), "<none>");
    EXPECT_EQ(get("PaperSizeName"), "<none>"); // applying the paper writes it, not reading
}

TEST_F(StartupPaperTest, UnknownOrBrokenNamesFallBackToA4) {
    for (const char* number : {"DMPAPER_LETTER", ""}) {
        ini.DeleteKey(SettingsSection, "PaperSizeName");
        set("PaperSizeNumber", number);
        EXPECT_EQ(ReadStartupPaper(ini).Selected, A4PaperEntry);
    }
    set("PaperSizeName", "nonsense");
    EXPECT_EQ(ReadStartupPaper(ini).Selected, A4PaperEntry);
    EXPECT_EQ(get("PaperSizeName"), A4PaperEntry);
}

TEST_F(StartupPaperTest, NameNotInTheListBecomesTheUserSize) {
    set("PaperSizeName", "Letter 216x279mm");
    EXPECT_EQ(ReadStartupPaper(ini).Selected, UserPaperEntry);
    EXPECT_EQ(get("PaperSizeUserWidth"), "216");
    EXPECT_EQ(get("PaperSizeUserHeight"), "279");
}

TEST_F(StartupPaperTest, StoredListIsUsedOnlyWhenWhole) {
    set("PaperSizeName", "Letter 216x279mm");
    set("PaperDefine0", "Letter 216x279mm");
    set("PaperDefine1", UserPaperEntry);
    set("PaperDefineCount", "1");
    TStartupPaper paper = ReadStartupPaper(ini);
    EXPECT_TRUE(paper.StoredList);
    EXPECT_EQ(paper.Entries, (QStringList{"Letter 216x279mm", UserPaperEntry}));
    EXPECT_EQ(paper.Selected, "Letter 216x279mm");

    // The stored list's own checks are the paper list's; one broken list shows the
    // fallback, the name then not in the list.
    struct Broken { const char* count; const char* entry1; };
    for (const Broken& b : {Broken{"300", "ユーザー定義"}, Broken{"1", "A4 210x297"}}) {
        set("PaperDefineCount", b.count);
        set("PaperDefine1", b.entry1);
        paper = ReadStartupPaper(ini);
        EXPECT_FALSE(paper.StoredList) << b.count << " " << b.entry1;
        EXPECT_EQ(paper.Entries, BuiltInPaperList());
    }
}

// A stored size no picture can take, in the stored units or in those in force, is
// refused for 100 %.
TEST(StartupSize, DefaultSizeFollowsThePrintUnits) {
    struct Case { const char* stored; int units; const char* expected; bool refused; };
    const Case cases[] = {
        {"100%", 1, "96dpi", false}, {"100%", 0, "100%", false}, {"96dpi", 0, "100%", false},
        {"300dpi", 1, "300dpi", false}, {"12.5%", 1, "96dpi", true}, {"0dpi", 0, "100%", true},
        {"abcdpi", 0, "100%", true},
        {"abcdpi", 1, "96dpi", true}, // unreadable even in the units in force
        {"2147483647%", 0, "100%", true}, {"419430399%", 0, "419430399%", false},
        {"419430400%", 0, "100%", true},
        {"19000%", 1, "1dpi", false}, {"19300%", 1, "96dpi", true}, // no dpi below one
        {"19200dpi", 0, "1%", false}, {"19201dpi", 0, "100%", true},
    };
    for (const Case& c : cases) {
        bool refused = !c.refused;
        EXPECT_EQ(StartupDefaultSizeText(c.stored, c.units, &refused), c.expected) << c.stored;
        EXPECT_EQ(refused, c.refused) << c.stored;
    }
}

// The per-mode table and the image mode's further steps.
TEST(EditModeMenus, ModesShowHideAndEnableTheirItems) {
    using P = TMenuProperty;
    TEditModeFacts none;
    TEditModeFacts imageLayers;
    imageLayers.ImageLayerExists = true;
    TEditModeFacts loaded;
    loaded.DocumentLoaded = true;
    loaded.FileName0 = "/p/a.jpg";
    loaded.FileName0Exists = true;
    TEditModeFacts pasted = loaded;
    pasted.FileName0 = QStringLiteral("クリップボード");
    TEditModeFacts transparent = loaded;
    transparent.TransparentSource = true;
    TEditModeFacts fromEditData;
    fromEditData.DocumentLoaded = true;
    fromEditData.EditDataFileName = "/p/s.kwd";
    fromEditData.EditDataReloadable = true;
    TEditModeFacts gone = loaded;
    gone.FileName0Exists = false;

    struct Case {
        int mode;
        const TEditModeFacts* facts;
        const char* item;
        P property;
        std::optional<bool> expected; // nullopt: left as it was
    };
    const Case cases[] = {
        {0, &none, "Z1", P::Visible, false},       {0, &none, "N11", P::Visible, true},
        {0, &none, "Cut2", P::Visible, true},      {0, &none, "Copy1", P::Visible, false},
        {0, &none, "ComboBox1", P::Enabled, false}, {0, &none, "S3", P::Enabled, true},
        {0, &none, "N40", P::Enabled, false},      {0, &imageLayers, "N40", P::Enabled, true},
        {0, &none, "W2", P::Visible, std::nullopt}, {0, &none, "N14", P::Visible, false},
        {1, &none, "ReLoad1", P::Enabled, false},  {1, &none, "R5", P::Enabled, std::nullopt},
        {1, &none, "S3", P::Enabled, std::nullopt}, {1, &none, "SpeedButton1", P::Enabled, true},
        {1, &loaded, "ReLoad1", P::Enabled, true}, {1, &loaded, "R7", P::Enabled, true},
        {1, &loaded, "C2", P::Enabled, true},      {1, &loaded, "R1", P::Visible, true},
        {1, &pasted, "ReLoad1", P::Enabled, false}, {1, &pasted, "R7", P::Enabled, false},
        {1, &gone, "ReLoad1", P::Enabled, false},
        {1, &transparent, "R1", P::Visible, false}, {1, &transparent, "N20", P::Visible, false},
        {1, &transparent, "SpeedButton2", P::Enabled, false}, {1, &transparent, "Copy1", P::Visible, true},
        {1, &fromEditData, "ReLoad1", P::Enabled, true}, {1, &fromEditData, "Save1", P::Enabled, true},
        {1, &loaded, "Save2", P::Enabled, false},
        {2, &none, "E3", P::Visible, true},        {2, &none, "R1", P::Visible, false},
        {2, &none, "Z1", P::Enabled, true},        {2, &none, "K2", P::Visible, true},
        {2, &none, "N26", P::Visible, true},       {2, &none, "U1", P::Enabled, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinalState(PlanEditModeMenus(c.mode, *c.facts), c.item, c.property), c.expected)
            << "mode " << c.mode << " " << c.item;

    EXPECT_EQ(PlanEditModeMenus(0, none).BackBtnGlyph, "TINCLCHANGE");
    EXPECT_EQ(PlanEditModeMenus(1, none).BackBtnGlyph, "");
    EXPECT_EQ(PlanEditModeMenus(2, none).BackBtnGlyph, "TINMOVEUP");
}

TEST(WindowPlacement, AWindowMostlyOffEveryScreenComesBackInsideTheNearestEdge) {
    const QRect left(0, 0, 1600, 1000), right(1600, 0, 1280, 1024);
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
    struct Case { TWindowPlace stored; QRect placed; };
    const Case cases[] = {
        {{100, 50, 800, 600}, QRect(100, 50, 800, 600)},
        // More than half on the second screen: stays, across the seam too.
        {{1400, 100, 800, 600}, QRect(1400, 100, 800, 600)},
        {{1900, 100, 800, 600}, QRect(1900, 100, 800, 600)},
        // Mostly below or left of every screen: up or right just far enough, the other
        // coordinate kept.
        {{100, 900, 800, 600}, QRect(100, 400, 800, 600)},
        {{-700, 100, 800, 600}, QRect(0, 100, 800, 600)},
        {{-700, -500, 800, 600}, QRect(0, 0, 800, 600)},
        // Off the far corner of the second screen: into that screen's corner.
        {{5000, 5000, 800, 600}, QRect(2080, 424, 800, 600)},
        // Mostly past the right edge of the second screen, title bar still on it.
        {{2800, 300, 162, 157}, QRect(2718, 300, 162, 157)},
        // Larger than the screen it comes back to: brought down to its size.
        {{-5000, 0, 3000, 2000}, QRect(0, 0, 1600, 1000)},
        // The ends of the 32-bit range, whose sums wrap in 32 bits: whole on the screen
        // nearest their middle, at most its size.
        {{low, low, high, high}, QRect(0, 0, 1600, 1000)},
        {{0, 0, high, high}, QRect(1600, 0, 1280, 1024)},
        {{100, 100, high, high}, QRect(1600, 0, 1280, 1024)},
        {{high, high, high, high}, QRect(1600, 0, 1280, 1024)},
        {{low, 100, 800, 600}, QRect(0, 100, 800, 600)},
        {{300, high, 800, 600}, QRect(1600, 424, 800, 600)},
        // No size: the least there is.
        {{100, 50, 0, low}, QRect(100, 50, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceWindowOnScreens(c.stored, {left, right}, left), c.placed)
            << c.stored.Left << "," << c.stored.Top << " " << c.stored.Width << "x" << c.stored.Height;
    // No screen listed: the primary's area.
    EXPECT_EQ(PlaceWindowOnScreens({-700, 100, 800, 600}, {}, left), QRect(0, 100, 800, 600));
    EXPECT_EQ(PlaceWindowOnScreens({low, low, high, high}, {}, left), QRect(0, 0, 1600, 1000));
}
