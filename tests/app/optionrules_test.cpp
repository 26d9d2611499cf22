/*
 * Tests the rules behind the options dialog, none of which need a window. A paper entry is built
 * from name, width and height fields, or split back into them. The paper list editor tracks one
 * selection, and its buttons, moves, adds, changes and deletes all act on that index. Number
 * fields cover wheel steps and the save-zoom slider, and the default font caption turns a pixel
 * height into points. The last tests read and write option values through an ini file in a fresh
 * temporary folder, and check which values take effect at once and which are only stored.
 */
#include "app/optionrules.h"
#include "printing/paper.h"
#include "settings/appsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ini section that the option keys are written to and read from in these tests.
const QString kSection = QStringLiteral("TovrenKW");

// Built-in list with the given papers placed before its last entry, which stays last. With the
// seven built-ins and two papers this gives nine entries, the papers at 6 and 7.
QStringList withUserPaper(const QStringList& papers) {
    QStringList list = BuiltInPaperList();
    // The insert point moves one further each time, since the list grows, so the papers keep their
    // given order.
    for (qsizetype i = 0; i < papers.size(); ++i)
        list.insert(list.size() - 1, papers[i]);
    return list;
}

} // namespace

// Checks run in a fixed order: name, then a missing or non-numeric size, then zero, then too
// large. That order is why an empty name with empty sizes reports the name. Widths of 2000 pass
// and 2001 fails. "99999999999" is reported as too large, not as missing.
TEST(PaperFields, CheckedInOrderAndWhole) {
    struct Case {
        QString name, width, height, entry, message;
    };
    const Case cases[] = {
        {"ハガキ大", "100", "200", "ハガキ大 100x200mm", ""},
        // The name keeps inner blanks and letters x; outer blanks and leading zeros go.
        {" Big x sheet ", "0100", "20", "Big x sheet 100x20mm", ""},
        {"Max", "2000", "1", "Max 2000x1mm", ""},
        {"", "1", "1", "", NoPaperNameMessage},
        {"  ", "1", "1", "", NoPaperNameMessage},
        {"", "", "", "", NoPaperNameMessage},
        {"A", "", "5", "", NoPaperSizeMessage},
        {"A", "5", "", "", NoPaperSizeMessage},
        {"A", "0", "5", "", ZeroPaperSizeMessage},
        {"A", "5", "000", "", ZeroPaperSizeMessage},
        // Pasted text that is no whole number of millimetres.
        {"A", "12a", "3", "", NoPaperSizeMessage},
        {"A", "-3", "3", "", NoPaperSizeMessage},
        {"A", "1.5", "3", "", NoPaperSizeMessage},
        {"A", "5", "2001", "", PaperTooLargeMessage},
        {"A", "99999999999", "5", "", PaperTooLargeMessage},
    };
    // A failing case prints its name and width so the row can be found in the table.
    for (const Case& c : cases) {
        const TPaperInput input = PaperEntryFromFields(c.name, c.width, c.height);
        EXPECT_EQ(input.Entry, c.entry) << c.name.toStdString() << " " << c.width.toStdString();
        EXPECT_EQ(input.Message, c.message) << c.name.toStdString() << " " << c.width.toStdString();
    }
}

// The inner "x" of the name is not taken for the size separator. Feeding the fields back yields
// the same entry text.
TEST(PaperFields, AnEntryComesBackAsItsFields) {
    const TPaperFields fields = PaperFieldsOf(QStringLiteral("Big x sheet 100x20mm"));
    EXPECT_EQ(fields.Name, QStringLiteral("Big x sheet"));
    EXPECT_EQ(fields.Width, QStringLiteral("100"));
    EXPECT_EQ(fields.Height, QStringLiteral("20"));
    const TPaperInput again = PaperEntryFromFields(fields.Name, fields.Width, fields.Height);
    EXPECT_EQ(again.Entry, QStringLiteral("Big x sheet 100x20mm"));
}

// Rows -1 (nothing selected) and 7 (one past the seven entries) turn every button off. Row 0 loses
// the second flag, row 5 the third, and row 6 both middle flags. This matches the moves refused at
// the list's ends in UserDefinedStaysLast.
TEST(PaperListEdit, ButtonsFollowTheSelection) {
    using B = TPaperListEdit::TButtons;
    TPaperListEdit edit(BuiltInPaperList(), A4PaperEntry);
    const std::pair<int, B> cases[] = {
        {-1, B{false, false, false, false}}, {0, B{true, false, true, true}},
        {3, B{true, true, true, true}},      {5, B{true, true, false, true}},
        {6, B{true, false, false, true}},    {7, B{false, false, false, false}},
    };
    for (const auto& [index, buttons] : cases) {
        edit.Select(index);
        EXPECT_EQ(edit.Buttons(), buttons) << index;
    }
}

// With no selection, moves return false, checks are refused with an empty message so no box is
// shown, and replace and delete leave the entries unchanged.
TEST(PaperListEdit, AfterResetNothingIsSelectedAndNothingActs) {
    TPaperListEdit edit(withUserPaper({"Mine 10x20mm", "Other 30x40mm"}), A4PaperEntry);
    edit.Select(6);
    edit.Reset();
    EXPECT_EQ(edit.Entries(), BuiltInPaperList());
    EXPECT_EQ(edit.Selected(), -1);
    EXPECT_EQ(edit.Buttons(), TPaperListEdit::TButtons{});
    EXPECT_FALSE(edit.MoveUp());
    EXPECT_FALSE(edit.MoveDown());
    const TPaperListEdit::TCheck change = edit.CheckChange();
    EXPECT_FALSE(change.Allowed);
    EXPECT_TRUE(change.Message.isEmpty());
    edit.ReplaceSelected(QStringLiteral("X 1x1mm"));
    const TPaperListEdit::TCheck deleted = edit.DeleteSelected();
    EXPECT_FALSE(deleted.Allowed);
    EXPECT_TRUE(deleted.Message.isEmpty());
    EXPECT_EQ(edit.Entries(), BuiltInPaperList());
}

// The last, user-defined entry (index 6) can neither move nor be deleted. Entry 5 cannot move down
// past it but can move up, and the selection follows the entry to index 4.
TEST(PaperListEdit, UserDefinedStaysLast) {
    TPaperListEdit edit(BuiltInPaperList(), A4PaperEntry);
    edit.Select(6);
    EXPECT_FALSE(edit.MoveUp());
    EXPECT_FALSE(edit.MoveDown());
    EXPECT_EQ(edit.DeleteSelected().Message, BuiltInPaperDeleteMessage);
    edit.Select(5);
    EXPECT_FALSE(edit.MoveDown());
    EXPECT_TRUE(edit.MoveUp());
    EXPECT_EQ(edit.Selected(), 4);
    EXPECT_EQ(edit.Entries()[4], QStringLiteral("はがき横 148x100mm"));
    EXPECT_EQ(edit.Entries().last(), UserPaperEntry);
}

// Without a selection, or with the user-defined entry selected, the new paper goes in at 6, just
// before that entry. Otherwise it goes right after the selection: 0 gives 1 and 5 gives 6. The
// added paper becomes the selection.
TEST(PaperListEdit, AddsBeforeUserDefinedOrAfterTheSelection) {
    struct Case {
        int selected, at;
    };
    for (const Case c : {Case{-1, 6}, Case{6, 6}, Case{0, 1}, Case{5, 6}}) {
        TPaperListEdit edit(BuiltInPaperList(), A4PaperEntry);
        edit.Select(c.selected);
        ASSERT_TRUE(edit.CheckAdd().Allowed);
        edit.Add(QStringLiteral("New 1x2mm"));
        EXPECT_EQ(edit.Entries().indexOf(QStringLiteral("New 1x2mm")), c.at) << c.selected;
        EXPECT_EQ(edit.Selected(), c.at);
        EXPECT_EQ(edit.Entries().last(), UserPaperEntry);
    }
}

// Papers are added until built-ins plus papers reach MaxPaperEntries. CheckAdd then refuses with a
// message, and Add leaves the size as it is.
TEST(PaperListEdit, NeverGrowsPast256) {
    QStringList papers;
    for (int i = 0; papers.size() + BuiltInPaperList().size() < MaxPaperEntries; ++i)
        papers << QStringLiteral("P%1 10x10mm").arg(i);
    TPaperListEdit edit(withUserPaper(papers), A4PaperEntry);
    ASSERT_EQ(edit.Entries().size(), MaxPaperEntries);
    EXPECT_EQ(edit.CheckAdd().Message, TooManyPapersMessage);
    edit.Add(QStringLiteral("One more 1x1mm"));
    EXPECT_EQ(edit.Entries().size(), MaxPaperEntries);
}

// The entry passed as shown is refused with its own messages. Built-ins and the user-defined entry
// share the built-in messages. None of the refused deletes removes anything, so the list stays at
// nine.
TEST(PaperListEdit, ProtectsTheShownAndBuiltInPapers) {
    const QString shown = QStringLiteral("Shown 50x50mm"), free = QStringLiteral("Free 60x60mm");
    TPaperListEdit edit(withUserPaper({shown, free}), shown);
    struct Case {
        QString entry, changeMessage, deleteMessage;
    };
    const Case cases[] = {
        {shown, ShownPaperChangeMessage, ShownPaperDeleteMessage},
        {QStringLiteral("B5 182x257mm"), BuiltInPaperChangeMessage, BuiltInPaperDeleteMessage},
        {UserPaperEntry, BuiltInPaperChangeMessage, BuiltInPaperDeleteMessage},
    };
    for (const Case& c : cases) {
        edit.Select(int(edit.Entries().indexOf(c.entry)));
        EXPECT_EQ(edit.CheckChange().Message, c.changeMessage) << c.entry.toStdString();
        EXPECT_EQ(edit.DeleteSelected().Message, c.deleteMessage) << c.entry.toStdString();
    }
    EXPECT_EQ(edit.Entries().size(), 9);

    // A user's paper may be changed in place and deleted; the one before it is selected.
    const int at = int(edit.Entries().indexOf(free));
    // Deleting a user's paper moves the selection to the entry before it, at - 1.
    edit.Select(at);
    ASSERT_TRUE(edit.CheckChange().Allowed);
    edit.ReplaceSelected(QStringLiteral("Freer 61x61mm"));
    EXPECT_EQ(edit.Entries()[at], QStringLiteral("Freer 61x61mm"));
    EXPECT_TRUE(edit.DeleteSelected().Allowed);
    EXPECT_EQ(edit.Selected(), at - 1);
    EXPECT_FALSE(edit.Entries().contains(QStringLiteral("Freer 61x61mm")));
}

// Text that is not all ASCII digits, or is empty, falls back to the value passed in (7). Leading
// zeros are dropped, so "007" gives 7.
TEST(NumberFields, WheelStepsAndSampleSize) {
    struct Case {
        QString text;
        std::int32_t value;
    };
    // An empty field keeps what it opened with (7 here).
    for (const Case& c :
         {Case{"", 7}, Case{"0", 0}, Case{"007", 7}, Case{"999", 999}, Case{"12a", 7}})
        EXPECT_EQ(WheelStepValue(c.text, 7), c.value) << c.text.toStdString();
    // Only ASCII digits and backspace (0x08) are accepted as keys; a minus sign and full-width
    // digits are not.
    EXPECT_TRUE(IsWheelStepKey(QLatin1Char('0')));
    EXPECT_TRUE(IsWheelStepKey(QChar(0x08)));
    EXPECT_FALSE(IsWheelStepKey(QLatin1Char('-')));
    EXPECT_FALSE(IsWheelStepKey(QChar(0xFF11))); // a full-width digit

    // The slider at 0 shows and stores 1.
    EXPECT_EQ(SaveZoomMaximum(), 400);
    // The slider runs 0 to 400, but position 0 shows "1%" and reads back as 1, so the stored zoom
    // is never 0.
    EXPECT_EQ(SaveZoomLabel(0), QStringLiteral("1%"));
    EXPECT_EQ(SaveZoomFromLabel(SaveZoomLabel(0)), 1);
    EXPECT_EQ(SaveZoomFromLabel(SaveZoomLabel(400)), 400);
}

// A negative pixel height becomes points at the given dpi, as height × 72 / dpi, with fractions
// dropped. So -16 at 96 gives 12, -15 gives 11.25 and so 11, and -20 at 120 gives 12. The caption
// ends with a blank.
TEST(DefaultFont, CaptionInPoints) {
    const TFontAttrs font{QStringLiteral("IPAGothic"), 0, -16, 0};
    EXPECT_EQ(DefaultFontCaption(font, 96), QStringLiteral("IPAGothic：サイズ12 "));
    EXPECT_EQ(DefaultFontCaption({font.Name, 0, -15, 0}, 96),
              QStringLiteral("IPAGothic：サイズ11 "));
    EXPECT_EQ(DefaultFontCaption({font.Name, 0, -20, 0}, 120),
              QStringLiteral("IPAGothic：サイズ12 "));
}

// Each test gets a new empty folder, so keys written by one test never reach another.
class OptionValuesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tovren.ini")); }
};

// Stored values outside their ranges are clamped: -5 becomes 0, 5000 becomes 999, and a save zoom
// of 0 becomes 1. Keys that are absent get defaults. SmoothZoom and UndoMax come from the in-force
// options, not the ini.
TEST_F(OptionValuesTest, ReadsKeysReadAtUseWithinTheirRanges) {
    IniFile ini(path());
    ini.WriteInteger(kSection, QStringLiteral("MouseWheelZoom"), -5);
    ini.WriteInteger(kSection, QStringLiteral("MouseWheelZoomShift"), 5000);
    ini.WriteInteger(kSection, QStringLiteral("KwdSaveZoom"), 0);
    ini.WriteInteger(kSection, QStringLiteral("DefaultFontStyle"), 5);
    TAppOptions inForce;
    inForce.SmoothZoom = 0;
    inForce.UndoMax = 20;
    const TOptionValues v = ReadOptionValues(inForce, ini, BuiltInPaperList());
    EXPECT_EQ(v.MouseWheelZoom, 0);
    EXPECT_EQ(v.MouseWheelZoomShift, 999);
    EXPECT_EQ(v.MouseWheelZoomCtrl, 100);
    EXPECT_EQ(v.KwdSaveZoom, 1);
    EXPECT_EQ(v.DefaultFont, (TFontAttrs{QStringLiteral("ＭＳ Ｐゴシック"), 5, -16, 0}));
    EXPECT_EQ(v.SmoothZoom, 0);
    EXPECT_EQ(v.UndoMax, 20);
}

// Most values go into force at once. CgRecompress and UndoMax keep their in-force values (1 and
// 10) while the ini gets 0 and 20. The JpgRecompress key is removed, and the paper keys left over
// from the twelve stored before are deleted.
TEST_F(OptionValuesTest, OkWritesEverythingAndKeepsNextStartValuesOutOfForce) {
    IniFile ini(path());
    ini.WriteInteger(kSection, QStringLiteral("JpgRecompress"), 1);
    // A longer list stored before: its surplus entries go.
    for (int k = 0; k < 12; ++k)
        ini.WriteString(kSection, QStringLiteral("PaperDefine%1").arg(k),
                        QStringLiteral("Old%1 10x10mm").arg(k));
    TAppOptions inForce;
    TOptionValues v = ReadOptionValues(inForce, ini, withUserPaper({"Mine 120x80mm"}));
    v.UsesColorTL = 1;
    v.CgRecompress = 0;
    v.UndoMax = 20;
    v.WheelMode = 0;
    v.MouseWheelZoomCtrl = 250;
    v.KwdSaveZoom = 40;
    v.CgDefaultSize = QStringLiteral("72dpi");
    v.DefaultFont = {QStringLiteral("IPAMincho"), 3, -24, 0x0000FF};

    // The shown paper is still in the list and nothing that affects the background or smooth zoom
    // changed, so both flags stay false and the shown paper stays selected.
    const TOptionsApplied applied = WriteOptionValues(v, inForce, ini, A4PaperEntry);
    EXPECT_FALSE(applied.RebuildBackground);
    EXPECT_FALSE(applied.SmoothZoomChanged);
    EXPECT_EQ(applied.SelectPaper, A4PaperEntry);
    EXPECT_FALSE(applied.PaperReplaced);

    EXPECT_EQ(inForce.UsesColorTL, 1);
    EXPECT_EQ(inForce.WheelMode, 0);
    EXPECT_EQ(inForce.MouseWheelZoomCtrl, 250);
    EXPECT_EQ(inForce.KwdSaveZoom, 40);
    EXPECT_EQ(inForce.CgDefaultSize, QStringLiteral("72dpi"));
    EXPECT_EQ(inForce.CgRecompress, 1);
    EXPECT_EQ(inForce.UndoMax, 10);

    const auto integer = [&ini](const char* key) {
        return ini.ReadInteger(kSection, QLatin1String(key), -99);
    };
    EXPECT_EQ(integer("UsesColorTL"), 1);
    EXPECT_EQ(integer("CgRecompress"), 0);
    EXPECT_EQ(integer("UndoMax"), 20);
    EXPECT_EQ(integer("WheelMode"), 0);
    EXPECT_EQ(integer("MouseWheelZoom"), 5);
    EXPECT_EQ(integer("MouseWheelZoomCtrl"), 250);
    EXPECT_EQ(integer("KwdSaveZoom"), 40);
    EXPECT_EQ(integer("DefaultFontHeight"), -24);
    EXPECT_EQ(integer("DefaultFontStyle"), 3);
    EXPECT_EQ(integer("DefaultFontColor"), 0xFF);
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("DefaultFontName"), {}),
              QStringLiteral("IPAMincho"));
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("CgDefaultSize"), {}),
              QStringLiteral("72dpi"));
    EXPECT_FALSE(ini.ValueExists(kSection, QStringLiteral("JpgRecompress")));

    EXPECT_EQ(integer("PaperDefineCount"), 7);
    EXPECT_FALSE(ini.ValueExists(kSection, QStringLiteral("PaperDefine8")));
    EXPECT_FALSE(ini.ValueExists(kSection, QStringLiteral("PaperDefine11")));
    EXPECT_EQ(ReadStoredPaperList(ini), std::optional<QStringList>(v.Papers));
}

// Resetting to the built-ins drops the shown paper, so the user-defined entry is selected and
// takes its 120 × 80 mm size. Switching the printer line off calls for a background rebuild.
// SmoothZoom 0 differs from the in-force value, so it is flagged as changed.
TEST_F(OptionValuesTest, ResetListKeepsTheShownPapersSize) {
    IniFile ini(path());
    const QString shown = QStringLiteral("Mine 120x80mm");
    TAppOptions inForce;
    TOptionValues v = ReadOptionValues(inForce, ini, withUserPaper({shown}));
    v.Papers = BuiltInPaperList();
    v.ShowPrinterLine = 0;
    v.SmoothZoom = 0;
    const TOptionsApplied applied = WriteOptionValues(v, inForce, ini, shown);
    EXPECT_TRUE(applied.PaperReplaced);
    EXPECT_EQ(applied.SelectPaper, UserPaperEntry);
    EXPECT_EQ(ini.ReadInteger(kSection, QStringLiteral("PaperSizeUserWidth"), 0), 120);
    EXPECT_EQ(ini.ReadInteger(kSection, QStringLiteral("PaperSizeUserHeight"), 0), 80);
    EXPECT_TRUE(applied.RebuildBackground);
    EXPECT_TRUE(applied.SmoothZoomChanged);
    EXPECT_EQ(inForce.ShowPrinterLine, 0);
}
