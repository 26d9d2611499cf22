#include "document/imageoperation.h"
#include "document/opening.h"
#include "document/putdown.h"
#include "document/undohistory.h"
#include "document/workfiles.h"
#include "fullfilesystem.h"
#include "workfolder_fixture.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// A working element opened from a real file, with its work folder and undo folder.
class ColourUndoTest : public WorkFolderTest {
protected:
    // 3 x 2 pixels, each its own colour, so that every turn shows.
    static QImage Picture() {
        QImage image(3, 2, QImage::Format_BGR888);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                image.setPixelColor(x, y, QColor(40 * (3 * y + x + 1), 200 - 30 * x, 60 + 90 * y));
        return image;
    }
    QString Bmp(const QString& name = "p.bmp") {
        const QString path = files.filePath(name);
        EXPECT_TRUE(WriteBmp24File(path, Picture()));
        return path;
    }
    void Open(const QString& path) { ASSERT_TRUE(OpenImageFile(doc, ui, path, path)); }
    QImage Pixels() const { return doc.WorkingImage.Bmp.ToImage(); }
    bool InWork(const QString& name) const { return QFile::exists(work.filePath(name)); }
    std::set<QString> UndoFiles() const {
        const QStringList names = QDir(work.path() + "/Undo").entryList(QDir::Files);
        return {names.begin(), names.end()};
    }
    // Correction i: red shifted by 20 i, recorded under kind i (captions differ).
    void Correct(int i) {
        TColourParams balance;
        balance.Level1 = 20 * i;
        ASSERT_TRUE(ApplyImageOperation(doc, ui, ioColourBalance, balance));
        ASSERT_TRUE(AddUndoStep(doc, ui, TUndoKind((i - 1) % 7 + 1)));
    }
    bool Reload() {
        doc.ElementCaption.clear();
        doc.Reloading = 1;
        const bool opened = OpenImageFile(doc, ui, doc.Layers[0].FileName);
        doc.Reloading = 0;
        return opened;
    }
    static QImage Turned(const QImage& image, int degrees) {
        TBigBitmap big;
        big.Assign(image);
        RotateWorkingImage(big, degrees);
        return big.ToImage();
    }
    const TUndoHistory& Row() const { return doc.Layers[0].Undo; }
};

// Both maps are reached from (0, 1, 2, 3) by turns; the commands of the table bring a
// picture from the one into the other, for every pair.
TEST(Orientation, CommandsTurnEveryRecordedOrientationIntoEveryCurrentOne) {
    std::vector<TCornerMap> all{TCornerMap{}};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (TImageOperation op : {ioMirror, ioFlip, ioRotate90, ioRotate270}) {
            const TCornerMap next = TurnedCorners(all[i], op);
            if (std::find(all.begin(), all.end(), next) == all.end())
                all.push_back(next);
        }
    ASSERT_EQ(all.size(), 8u);
    for (const TCornerMap& recorded : all)
        for (const TCornerMap& current : all) {
            TCornerMap turned = recorded;
            for (TImageOperation op : OrientationCommands(recorded, current))
                turned = TurnedCorners(turned, op);
            EXPECT_EQ(turned, current);
        }
    EXPECT_EQ(TurnedCorners(TurnedCorners(TCornerMap{}, ioRotate90), ioRotate270), TCornerMap{});
    EXPECT_EQ(TurnedCorners(TCornerMap{}, ioRotate90), (TCornerMap{2, 0, 3, 1}));
}

TEST_F(ColourUndoTest, TurnsChangePixelsPlacedSizeAndCornerMap) {
    Open(Bmp());
    const QImage start = Pixels();
    ui.image1.setSize(QSize(30, 20));
    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioRotate90));
    EXPECT_EQ(Pixels(), Turned(start, 90));
    EXPECT_EQ(ui.image1.size(), QSize(20, 30));
    EXPECT_EQ(doc.Layers[0].Corners, (TCornerMap{2, 0, 3, 1}));
    EXPECT_EQ(doc.ImageModified, 1);
    EXPECT_EQ(ui.captions.mid(ui.captions.size() - 2), (QStringList{"90度回転中・・", "Tovren Layzel"}));
    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioRotate270));
    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioMirror));
    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioMirror));
    EXPECT_EQ(Pixels(), start);
    EXPECT_EQ(doc.Layers[0].Corners, TCornerMap{});

    // While an undo step is restored the turn shows no caption of its own and leaves the
    // map, which already records the orientation wanted.
    ui.captions.clear();
    doc.UndoRestoring = 1;
    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioRotate90));
    doc.UndoRestoring = 0;
    EXPECT_EQ(Pixels(), Turned(start, 90));
    EXPECT_EQ(ui.image1.size(), QSize(20, 30));
    EXPECT_EQ(doc.Layers[0].Corners, TCornerMap{});
    EXPECT_EQ(ui.captions, QStringList{"Tovren Layzel"});
}

TEST_F(ColourUndoTest, OnlyPlainImagesChange) {
    Open(write("p.png", EncodePng(Picture())));
    const QImage start = Pixels();
    EXPECT_FALSE(ApplyImageOperation(doc, ui, ioGrayscale));
    EXPECT_FALSE(TurnWorkingImage(doc, ui, ioRotate90));
    doc.Layers[0].HsPng = 0;
    doc.Layers[0].LayerType = lkText;
    EXPECT_FALSE(ApplyImageOperation(doc, ui, ioInvert));
    EXPECT_EQ(Pixels(), start);
    EXPECT_EQ(doc.ImageModified, 0);
}

// The first change of an unchanged JPEG decodes it; the work file and the kind change
// with the pixels.
TEST_F(ColourUndoTest, AJpegIsDecodedAndItsKindChangesOnSuccess) {
    const QString path = write("p.jpg", EncodeJpeg(Picture().scaled(30, 20), 95));
    for (int recompress : {1, 0}) {
        Open(path);
        ASSERT_EQ(doc.Layers[0].CgType, fkJpeg);
        ui.settings.CgRecompress = recompress;
        ASSERT_TRUE(ApplyImageOperation(doc, ui, ioGrayscale));
        EXPECT_EQ(doc.Layers[0].CgType, recompress == 1 ? fkJpegChanged : fkBitmap);
        EXPECT_FALSE(InWork("Img0.jpg"));
        EXPECT_TRUE(doc.WorkingImage.Jpeg.Empty());
        const QImage grey = Pixels();
        ASSERT_EQ(grey.size(), QSize(30, 20));
        EXPECT_EQ(grey.pixelColor(5, 5).red(), grey.pixelColor(5, 5).blue());
    }
    // Re-encoded at the last save: the old bytes go, the kind becomes 2.
    doc.Layers[0].CgType = fkJpegChangedSaved;
    ASSERT_TRUE(WriteWorkFile(work.filePath("Img0.jpg"), "x"));
    ASSERT_TRUE(ApplyImageOperation(doc, ui, ioInvert));
    EXPECT_EQ(doc.Layers[0].CgType, fkJpegChanged);
    EXPECT_FALSE(InWork("Img0.jpg"));
}

// A JPEG whose data cannot be decoded: reported once, and the element keeps its source
// file, its kind and its unchanged state, so that putting it down finds its source.
TEST_F(ColourUndoTest, AJpegThatCannotBeDecodedLeavesTheElementAsItWas) {
    const QByteArray whole = EncodeJpeg(Picture().scaled(300, 200), 95);
    Open(write("whole.jpg", whole));
    ASSERT_EQ(doc.Layers[0].CgType, fkJpeg);
    // A damaged file is refused when it is opened; here the picture held stops
    // decoding afterwards.
    doc.WorkingImage.Jpeg.LoadFromStream(whole.left(whole.size() / 2));
    ui.captions.clear();
    EXPECT_FALSE(ApplyImageOperation(doc, ui, ioGrayscale));
    EXPECT_EQ(ui.errors, QStringList{QStringLiteral("whole.jpgは開けません。")});
    EXPECT_EQ(doc.Layers[0].CgType, fkJpeg);
    EXPECT_TRUE(InWork("Img0.jpg"));
    EXPECT_FALSE(doc.WorkingImage.Jpeg.Empty());
    EXPECT_EQ(doc.ImageModified, 0);
    EXPECT_EQ(ui.captions.back(), "Tovren Layzel");
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_FALSE(TurnWorkingImage(doc, ui, ioRotate90));
    EXPECT_EQ(doc.Layers[0].Corners, TCornerMap{});
}

TEST_F(ColourUndoTest, AFullHistoryForgetsItsOldestStep) {
    ui.settings.UndoMax = 5;
    Open(Bmp());
    std::vector<QImage> after(7);
    for (int i = 1; i <= 6; ++i) {
        Correct(i);
        after[std::size_t(i)] = Pixels();
    }
    EXPECT_EQ(UndoFiles(), (std::set<QString>{"2.bmp", "3.bmp", "4.bmp", "5.bmp", "6.bmp"}));
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(Row().Entries[std::size_t(k)].FileNo, k + 1);
        EXPECT_EQ(Row().Entries[std::size_t(k)].Caption, UndoCaption(TUndoKind(k + 1)));
        EXPECT_TRUE(ui.calls.contains(QStringLiteral("ShowUndoMenuItem %1 %2 %3").arg(k).arg(UndoCaption(TUndoKind(k + 1))).arg(k == 5)));
    }
    EXPECT_EQ(Row().Position, 5);
    EXPECT_EQ(doc.NextUndoNumber, 7);

    ASSERT_TRUE(RestoreUndoStep(doc, ui, 1));
    EXPECT_EQ(Pixels(), after[2]);
    EXPECT_EQ(Row().Position, 1);
    EXPECT_EQ(doc.ElementCaption, "CGレイヤー");
    EXPECT_TRUE(ui.image1Visible);
    EXPECT_EQ(doc.ReopenInPlace + doc.UndoRestoring + doc.Reloading, 0);
    EXPECT_EQ(ui.calls.mid(ui.calls.size() - 2), (QStringList{"RefreshWorkingElement", "UpdateStatusBar"}));
    // The current step, an empty entry and one past the depth do nothing.
    ui.calls.clear();
    EXPECT_FALSE(RestoreUndoStep(doc, ui, 1));
    EXPECT_FALSE(RestoreUndoStep(doc, ui, 6));
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(ColourUndoTest, ANewStepDropsTheStepsAfterTheCurrentOne) {
    Open(Bmp());
    for (int i = 1; i <= 4; ++i)
        Correct(i);
    ASSERT_TRUE(RestoreUndoStep(doc, ui, 2));
    Correct(5);
    EXPECT_EQ(UndoFiles(), (std::set<QString>{"1.bmp", "2.bmp", "5.bmp"}));
    EXPECT_EQ(Row().Entries[3].FileNo, 5);
    EXPECT_EQ(Row().Entries[3].Caption, UndoCaption(TUndoKind(5)));
    EXPECT_EQ(Row().Entries[4].FileNo, 0);
    EXPECT_EQ(Row().Position, 3);
    EXPECT_TRUE(ui.calls.contains("ShowUndoMenuItem 3 ラスタオペレーション 1"));

    // Back to the picture as loaded, then a new correction: every earlier step goes.
    const QImage loaded = Picture();
    ASSERT_TRUE(RestoreLoadedPicture(doc, ui, [this] { return Reload(); }));
    EXPECT_EQ(Pixels(), loaded);
    EXPECT_EQ(Row().Position, 0);
    EXPECT_TRUE(ui.calls.contains("CheckOriginalUndoItems 1"));
    EXPECT_FALSE(RestoreLoadedPicture(doc, ui, [] { return true; })); // already there
    Correct(6);
    EXPECT_EQ(UndoFiles(), std::set<QString>{"6.bmp"});
    EXPECT_EQ(Row().Entries[1].FileNo, 6);
    EXPECT_EQ(Row().Entries[2].FileNo, 0);
    EXPECT_EQ(Row().Position, 1);
}

// A step recorded before a rotation comes back turned into the current orientation.
TEST_F(ColourUndoTest, ARestoredStepTakesTheCurrentOrientation) {
    Open(Bmp());
    ui.image1.setSize(QSize(30, 20));
    ASSERT_TRUE(ApplyImageOperation(doc, ui, ioGrayscale));
    ASSERT_TRUE(AddUndoStep(doc, ui, ukGrayscale));
    const QImage grey = Pixels();
    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioRotate90));
    ASSERT_TRUE(ApplyImageOperation(doc, ui, ioInvert));
    ASSERT_TRUE(AddUndoStep(doc, ui, ukInvert));
    const TCornerMap turned = doc.Layers[0].Corners;
    ASSERT_EQ(ui.image1.size(), QSize(20, 30));

    ASSERT_TRUE(RestoreUndoStep(doc, ui, 1));
    EXPECT_EQ(Pixels(), Turned(grey, 90));
    EXPECT_EQ(doc.Layers[0].Corners, turned);
    EXPECT_EQ(ui.image1.size(), QSize(20, 30));
    // The picture as loaded is turned too.
    ASSERT_TRUE(RestoreLoadedPicture(doc, ui, [this] { return Reload(); }));
    EXPECT_EQ(Pixels(), Turned(Picture(), 90));
    EXPECT_EQ(doc.Layers[0].Corners, turned);
    EXPECT_EQ(ui.image1.size(), QSize(20, 30));
}

TEST_F(ColourUndoTest, AStepOfAJpegSourceStaysMarkedAsChangedJpeg) {
    const QString path = write("p.jpg", EncodeJpeg(Picture().scaled(30, 20), 95));
    Open(path);
    ui.settings.CgRecompress = 0;
    ASSERT_TRUE(ApplyImageOperation(doc, ui, ioGrayscale));
    ASSERT_TRUE(AddUndoStep(doc, ui, ukGrayscale));
    ASSERT_TRUE(RestoreLoadedPicture(doc, ui, [this] { return Reload(); }));
    EXPECT_EQ(doc.Layers[0].CgType, fkJpeg);
    EXPECT_TRUE(InWork("Img0.jpg"));
    ASSERT_TRUE(RestoreUndoStep(doc, ui, 1));
    EXPECT_EQ(doc.Layers[0].CgType, fkJpegChanged);
    EXPECT_FALSE(InWork("Img0.jpg"));
    EXPECT_TRUE(InWork("Img0.bmp"));
}

// A step whose picture is gone is reported once by the opener; the element keeps its
// picture, its place and its history, and so does a reload that fails.
TEST_F(ColourUndoTest, AStepOrSourceThatCannotBeReadChangesNothing) {
    const QString path = Bmp();
    Open(path);
    Correct(1);
    Correct(2);
    const QImage current = Pixels();
    const QString caption = doc.ElementCaption;
    const QRect place = ui.image1;
    ASSERT_TRUE(QFile::remove(work.filePath("Undo/1.bmp")));
    EXPECT_FALSE(RestoreUndoStep(doc, ui, 1));
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(Pixels(), current);
    EXPECT_EQ(Row().Position, 2);
    EXPECT_EQ(doc.ElementCaption, caption);
    EXPECT_EQ(ui.image1, place);
    EXPECT_TRUE(ui.image1Visible);
    EXPECT_EQ(doc.ReopenInPlace + doc.UndoRestoring + doc.Reloading, 0);

    ASSERT_TRUE(TurnWorkingImage(doc, ui, ioMirror));
    const QImage mirrored = Pixels();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(RestoreLoadedPicture(doc, ui, [this] { return Reload(); }));
    EXPECT_EQ(ui.errors.size(), 2);
    EXPECT_EQ(Pixels(), mirrored);
    EXPECT_EQ(Row().Position, 2);
    EXPECT_EQ(doc.Layers[0].Corners, (TCornerMap{1, 0, 3, 2}));
    EXPECT_EQ(doc.ElementCaption, caption);
    EXPECT_EQ(doc.ReopenInPlace + doc.UndoRestoring + doc.Reloading, 0);
}

TEST_F(ColourUndoTest, AStepThatCannotBeWrittenLeavesTheHistory) {
    Open(Bmp());
    Correct(1);
    Correct(2);
    ASSERT_TRUE(RestoreUndoStep(doc, ui, 1));
    ASSERT_TRUE(QDir(work.path() + "/Undo").removeRecursively());
    ASSERT_TRUE(ApplyImageOperation(doc, ui, ioInvert));
    EXPECT_FALSE(AddUndoStep(doc, ui, ukInvert));
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(Row().Position, 1);
    EXPECT_EQ(Row().Entries[2].FileNo, 2); // the redo step is still there
    EXPECT_EQ(doc.NextUndoNumber, 3);
}

// On a full disk the step's picture cannot be written: the error box names the file and
// the cause in Japanese, and the correction stays applied without a step.
TEST_F(ColourUndoTest, AStepOnAFullDiskSaysWhyInJapanese) {
    Open(Bmp());
    TFullDisk full(work.path());
    ui.settings.UndoFolder = full.FilePath("Undo") + "/";
    ASSERT_TRUE(QDir().mkpath(ui.settings.UndoFolder));
    full.Fill(10);
    ASSERT_TRUE(ApplyImageOperation(doc, ui, ioInvert));
    EXPECT_FALSE(AddUndoStep(doc, ui, ukInvert));
    full.Release();
    EXPECT_EQ(ui.errors, QStringList{ui.settings.UndoFolder + QStringLiteral("1.bmp を保存できません。\r") + full.Cause()});
    EXPECT_EQ(Row().Position, -1);
}

// The history belongs to the element: it goes down with it as a layer, its files stay,
// and it comes back with it, still able to restore its steps.
TEST_F(ColourUndoTest, TheHistoryTravelsWithTheElement) {
    const QString first = Bmp("first.bmp");
    Open(first);
    Correct(1);
    const QImage afterFirst = Pixels();
    Correct(2);
    Open(Bmp("second.bmp"));
    EXPECT_EQ(doc.Layers[1].Undo.Entries[2].FileNo, 2);
    EXPECT_EQ(doc.Layers[1].Undo.Position, 2);
    EXPECT_EQ(Row().Position, -1);
    EXPECT_EQ(Row().Entries[1].FileNo, 0);
    EXPECT_EQ(UndoFiles(), (std::set<QString>{"1.bmp", "2.bmp"}));

    ASSERT_TRUE(SelectLayer(doc, ui, 1));
    EXPECT_EQ(Row().Position, 2);
    EXPECT_TRUE(ui.calls.contains(QStringLiteral("ShowUndoMenuItem 2 %1 1").arg(UndoCaption(TUndoKind(2)))));
    ASSERT_TRUE(RestoreUndoStep(doc, ui, 1));
    EXPECT_EQ(Pixels(), afterFirst);
    EXPECT_EQ(doc.Layers[0].FileName, first);
}

} // namespace
