// Whatever was done to the working element, the page it leaves saves, loads, prints and
// copies out: every kind of element after every change made to it, kept as the working
// element or put down by what the user does next (a new text or figure, a click on
// another layer). What describes an element's picture (its changed pixels, its undo
// steps, its work files) goes with that element and is never taken for the next one's.

#include "app/form1.h"
#include "document/pagerender.h"
#include "document/workfiles.h"
#include "editdata/editdatasave.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/nkprinter.h"
#include "platform/pngimage.h"
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"
#include "app/errorboxes.h"
#include "testfiles.h"
#include "testpictures.h"
#include "windowtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

enum class TKind { Jpeg, Bitmap, Png, Gif, Metafile, Text, Figure };
enum class TChange {
    Invert,
    Grayscale,
    Brightness,
    InvertUndone,      // back to the picture as loaded
    TwoStepsOneUndone, // back to the first of two steps
    Rotate90,
    Rotate270,
    Mirror,
    Flip,
    Move,
    Resize,
    ResizeMode,
};
enum class TNext { Kept, NewText, NewFigure, PickUp };

const char* Name(TKind k) {
    static const char* names[] = {"jpeg", "bitmap", "png", "gif", "metafile", "text", "figure"};
    return names[int(k)];
}
void PrintTo(TKind k, std::ostream* os) { *os << Name(k); }
const char* Name(TChange c) {
    static const char* names[] = {"invert", "grayscale", "brightness", "invert-undone", "two-steps-one-undone",
                                  "rotate90", "rotate270", "mirror", "flip", "move", "resize", "resize-mode"};
    return names[int(c)];
}
const char* Name(TNext n) {
    static const char* names[] = {"kept", "new-text", "new-figure", "pick-up"};
    return names[int(n)];
}

bool PixelsOnly(TChange c) { return c < TChange::Move; }
bool Applies(TKind k, TChange c) { return !PixelsOnly(c) || k == TKind::Jpeg || k == TKind::Bitmap; }

// Smooth colour with some grain: a JPEG keeps it close, every change shows in it.
QImage Gradient(int w, int h) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(40 + x * 150 / w, 200 - y * 120 / h, (x * y) % 60 + 90));
    return image;
}

int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// A used element as the page holds it: kind, place and size, z-position.
using TPlaced = std::tuple<int, int, QRect, int>;

class ElementChangesTest : public WindowTest {
protected:
    QTemporaryDir files, copies;
    TErrorBoxes boxes;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        qputenv(TNkPrinter::PdfDpiVariable, "150");
        qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(files.filePath("page.pdf")));
        ASSERT_TRUE(NkPrinter().SetPrinterName(TNkPrinter::PdfPrinterName));
        // A small page: the table saves, loads and prints it many times.
        settings().WriteString(SettingsSection, "PaperSizeName", QStringLiteral("はがき 100x148mm"));
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
        qunsetenv(TNkPrinter::PdfFileVariable);
        qunsetenv(TNkPrinter::PdfDpiVariable);
    }

    QString path(const QString& name) const { return files.filePath(name); }

    // The picture file of a kind; empty for a text or figure.
    QString source(TKind kind) {
        switch (kind) {
        case TKind::Jpeg:
            WriteFile(path("photo.jpg"), EncodeJpeg(Gradient(48, 36), 92));
            return path("photo.jpg");
        case TKind::Bitmap:
            EXPECT_TRUE(WriteBmp24File(path("picture.bmp"), Gradient(44, 30)));
            return path("picture.bmp");
        case TKind::Png: {
            QImage image = Gradient(40, 30).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 30; ++y)
                for (int x = 20; x < 40; ++x)
                    image.setPixelColor(x, y, QColor(0, 0, 0, 0));
            WriteFile(path("clear.png"), EncodePng(image));
            return path("clear.png");
        }
        case TKind::Gif:
            QFile::copy(FixturePath("../fuzz/corpus/gif/transparent.gif"), path("clear.gif"));
            return path("clear.gif");
        case TKind::Metafile:
            QFile::copy(FixturePath("metafile/shapes.emf"), path("shapes.emf"));
            return path("shapes.emf");
        default:
            return {};
        }
    }

    // A page of one picture layer (slot 1) and the working element of the kind.
    void start(TKind kind) {
        EXPECT_TRUE(WriteBmp24File(path("layer.bmp"), Gradient(120, 90)));
        QStringList arguments{path("layer.bmp")};
        if (const QString file = source(kind); !file.isEmpty())
            arguments << file;
        form = std::make_unique<TForm1>(arguments);
        ui = &form->Controls();
        form->resize(900, 800);
        form->show();
        QCoreApplication::processEvents();
        if (kind == TKind::Text)
            form->N10Click();
        else if (kind == TKind::Figure)
            form->K1Click();
        ASSERT_EQ(form->Document().Layers[1].Existence, 1);
        ASSERT_FALSE(form->Document().ElementCaption.isEmpty());
    }

    TDocument& doc() { return form->Document(); }
    QWidget* elementView() const {
        return form->Document().Layers[0].LayerType == lkText ? static_cast<QWidget*>(ui->RichEdit1)
                                                              : static_cast<QWidget*>(ui->Image1);
    }

    // Drags the frame of resize mode by `by`, or its bottom-right handle, and applies it
    // with the open button.
    void resizeMode(QPoint by, bool handle) {
        form->Z1Click();
        ASSERT_TRUE(ResizeMode);
        if (handle) {
            QTest::mousePress(ui->ShapeP8, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseMove(ui->ShapeP8, QPoint(2, 2) + by);
            QTest::mouseRelease(ui->ShapeP8, Qt::LeftButton, {}, QPoint(2, 2) + by);
        } else {
            const QPoint at = ui->Shape3->geometry().center();
            QTest::mousePress(ui->Shape2, Qt::LeftButton, {}, at);
            QTest::mouseMove(ui->Shape2, at + by);
            QTest::mouseRelease(ui->Shape2, Qt::LeftButton, {}, at + by);
        }
        QTest::mouseClick(ui->BitBtn4, Qt::LeftButton);
        ASSERT_FALSE(ResizeMode);
    }

    void change(TKind kind, TChange c) {
        const QPoint away(150, 250); // clear of the layer beneath, still on the page
        switch (c) {
        case TChange::Invert: form->N5Click(); break;
        case TChange::Grayscale: form->G1Click(); break;
        case TChange::Brightness:
            form->ColourDialogOverride = [this](TFormCL&) {
                form->ColourParams().Amount1 = 0.3;
                form->ColourParams().Amount2 = 0.2;
                return int(QDialog::Accepted);
            };
            form->C2Click();
            break;
        case TChange::InvertUndone:
            form->N5Click();
            form->UndoFileClick();
            break;
        case TChange::TwoStepsOneUndone:
            form->N5Click();
            form->G1Click();
            form->Undo1Click(1);
            break;
        case TChange::Rotate90: form->N9091Click(); break;
        case TChange::Rotate270: form->N27021Click(); break;
        case TChange::Mirror: form->H1Click(); break;
        case TChange::Flip: form->V1Click(); break;
        case TChange::Move:
            if (kind == TKind::Text) {
                resizeMode(away, false); // a text box moves with its frame
            } else {
                QLabel* image1 = ui->Image1;
                const QPoint grab = image1->geometry().topLeft() + QPoint(5, 5);
                QTest::mousePress(image1, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseMove(ui->PaintBox1, grab + QPoint(40, 30));
                QTest::mouseMove(ui->PaintBox1, grab + away);
                QTest::mouseRelease(ui->PaintBox1, Qt::LeftButton, {}, grab + away);
            }
            break;
        case TChange::Resize: form->ResizeWorkingElementStep(+1, Qt::NoModifier); break;
        case TChange::ResizeMode: resizeMode(QPoint(30, 20), true); break;
        }
    }

    // The user's next step, which puts the changed element down (or not).
    void next(TNext n) {
        switch (n) {
        case TNext::Kept: break;
        case TNext::NewText: form->N10Click(); break;
        case TNext::NewFigure: form->K1Click(); break;
        case TNext::PickUp: {
            const TLayer& layer = doc().Layers[1];
            QTest::mouseClick(ui->PaintBox1, Qt::LeftButton, {},
                              QPoint(layer.ImgX + layer.ImgW - 10, layer.ImgY + layer.ImgH - 10));
            ASSERT_EQ(doc().Layers[0].FileNameL, "layer.bmp");
            break;
        }
        }
    }

    std::vector<TPlaced> placed() {
        std::vector<TPlaced> all{{0, doc().Layers[0].LayerType, elementView()->geometry(), 0}};
        for (int n = 1; n <= LastLayer; ++n) {
            const TLayer& l = doc().Layers[n];
            if (l.Existence == 1)
                all.emplace_back(n, l.LayerType, QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH), l.ImgPosition);
        }
        return all;
    }
    QImage wholePage() {
        TPageRenderInput input = form->PageRenderInput();
        input.WithWorkingElement = true;
        return RenderPage(doc(), input, 1.0f);
    }
    // The undo folder holds the pictures of the steps the page's pictures hold, no more.
    void expectUndoFilesHeld() {
        QStringList held;
        for (int n = 0; n <= LastLayer; ++n) {
            const TLayer& l = doc().Layers[n];
            if ((n == 0 ? doc().ElementCaption.isEmpty() : l.Existence != 1) || l.LayerType != lkImage)
                continue;
            for (const TUndoEntry& entry : l.Undo.Entries)
                if (entry.FileNo != 0)
                    held << QString::number(entry.FileNo) + ".bmp";
        }
        held.sort();
        QStringList onDisk = QDir(AppFolders().UndoFolder).entryList(QDir::Files);
        onDisk.sort();
        EXPECT_EQ(onDisk, held);
    }
    // Saved, then loaded into the page the load clears: kinds, places, sizes and the
    // picture as they were. A changed JPEG is stored re-encoded, so its pixels may move a
    // little; a picture lost, or changed or not where it should not be, moves them far more.
    void expectSavedAndLoaded() {
        const std::vector<TPlaced> layout = placed();
        const QImage page = wholePage();
        boxes.Texts.clear();
        form->SaveDialogOverride = [&](const QString&) { return path("page.kwd"); };
        form->S3Click();
        form->SaveDialogOverride = nullptr;
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        ASSERT_TRUE(QFile::exists(path("page.kwd")));
        form->EditDataOpenDialogOverride = [&](const QString&) { return path("page.kwd"); };
        EXPECT_TRUE(form->R10Click());
        form->EditDataOpenDialogOverride = nullptr;
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        EXPECT_EQ(placed(), layout);
        EXPECT_LE(MaxDifference(wholePage(), page), 24);
        QFile::remove(path("page.kwd"));
    }
    // One cell of the table: the element changed, then the next step, then the page
    // printed, copied out, saved and loaded.
    void cell(TKind kind, TChange c, TNext n) {
        boxes.Texts.clear();
        start(kind);
        const QString original = doc().Layers[0].FileName;
        const QString shown = doc().Layers[0].FileNameL;
        const QRect before = elementView()->geometry();
        change(kind, c);
        ASSERT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        if (!PixelsOnly(c)) {
            EXPECT_NE(elementView()->geometry(), before) << "the change changed nothing";
        }
        const bool image = kind != TKind::Text && kind != TKind::Figure;
        const QImage changedPicture = image ? elementPicture() : QImage();
        next(n);
        ASSERT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        expectUndoFilesHeld();

        // Printed.
        QFile::remove(path("page.pdf"));
        form->PrinterSetupOverride = [] { return true; };
        form->ExecutePrint(1);
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        EXPECT_GT(QFileInfo(path("page.pdf")).size(), 0);

        // Copied out: the layer beneath and the changed picture, as it now is.
        QDir(copies.path()).removeRecursively();
        QDir().mkpath(copies.path());
        form->FolderDialogOverride = [&] { return copies.path(); };
        form->N40Click();
        ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join('|').toStdString();
        EXPECT_TRUE(boxes.Texts[0].startsWith(QString::number(image ? 2 : 1) + "枚の画像をコピーしました。"))
            << boxes.Texts[0].toStdString();
        if (image) {
            const QFileInfoList copied =
                QDir(copies.path()).entryInfoList({QFileInfo(shown).completeBaseName() + ".*"}, QDir::Files);
            ASSERT_EQ(copied.size(), 1);
            if (copied[0].suffix() == "bmp")
                EXPECT_EQ(ReadBmpFile(copied[0].filePath()), changedPicture);
            else
                EXPECT_EQ(ReadFile(copied[0].filePath()), ReadFile(original)) << "the source as loaded";
        }

        expectSavedAndLoaded();
    }

    // The picture an image element shows, at its source's size.
    QImage elementPicture() {
        TWorkingImage& image = doc().WorkingImage;
        return doc().Layers[0].CgType == fkJpeg ? image.Jpeg.Bitmap().convertToFormat(QImage::Format_BGR888)
                                                : image.Bmp.ToImage();
    }
};

// Kinds x changes x the next step, each followed by print, split-and-save, save and load.
// The kinds are the table's rows, run as cases of their own so that they run side by side.
class ElementChangesTable : public ElementChangesTest, public ::testing::WithParamInterface<TKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, ElementChangesTable,
                         ::testing::Values(TKind::Jpeg, TKind::Bitmap, TKind::Png, TKind::Gif, TKind::Metafile,
                                           TKind::Text, TKind::Figure),
                         [](const ::testing::TestParamInfo<TKind>& info) { return std::string(Name(info.param)); });

TEST_P(ElementChangesTable, EveryChangeThenSavedLoadedPrintedAndCopiedOut) {
    const TKind kind = GetParam();
    const TChange changes[] = {TChange::Invert,   TChange::Grayscale, TChange::Brightness, TChange::InvertUndone,
                               TChange::TwoStepsOneUndone, TChange::Rotate90, TChange::Rotate270,
                               TChange::Mirror,   TChange::Flip,      TChange::Move,       TChange::Resize,
                               TChange::ResizeMode};
    const TNext nexts[] = {TNext::Kept, TNext::NewText, TNext::NewFigure, TNext::PickUp};
    for (const TChange c : changes) {
        if (!Applies(kind, c))
            continue;
        for (const TNext n : nexts) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(Name(kind), Name(c), Name(n)).toStdString());
            cell(kind, c, n);
            form.reset();
        }
    }
}

// The paths users take most: a photo corrected, then a title or a frame added (also
// after すべて削除), or the corrected photo deleted so that a text takes its place. Each page
// saves and comes back; the deleted photo's undo steps leave with it.
TEST_F(ElementChangesTest, ACorrectedPhotoThenATextOrFigure) {
    enum class TPath { NewText, NewFigure, DeleteAllThenText, DeletedUnderAText };
    const char* names[] = {"new text", "new figure", "delete all, then a text", "deleted under a text"};
    for (const TPath p : {TPath::NewText, TPath::NewFigure, TPath::DeleteAllThenText, TPath::DeletedUnderAText}) {
        SCOPED_TRACE(names[int(p)]);
        boxes.Texts.clear();
        start(TKind::Jpeg);
        TLayerKind working = lkText;
        if (p == TPath::DeletedUnderAText) {
            // A text above the photo, then the photo picked up again and corrected.
            form->N10Click();
            form->MoveImage1(150, 300);
            ui->RichEdit1->move(150, 300);
            const TLayer& photo = doc().Layers[2];
            QTest::mouseClick(ui->PaintBox1, Qt::LeftButton, {}, QPoint(photo.ImgX + 5, photo.ImgY + 5));
            ASSERT_EQ(doc().Layers[0].FileNameL, "photo.jpg");
        }
        form->N5Click();
        ASSERT_EQ(doc().Layers[0].Undo.Entries[1].FileNo, 1);
        switch (p) {
        case TPath::NewText: form->N10Click(); break;
        case TPath::NewFigure:
            form->K1Click();
            working = lkFigure;
            break;
        case TPath::DeleteAllThenText:
            form->D1Click();
            form->N10Click();
            break;
        case TPath::DeletedUnderAText: form->Delete3Click(); break;
        }
        ASSERT_EQ(doc().Layers[0].LayerType, working);
        expectUndoFilesHeld();
        expectSavedAndLoaded();
        form.reset();
    }
}

} // namespace
