// The clipboard, reload, open in window and split-and-save on the real main window. The
// test stands in for the other program: it puts pictures and file lists on the desktop
// clipboard in the formats other programs use, and reads back what the window copied.

#include "app/form1.h"
#include "document/clipboard.h"
#include "document/opening.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"
#include "settings/appfolders.h"
#include "ui_mainwindow.h"
#include "testfiles.h"
#include "testpictures.h"
#include "urlrecorder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ClipboardWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;
    QTimer answerer;
    QStringList messages;
    bool answerNo = false;

    void SetUp() override {
        WindowTest::SetUp();
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                if (answerNo && box->button(QMessageBox::No))
                    box->button(QMessageBox::No)->click();
                else
                    box->accept();
            }
        });
        answerer.start();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }

    QString png(const QString& name, int w, int h, QColor colour) {
        WriteFile(pictures.filePath(name), EncodePng(SolidPicture(w, h, colour)));
        return pictures.filePath(name);
    }
    QString jpeg(const QString& name, int w, int h, QColor colour) {
        WriteFile(pictures.filePath(name), EncodeJpeg(SolidPicture(w, h, colour), 90));
        return pictures.filePath(name);
    }
    QString bmp(const QString& name, int w, int h, QColor colour) {
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(WriteBmp24File(path, SolidPicture(w, h, colour)));
        return path;
    }
    void start(const QStringList& files) {
        form = std::make_unique<TForm1>(files);
        ui = &form->Controls();
        form->resize(900, 800);
        form->show();
        QCoreApplication::processEvents();
    }
    static void putOnClipboard(QMimeData* mime) { QGuiApplication::clipboard()->setMimeData(mime); }
    static const QMimeData* clipboard() { return QGuiApplication::clipboard()->mimeData(); }
    QString panel(int i) const {
        const QLabel* label = form->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

// Another program's PNG pasted: the working element goes down as a layer, the picture
// becomes "クリップボード" at 100 % in the printable area's corner, and it has nothing to
// reload. Copied again, it goes out at its own size.
TEST_F(ClipboardWindowTest, APictureFromAnotherProgram) {
    start({png("a.png", 50, 40, Qt::green)});
    auto* mime = new QMimeData;
    mime->setData("image/png", EncodePng(SolidPicture(96, 48, Qt::red)));
    putOnClipboard(mime);
    ASSERT_TRUE(ui->Paste1->isVisible() && ui->Paste1->isEnabled());
    ui->Paste1->trigger();

    const TDocument& doc = form->Document();
    EXPECT_EQ(doc.ElementCaption, "クリップボード");
    EXPECT_EQ(doc.Layers[1].FileNameL, "a.png");
    EXPECT_EQ(ui->Image1->geometry(), QRect(form->Settings().PrintableArea.topLeft(), QSize(96, 48)));
    EXPECT_FALSE(ui->Image1->isHidden());
    EXPECT_EQ(ui->ComboBox1->currentText(), "100%");
    EXPECT_TRUE(form->windowTitle().contains("クリップボード")) << form->windowTitle().toStdString();
    EXPECT_EQ(panel(0), "画像サイズ(Pixel) 96x48");
    EXPECT_EQ(panel(3), "レイヤー数2");
    EXPECT_FALSE(ui->ReLoad1->isEnabled());
    EXPECT_FALSE(ui->R7->isEnabled());
    EXPECT_EQ(ui->Image1->pixmap().toImage().pixelColor(48, 24), QColor(Qt::red));

    QGuiApplication::clipboard()->clear();
    ui->Copy1->trigger();
    ASSERT_TRUE(clipboard()->hasFormat("image/png"));
    const QImage copy = DecodePng(clipboard()->data("image/png"));
    EXPECT_EQ(copy.size(), QSize(96, 48));
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A camera photo copied and pasted back comes in at the print size its open gave it.
TEST_F(ClipboardWindowTest, APhotoPastesBackAtItsOpenedSize) {
    start({jpeg("photo.jpg", 3000, 4000, Qt::darkGreen)});
    const TDocument& doc = form->Document();
    const QString opened = doc.Layers[0].ImgSize;
    const QSize openedSize = ui->Image1->size();
    ui->Copy1->trigger();
    ui->Paste1->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(doc.ElementCaption, "クリップボード");
    EXPECT_EQ(doc.Layers[0].ImgSize, opened);
    EXPECT_EQ(ui->Image1->size(), openedSize);
    EXPECT_EQ(ui->ComboBox1->currentText(), opened);
}

// Files copied in a file manager open as if dropped, and the list stays on the clipboard.
TEST_F(ClipboardWindowTest, CopiedFilesOpenAsIfDropped) {
    start({});
    const QString a = png("a.png", 50, 40, Qt::green), b = jpeg("b.jpg", 30, 20, Qt::blue);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    putOnClipboard(mime);
    ui->Paste1->trigger();

    const TDocument& doc = form->Document();
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(doc.CurrentFileName, a);
    EXPECT_EQ(doc.Layers[1].FileName, b);
    ASSERT_TRUE(clipboard()->hasUrls());
    EXPECT_EQ(clipboard()->urls(), (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Copy gives the JPEG as decoded at its source size whatever its placed size; copy as
// shown gives the view: the placed size inside the blue frame and its white ring.
TEST_F(ClipboardWindowTest, TheSourceAndTheViewCopied) {
    start({jpeg("photo.jpg", 400, 300, Qt::blue)});
    ASSERT_TRUE(SelectComboText(ui->ComboBox1, "50%"));
    form->ComboBox1Change();
    ASSERT_EQ(ui->Image1->size(), QSize(200, 150));

    ui->Copy1->trigger();
    QImage copy = DecodePng(clipboard()->data("image/png"));
    EXPECT_EQ(copy.size(), QSize(400, 300));
    EXPECT_EQ(ReadBmp(clipboard()->data("image/bmp")).size(), QSize(400, 300));

    ui->I2->trigger();
    copy = DecodePng(clipboard()->data("image/png"));
    ASSERT_EQ(copy.size(), QSize(200, 150));
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(copy.pixelColor(199, 149), QColor(0, 0, 255));
    EXPECT_EQ(copy.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(copy.pixelColor(198, 75), QColor(Qt::white));
    EXPECT_LT(copy.pixelColor(100, 75).red(), 30);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A metafile goes out as its bytes with the picture record beside it, and comes back from
// the clipboard as a metafile.
TEST_F(ClipboardWindowTest, AMetafileOutAndBackIn) {
    const QString shapes = FixturePath("metafile/shapes.emf");
    start({shapes});
    const TMetafile& meta = form->Document().WorkingImage.Meta;
    ASSERT_EQ(form->Document().Layers[0].MetaData, 1);
    ui->Copy1->trigger();
    EXPECT_EQ(clipboard()->data("image/x-emf"), ReadFile(shapes));
    EXPECT_EQ(DecodeMetafilePict(clipboard()->data(MetafilePictMimeType)),
              MetafilePictFor(meta.Width(), meta.Height()));
    EXPECT_EQ(DecodePng(clipboard()->data("image/png")).size(), QSize(meta.Width(), meta.Height()));

    ui->Paste1->trigger();
    const TDocument& doc = form->Document();
    EXPECT_EQ(doc.ElementCaption, "クリップボード");
    EXPECT_EQ(doc.Layers[0].MetaData, 1);
    EXPECT_EQ(ReadFile(TWorkFiles::Img(0, ".emf")), ReadFile(shapes));
    EXPECT_EQ(ReadFile(TWorkFiles::Img(1, ".emf")), ReadFile(shapes));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Reload from the menu and from the popup: the file's picture comes back; once the file is
// gone the user is told and the element stays.
TEST_F(ClipboardWindowTest, Reload) {
    const QString a = bmp("a.bmp", 80, 40, Qt::red);
    start({a});
    TDocument& doc = form->Document();
    ui->Image1->move(300, 200);
    doc.WorkingImage.Bmp.Assign(SolidPicture(80, 40, Qt::black));
    doc.ImageModified = 1;
    ASSERT_TRUE(ui->R7->isEnabled());
    ui->R7->trigger();
    EXPECT_EQ(doc.WorkingImage.Bmp.ToImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(ui->Image1->geometry(), QRect(300, 200, 80, 40));
    EXPECT_EQ(doc.ImageModified, 0);

    doc.WorkingImage.Bmp.Assign(SolidPicture(80, 40, Qt::black));
    ASSERT_TRUE(QFile::remove(a));
    ui->ReLoad1->trigger();
    EXPECT_EQ(messages, QStringList{"読込みﾌｧｲﾙが存在しません。"});
    EXPECT_EQ(doc.ElementCaption, a);
    EXPECT_EQ(doc.WorkingImage.Bmp.ToImage().pixelColor(5, 5), QColor(Qt::black));
}

// Open in window hands the desktop a copy of the kind of the working image; a desktop
// that cannot open it is reported under the picture's own name, at once when there is
// nothing to start, once the opener has failed when it starts and fails.
TEST_F(ClipboardWindowTest, OpenInWindow) {
    const QString photo = jpeg("photo.jpg", 40, 30, Qt::blue), leaf = png("leaf.png", 20, 10, Qt::green);
    start({photo});
    const QString folder = AppFolders().WorkFolder;
    {
        const TDesktopOpenerStandIn noOpener;
        TUrlRecorder viewer;
        QDesktopServices::setUrlHandler("file", &viewer, "open");
        ui->W2->trigger();
        ASSERT_TRUE(::OpenImageFile(form->Document(), *form, leaf, leaf));
        ui->W2->trigger();
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(viewer.Opened, (QList<QUrl>{QUrl::fromLocalFile(folder + "TovrenKwdTemp.jpg"),
                                              QUrl::fromLocalFile(folder + "TovrenKwdTemp.png")}));
        EXPECT_EQ(ReadFile(folder + "TovrenKwdTemp.jpg"), ReadFile(photo));
        EXPECT_EQ(ReadFile(folder + "TovrenKwdTemp.png"), ReadFile(leaf));
        EXPECT_TRUE(messages.isEmpty());

        QDesktopServices::setUrlHandler("file", &viewer, "noProgram");
        ui->W2->trigger();
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(messages, QStringList{"leaf.pngは開けません。"});
        messages.clear();
    }
    const TDesktopOpenerStandIn failing(3);
    ui->W2->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 60000));
    EXPECT_EQ(messages, QStringList{"leaf.pngは開けません。"});
    EXPECT_EQ(failing.Opened(), QStringList{folder + "TovrenKwdTemp.png"});
}

// Split and save into a folder that already holds one of the names: asked once, No leaves
// that file and its name out; the result lists the rest in element order.
TEST_F(ClipboardWindowTest, SplitAndSave) {
    QTemporaryDir out;
    const QString a = png("a.png", 50, 40, Qt::green), b = jpeg("b.jpg", 30, 20, Qt::blue);
    start({a, b});
    auto* mime = new QMimeData;
    mime->setData("image/png", EncodePng(SolidPicture(8, 8, Qt::red)));
    putOnClipboard(mime);
    ui->Paste1->trigger();
    QFile existing(out.filePath("a.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();

    form->FolderDialogOverride = [&] { return out.path(); };
    answerNo = true;
    ASSERT_TRUE(ui->N40->isEnabled());
    ui->N40->trigger();
    EXPECT_EQ(messages, (QStringList{"a.pngが重複しています。\n上書きしますか？",
                                     "2枚の画像をコピーしました。\nクリップボード / b.jpg"}));
    EXPECT_EQ(ReadFile(out.filePath("a.png")), "mine");
    EXPECT_EQ(ReadFile(out.filePath("b.jpg")), ReadFile(b));
    EXPECT_EQ(ReadBmpFile(out.filePath("クリップボード.bmp")).size(), QSize(8, 8));

    messages.clear();
    form->FolderDialogOverride = [] { return QString(); };
    ui->N40->trigger();
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
