#include "document/opening.h"
#include "document/reload.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/paths.h"
#include "platform/pngimage.h"
#include "workfolder_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ReloadTest : public WorkFolderTest {
protected:
    QString bmp(const QString& name, int w, int h, QColor colour) {
        const QString path = files.filePath(name);
        EXPECT_TRUE(WriteBmp24File(path, SolidPicture(w, h, colour)));
        return path;
    }
    // The working element as a colour operation, a rotation and a move leave it.
    void change() {
        doc.WorkingImage.Bmp.Assign(SolidPicture(60, 30, Qt::black));
        doc.ImageModified = 1;
        doc.Layers[0].Corners = TCornerMap{2, 0, 3, 1};
        doc.Layers[0].Undo.Entries[1].FileNo = 7;
        doc.Layers[0].Undo.Position = 1;
        ui.image1 = QRect(250, 300, 30, 60);
    }
};

TEST(ReloadSource, DecidedFromTheElementsOwnSource) {
    using S = TReloadSource;
    struct Case { const char* fileName; bool exists; const char* editData; bool reloadable; S expected; };
    const Case cases[] = {
        {"/p/a.jpg", true, "", false, S::SourceFile},
        {"/p/a.jpg", true, "/p/s.kwd", true, S::SourceFile},
        {"/p/a.jpg", false, "/p/s.kwd", true, S::None},
        {"", false, "/p/s.kwd", true, S::EditData},
        {"", false, "/p/s.kwd", false, S::None},
        {"", false, "", true, S::None},
        {"クリップボード", true, "/p/s.kwd", true, S::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseReloadSource({c.fileName, c.exists, c.editData, c.reloadable}), c.expected)
            << c.fileName << " " << c.editData;
}

// The file's pixels come back at the initial print size where the element stands, turned
// back and with an empty history; the caption and the wizard's place stay.
TEST_F(ReloadTest, ReloadingRestoresTheFileInPlace) {
    const QString a = bmp("a.bmp", 80, 40, Qt::red);
    ASSERT_TRUE(OpenImageFile(doc, ui, a, a));
    doc.Layers[0].WzPrint = 4;
    change();

    ASSERT_TRUE(ReloadFromSourceFile(doc, ui));
    const TLayer& w = doc.Layers[0];
    EXPECT_EQ(doc.WorkingImage.Bmp.ToImage().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(ui.image1, QRect(250, 300, 80, 40));
    EXPECT_EQ(w.Corners, TCornerMap{});
    EXPECT_EQ(w.Undo.Position, -1);
    EXPECT_EQ(w.Undo.Entries[1].FileNo, 0);
    EXPECT_EQ(w.WzPrint, 4);
    EXPECT_EQ(doc.ImageModified, 0);
    EXPECT_EQ(doc.ElementCaption, a);
    EXPECT_EQ(doc.Reloading, 0);
    EXPECT_EQ(GetLayerCount(doc), 1); // replaced, not put down
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('|').toStdString();
}

// After a layer was picked up or a picture pasted, the file last opened is another one;
// the element's own source is what comes back.
TEST_F(ReloadTest, TheElementsOwnFileNotTheLastOpened) {
    const QString a = bmp("a.bmp", 80, 40, Qt::red), b = bmp("b.bmp", 20, 10, Qt::blue);
    ASSERT_TRUE(OpenImageFile(doc, ui, b, b));
    ASSERT_TRUE(OpenImageFile(doc, ui, a, a));
    doc.CurrentFileName = b;
    change();
    ASSERT_TRUE(ReloadFromSourceFile(doc, ui));
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(doc.WorkingImage.Bmp.Width(), 80);
    EXPECT_EQ(doc.CurrentFileName, a);
    EXPECT_EQ(doc.Layers[1].FileName, b);
}

// A source that is gone, a pasted picture, or a file that no longer reads: the element
// stays exactly as it was, still the working element.
TEST_F(ReloadTest, ARefusedOrFailedReloadChangesNothing) {
    struct Case { const char* what; std::function<void(const QString&)> spoil; const char* error; };
    const Case cases[] = {
        {"source deleted", [](const QString& path) { QFile::remove(path); }, "読込みﾌｧｲﾙが存在しません。"},
        {"pasted picture",
         [this](const QString&) { doc.Layers[0].FileName = doc.Layers[0].FileNameL = ClipboardSourceName; },
         "読込みﾌｧｲﾙが存在しません。"},
        {"source damaged", [this](const QString& path) { write(ExtractFileName(path), "BM rubbish"); }, nullptr},
    };
    for (const Case& c : cases) {
        const QString a = bmp("a.bmp", 80, 40, Qt::red);
        ASSERT_TRUE(OpenImageFile(doc, ui, a, a));
        change();
        c.spoil(a);
        const QString caption = doc.ElementCaption;
        const QString name = doc.Layers[0].FileName;
        const int count = GetLayerCount(doc);
        ui.errors.clear();

        EXPECT_FALSE(ReloadFromSourceFile(doc, ui)) << c.what;
        ASSERT_EQ(ui.errors.size(), 1) << c.what;
        if (c.error) {
            EXPECT_EQ(ui.errors.front(), c.error);
        }
        EXPECT_EQ(doc.ElementCaption, caption) << c.what;
        EXPECT_EQ(doc.Layers[0].FileName, name) << c.what;
        EXPECT_EQ(doc.WorkingImage.Bmp.ToImage().pixelColor(1, 1), QColor(Qt::black)) << c.what;
        EXPECT_EQ(doc.Layers[0].Corners, (TCornerMap{2, 0, 3, 1})) << c.what;
        EXPECT_EQ(doc.Layers[0].Undo.Position, 1) << c.what;
        EXPECT_EQ(ui.image1, QRect(250, 300, 30, 60)) << c.what;
        EXPECT_EQ(doc.Reloading, 0);
        EXPECT_EQ(GetLayerCount(doc), count) << c.what;
    }
}

// The viewer gets the working image in the form its kind names: an unchanged JPEG as its
// bytes, a changed one as a BMP of its changes, a PNG as its file.
TEST_F(ReloadTest, TheCopyForTheViewer) {
    const QString photo = write("photo.jpg", EncodeJpeg(SolidPicture(40, 30, Qt::blue), 90));
    ASSERT_TRUE(OpenImageFile(doc, ui, photo, photo));
    const QString folder = ui.settings.WorkFolder;
    EXPECT_EQ(CopyWorkingElementForWindow(doc, folder), folder + "TovrenKwdTemp.jpg");
    EXPECT_EQ(ReadFile(folder + "TovrenKwdTemp.jpg"), ReadFile(photo));

    doc.WorkingImage.Bmp.Assign(SolidPicture(40, 30, Qt::yellow));
    doc.Layers[0].CgType = fkJpegChanged;
    doc.ImageModified = 1;
    QFile::remove(folder + "Img0.jpg");
    EXPECT_EQ(CopyWorkingElementForWindow(doc, folder), folder + "TovrenKwdTemp.bmp");
    EXPECT_EQ(ReadBmpFile(folder + "TovrenKwdTemp.bmp").pixelColor(3, 3), QColor(Qt::yellow));

    const QString leaf = write("leaf.png", EncodePng(SolidPicture(10, 10, Qt::green)));
    ASSERT_TRUE(OpenImageFile(doc, ui, leaf, leaf));
    EXPECT_EQ(CopyWorkingElementForWindow(doc, folder), folder + "TovrenKwdTemp.png");
    EXPECT_EQ(ReadFile(folder + "TovrenKwdTemp.png"), ReadFile(leaf));

    // No copy: no older picture is left under the name either.
    QFile::remove(folder + "Img0.png");
    EXPECT_EQ(CopyWorkingElementForWindow(doc, folder), "");
    EXPECT_FALSE(QFile::exists(folder + "TovrenKwdTemp.png"));
}

} // namespace
