/*
 * Tests of DeleteAll, which empties a document and drives the window through the TDocumentUi
 * interface. RecordingUi logs each window call as a text line with its arguments, so a test can
 * compare the whole sequence. The fixture gives each test its own temporary application-data and
 * program folders, with the work folders set up and emptied. fill loads a document with a vertical
 * text as working element and layers in slots 3, 7 and 102. The tests then check which fields are
 * reset and which are kept, that the work and undo folders end up empty, and the order of the
 * window calls.
 */
#include "document/deleteall.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records every call the command makes on the window, with its arguments.
class RecordingUi : public TDocumentUi {
public:
    // Holds the document by reference, so RefillSizeCombo can read the working layer's kind at the
    // moment it is called rather than after DeleteAll returns.
    explicit RecordingUi(const TDocument& doc) : doc_(doc) {}
    QStringList calls;
    // Returned by StartupDone; a test sets it to false to act as if start-up has not finished.
    bool startupDone = true;
    // Stays lkImage unless RefillSizeCombo runs. In the ordering test it ends as lkText, which
    // shows the list was refilled before the working layer was turned into an image.
    TLayerKind kindWhileRefilling = lkImage;

    void MoveImage1(int left, int top) override { add(QStringLiteral("MoveImage1 %1 %2").arg(left).arg(top)); }
    void ResizeImage1(int width, int height) override { add(QStringLiteral("ResizeImage1 %1 %2").arg(width).arg(height)); }
    void SetImage1Visible(bool visible) override { add(QStringLiteral("SetImage1Visible %1").arg(visible)); }
    // The options are logged in decimal, so the 0x40 set in fill shows up as 64.
    void SetRichEditOptions(std::uint32_t options) override { add(QStringLiteral("SetRichEditOptions %1").arg(options)); }
    void ParkRichEdit() override { add(QStringLiteral("ParkRichEdit")); }
    void RefillSizeCombo(std::int32_t cgScale, const QString& defaultSize) override {
        kindWhileRefilling = doc_.Layers[0].LayerType;
        add(QStringLiteral("RefillSizeCombo %1 %2").arg(cgScale).arg(defaultSize));
    }
    void SelectSizeText(const QString& text) override { add(QStringLiteral("SelectSizeText ") + text); }
    void SelectFirstPosition() override { add(QStringLiteral("SelectFirstPosition")); }
    void RenderWorkingElement() override { add(QStringLiteral("RenderWorkingElement")); }
    void UpdateStatusBar() override { add(QStringLiteral("UpdateStatusBar")); }
    void ClearStatusPanels() override { add(QStringLiteral("ClearStatusPanels")); }
    void HideUndoMenuItems() override { add(QStringLiteral("HideUndoMenuItems")); }
    void SetEditModeMenus(int mode) override { add(QStringLiteral("SetEditModeMenus %1").arg(mode)); }
    // Names are joined with commas and no spaces, matching the expected string exactly.
    void DisableMenuItems(const QStringList& names) override { add(QStringLiteral("DisableMenuItems ") + names.join(',')); }
    void ShowLayerToolbar(bool show) override { add(QStringLiteral("ShowLayerToolbar %1").arg(show)); }
    void ShowProgramTitle() override { add(QStringLiteral("ShowProgramTitle")); }
    bool StartupDone() const override { return startupDone; }
    void RecomposePage() override { add(QStringLiteral("RecomposePage")); }
    void DrawPreviewWindow() override { add(QStringLiteral("DrawPreviewWindow")); }
    void FocusPage() override { add(QStringLiteral("FocusPage")); }

private:
    void add(const QString& call) { calls << call; }
    const TDocument& doc_;
};

class DeleteAllTest : public ::testing::Test {
protected:
    QTemporaryDir appdata, program;
    TAppFolders folders;
    TDocument doc;
    RecordingUi ui{doc};
    TDeleteAllSettings settings;

    void SetUp() override {
        // APPDATA points at the temporary folder only while the folders are set up, and is unset
        // again right after.
        qputenv("APPDATA", appdata.path().toUtf8());
        // An empty returned string counts as success.
        ASSERT_TRUE(SetUpAppFolders(folders, program.filePath("TovrenKW")).isEmpty());
        // Emptied first so that each test starts with no files in the work folders.
        ClearWorkFolders(folders);
        qunsetenv("APPDATA");
        // settings keeps a pointer to folders, a fixture member, so the pointer stays valid for
        // the whole test.
        settings.Folders = &folders;
    }

    // A document with a vertical text working element and three layers of every kind.
    void fill() {
        // Slot 0 is the working element. It is made a vertical text, so DeleteAll has to bring it
        // back to horizontal options and to an image layer.
        TLayer& working = doc.Layers[0];
        working.LayerType = lkText;
        working.Text.Vertical = 1;
        working.CgType = fkJpeg;
        doc.ElementCaption = QStringLiteral("文字レイヤー");
        doc.HorizontalEditOptions = 0x40;
        doc.DocumentLoaded = 1;
        doc.WzOkOne = 1;
        doc.NextUndoNumber = 9;
        doc.EditDataFileName = QStringLiteral("/tmp/page.kwd");
        doc.WorkBitmap = WhiteBitmap(300, 200);
        // A 500 x 400 picture with a painted square, so the later check of a 40 x 40 size and its
        // first scanline byte shows it was replaced.
        doc.WorkingImage.Bmp.SetSize(500, 400);
        doc.WorkingImage.Bmp.Canvas().Brush.Color = 0;
        doc.WorkingImage.Bmp.Canvas().Rectangle(0, 0, 40, 40);
        // Slot 0 gets only the fields shared by all slots. Slots 3, 7 and 102 are also marked
        // existing: slot 3 is a figure, the others are images, and ImgX is ten times the slot
        // number, so slot 102 gets 1020, which is checked later.
        for (int n : {0, 3, 7, 102}) {
            TLayer& layer = doc.Layers[n];
            if (n > 0) {
                layer.Existence = 1;
                layer.ImgPosition = n;
                layer.LayerType = n == 3 ? lkFigure : lkImage;
                layer.PreviewValid = 1;
                layer.ImgX = n * 10;
            }
            layer.WzPrint = n;
            layer.MetaData = layer.HsPng = layer.HsGif = 1;
            layer.CgType = fkJpegChangedSaved;
            layer.Corners = TCornerMap{3, 2, 1, 0};
            layer.Figure.BoxType = 2;
            layer.Text.Font = TFontAttrs{QStringLiteral("IPAMincho"), fsBold, -20, 0xFF};
            // The undo entry has file number 5, matching the Undo/5.bmp written in the first test.
            layer.Undo.Entries[2] = TUndoEntry{5, QStringLiteral("ガンマ補正"), TCornerMap{1, 0, 3, 2}};
            layer.Undo.Position = 2;
        }
    }
};

} // namespace

TEST_F(DeleteAllTest, ClearsTheDocumentAndKeepsWhatTheFreeSlotsNeverShow) {
    fill();
    // WorkFolder is joined to the names with no separator, so the "Undo/5.bmp" file lands in its
    // Undo subfolder.
    for (const char* name : {"Img0.bmp", "Hs3.bmp", "Undo/5.bmp"})
        ASSERT_NO_FATAL_FAILURE(WriteFile(folders.WorkFolder + name, {}));

    DeleteAll(doc, ui, settings);

    EXPECT_EQ(GetLayerCount(doc), 0);
    EXPECT_TRUE(doc.ElementCaption.isEmpty());
    EXPECT_EQ(doc.DocumentLoaded, 0);
    EXPECT_EQ(doc.WzOkOne, 0);
    EXPECT_EQ(doc.NextUndoNumber, 1);
    EXPECT_TRUE(doc.EditDataFileName.isEmpty());
    EXPECT_EQ(doc.WorkBitmap.size(), QSize(40, 40));
    EXPECT_EQ(doc.WorkBitmap.pixel(39, 39), qRgb(255, 255, 255));
    const TBigBitmap& bmp = doc.WorkingImage.Bmp;
    EXPECT_EQ(bmp.Width(), 40);
    EXPECT_EQ(bmp.Height(), 40);
    EXPECT_EQ(bmp.GetScanline(0)[0], 0xFF);
    EXPECT_EQ(doc.Layers[0].LayerType, lkImage);
    EXPECT_EQ(doc.Layers[0].ImgSize, QStringLiteral("100%"));

    // Every slot up to LastLayer is checked, not just the filled ones. Slot 0 is left out of the
    // Existence and PreviewValid checks.
    for (int n = 0; n <= LastLayer; ++n) {
        const TLayer& layer = doc.Layers[n];
        SCOPED_TRACE(n);
        if (n > 0) {
            EXPECT_EQ(layer.Existence, 0);
            EXPECT_EQ(layer.PreviewValid, 0);
        }
        EXPECT_EQ(layer.WzPrint, -1);
        EXPECT_EQ(layer.Corners, TCornerMap{});
        EXPECT_EQ(layer.CgType, fkBitmap);
        EXPECT_EQ(layer.MetaData + layer.HsPng + layer.HsGif, 0);
        EXPECT_EQ(layer.Figure, TFigureAttrs{});
        EXPECT_EQ(layer.Text.Font.Name, DefaultFigureFontName);
        EXPECT_EQ(layer.Text.Font.Style, 0);
        for (const TUndoEntry& entry : layer.Undo.Entries) {
            EXPECT_EQ(entry.FileNo, 0);
            EXPECT_EQ(entry.Corners, TCornerMap{});
        }
    }
    // Left as they were: positions, kinds and geometry of the slots, the font height,
    // undo captions and positions.
    EXPECT_EQ(doc.Layers[7].ImgPosition, 7);
    EXPECT_EQ(doc.Layers[3].LayerType, lkFigure);
    EXPECT_EQ(doc.Layers[102].ImgX, 1020);
    EXPECT_EQ(doc.Layers[3].Text.Font.Height, -20);
    EXPECT_EQ(doc.Layers[3].Undo.Entries[2].Caption, QStringLiteral("ガンマ補正"));
    EXPECT_EQ(doc.Layers[3].Undo.Position, 2);

    // Both folders must have no files left, including the three written before the call.
    EXPECT_TRUE(QDir(folders.WorkFolder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(folders.UndoFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(DeleteAllTest, AsksTheWindowForItsStepsInOrder) {
    fill();
    // These two values must appear unchanged in the RefillSizeCombo and SelectSizeText lines.
    settings.CgScale = 1;
    settings.CgDefaultSize = QStringLiteral("96dpi");
    DeleteAll(doc, ui, settings);

    // The size list is refilled as for a text, in the unit in force, with the default.
    EXPECT_EQ(ui.kindWhileRefilling, lkText);
    const QStringList expected = {
        "MoveImage1 -100 -100",
        "SetRichEditOptions 64", // the vertical text goes back to horizontal
        "RefillSizeCombo 1 96dpi",
        "SelectSizeText 96dpi",
        "SelectFirstPosition",
        "ResizeImage1 40 40",
        "RenderWorkingElement",
        "SetImage1Visible 0",
        "UpdateStatusBar",
        "ParkRichEdit",
        "HideUndoMenuItems",
        "SetEditModeMenus 1",
        "DisableMenuItems R5,ReLoad1,Copy1,I2,Save1,Save2,S3,V3,V4,N40,N41,D3,R8,Z1,R1,C2,B1,N6,M1,O2,G1,N5,U1,U2",
        "ShowLayerToolbar 0",
        "ShowProgramTitle",
        "ClearStatusPanels",
        "RecomposePage",
        "DrawPreviewWindow",
        "FocusPage",
    };
    EXPECT_EQ(ui.calls, expected);
}

TEST_F(DeleteAllTest, BeforeStartUpIsDoneNothingIsPaintedAndAHorizontalTextKeepsItsOptions) {
    ui.startupDone = false;
    doc.Layers[0].LayerType = lkText; // horizontal
    DeleteAll(doc, ui, settings);
    // With a horizontal text no options call with 0 is logged. ClearStatusPanels is the last call,
    // so RecomposePage, DrawPreviewWindow and FocusPage are not made before start-up.
    EXPECT_FALSE(ui.calls.contains(QStringLiteral("SetRichEditOptions 0")));
    EXPECT_EQ(ui.calls.last(), QStringLiteral("ClearStatusPanels"));

    // Run twice (start-up, then the menu command): the same clean state.
    ui.calls.clear();
    ui.startupDone = true;
    DeleteAll(doc, ui, settings);
    // 18 calls, one fewer than the 19 of the vertical-text run. The second run starts from the
    // state the first run left, and the layer count is still zero.
    EXPECT_EQ(ui.calls.size(), 18);
    EXPECT_EQ(GetLayerCount(doc), 0);
}
