#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "app/form1.h"
#include "settings/modeflags.h"
#include "document/putdown.h"
#include "imaging/kwpx.h"
#include "imaging/spis.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"
#include "platform/registry.h"
#include "settings/sizecombo.h"
#include "ui_mainwindow.h"
#include "testfiles.h"
#include "testpictures.h"
#include "errorboxes.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include "platform/richedit.h"
#include <gtest/gtest.h>

namespace {

class OpeningWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures;

    QString jpeg(const QString& name, int w, int h) {
        WriteFile(pictures.filePath(name), EncodeJpeg(SolidPicture(w, h, Qt::blue), 80));
        return pictures.filePath(name);
    }
    QString png(const QString& name, int w, int h) {
        WriteFile(pictures.filePath(name), EncodePng(SolidPicture(w, h, Qt::blue)));
        return pictures.filePath(name);
    }
    static QString panel(const TForm1& form, int i) {
        const QLabel* label = form.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

// Two pictures on the command line: the last is the working element at its initial size
// in the printable area's corner, the other a layer; the status bar describes it.
TEST_F(OpeningWindowTest, TwoPicturesOnTheCommandLine) {
    const QString a = jpeg("a.jpg", 400, 300);
    const QString b = png("b.png", 96, 48);
    TForm1 form({a, b});
    TDocument& doc = form.Document();
    EXPECT_EQ(doc.Layers[0].FileName, b);
    EXPECT_EQ(doc.CurrentFileName, b);
    EXPECT_EQ(doc.Layers[1].Existence, 1);
    EXPECT_EQ(doc.Layers[1].FileName, a);
    const QRect area = form.Settings().PrintableArea;
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(form.Controls().Image1->geometry(), QRect(area.topLeft(), QSize(96, 48)));
    EXPECT_EQ(QPoint(doc.Layers[1].ImgX, doc.Layers[1].ImgY), area.topLeft());
    EXPECT_FALSE(form.Controls().Image1->isHidden());
    EXPECT_TRUE(form.windowTitle().contains("b.png")) << form.windowTitle().toStdString();
    EXPECT_EQ(panel(form, 0), "画像サイズ(Pixel) 96x48");
    EXPECT_TRUE(panel(form, 1).startsWith("印刷サイズ(cm) 2.5x1.3")) << panel(form, 1).toStdString();
    EXPECT_EQ(panel(form, 2), "画像印刷比 100% x100%");
    EXPECT_EQ(panel(form, 3), "レイヤー数2");
    // The layer count is shown whole.
    form.show();
    const QLabel* count = form.findChild<QLabel*>(QStringLiteral("StatusPanel3"));
    ASSERT_NE(count, nullptr);
    EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
    EXPECT_EQ(form.Controls().ComboBox1->currentText(), "100%");
    EXPECT_FALSE(OpeningSeveral);

    // The working image shows in its view with its frame; the layer lies on the page.
    const QImage view = form.Controls().Image1->pixmap().toImage();
    ASSERT_EQ(view.size(), QSize(96, 48));
    EXPECT_EQ(view.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(view.pixelColor(40, 20), QColor(0, 0, 255));
    EXPECT_TRUE(QFile::exists(AppFolders().WorkFolder + "Wz0.bmp"));
    const QImage& page = form.Page().Bitmaps.PageImage;
    const QColor onPage = page.pixelColor(area.topLeft() + QPoint(200, 200));
    EXPECT_LT(onPage.red(), 30);
    EXPECT_GT(onPage.blue(), 220);
}

// The last name on the command line is the working element, opened after the others;
// when it cannot be read the topmost layer takes its place: the caption, the status bar,
// the menus and the work files are that element's, and the page saves.
TEST_F(OpeningWindowTest, AnUnreadableWorkingElementLeavesTheTopmostLayerToWorkOn) {
    const QString red = png("red.png", 60, 40);
    const QString green = pictures.filePath("green.bmp");
    ASSERT_TRUE(SolidPicture(50, 30, Qt::green).save(green, "BMP"));
    QImage noise(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 13) & 255, (x * y) & 255));
    const QByteArray whole = EncodeJpeg(noise, 90);
    const QString cut = pictures.filePath("cut.jpg");
    WriteFile(cut, whole.left(whole.size() / 2));

    TErrorBoxes errors;
    TForm1 form({red, green, cut});
    TDocument& doc = form.Document();
    EXPECT_EQ(errors.Texts, QStringList{"cut.jpgは開けません。"});
    EXPECT_EQ(doc.Layers[0].FileName, green);
    EXPECT_EQ(form.windowTitle(), "green.bmp - Tovren Layzel");
    EXPECT_EQ(panel(form, 0), "画像サイズ(Pixel) 50x30");
    EXPECT_EQ(panel(form, 3), "レイヤー数2");
    const Ui::TForm1& ui = form.Controls();
    for (const QAction* item : {ui.S3, ui.R5, ui.ReLoad1, ui.V3, ui.N40})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(QFile::exists(AppFolders().WorkFolder + "Img0.bmp"));

    const QString saved = pictures.filePath("page.kwd");
    form.SaveDialogOverride = [&](const QString&) { return saved; };
    form.S3Click();
    EXPECT_EQ(errors.Texts, QStringList{"cut.jpgは開けません。"});
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(doc.PageChanged);
    EXPECT_TRUE(ui.Save1->isEnabled());
}

TEST_F(OpeningWindowTest, TheOpenButtonAlsoOffersEditData) {
    EXPECT_EQ(AddEditDataToFilter("すべて (*.jpg;*.bmp)|*.jpg;*.bmp|JPEG (*.jpg)|*.jpg"),
              "すべて (*.jpg;*.bmp;*.kwd)|*.kwd;*.jpg;*.bmp|JPEG (*.jpg)|*.jpg|TovrenKW 編集データ (*.kwd)|*.kwd");
    TForm1 form({});
    QString filter;
    form.OpenDialogOverride = [&](const QString& f) {
        filter = f;
        return QStringList();
    };
    form.BitBtn4Click();
    EXPECT_TRUE(filter.contains("*.kwd")) << filter.toStdString();
    EXPECT_TRUE(filter.contains("*.png"));
    form.Open1Click();
    EXPECT_FALSE(filter.contains("*.kwd"));
}

TEST_F(OpeningWindowTest, CloseAndOpen) {
    const QString a = jpeg("a.jpg", 40, 30);
    TForm1 form({a});
    TDocument& doc = form.Document();
    doc.PageChanged = false; // as just saved: nothing to ask
    form.OpenDialogOverride = [](const QString&) { return QStringList(); };
    form.R5Click();
    EXPECT_EQ(doc.ElementCaption, a); // cancelled: the page is as it was
    const QString b = jpeg("b.jpg", 20, 10);
    form.OpenDialogOverride = [&](const QString&) { return QStringList{b}; };
    form.R5Click();
    EXPECT_EQ(doc.Layers[0].FileName, b);
    EXPECT_EQ(GetLayerCount(doc), 1); // the closed picture was not put down
}

TEST_F(OpeningWindowTest, SizeAndPositionLists) {
    TForm1 form({png("wide.png", 100, 50)});
    TDocument& doc = form.Document();
    QComboBox* sizes = form.Controls().ComboBox1;
    sizes->setCurrentIndex(sizes->findText("200%"));
    form.ComboBox1Change();
    EXPECT_EQ(form.Controls().Image1->size(), QSize(200, 100));
    EXPECT_EQ(doc.Layers[0].ImgSize, "200%");

    const QRect area = form.Settings().PrintableArea;
    form.Controls().ComboBox2->setCurrentIndex(int(TPositionChoice::Fit));
    form.ComboBox2Change();
    EXPECT_EQ(form.Controls().Image1->width(), area.width());
    EXPECT_EQ(doc.Layers[0].ImgSize, FitSizeText(area.width(), 100, 1, TSizeUnits::Percent));
    EXPECT_EQ(sizes->currentText(), doc.Layers[0].ImgSize);
}

// "自由" on an image stretched unevenly ("----") still asks, starting from that text; only
// an empty size text is refused before the input box.
TEST_F(OpeningWindowTest, FreeSizeOnAnUnevenImageAsks) {
    TForm1 form({png("wide.png", 100, 50)});
    TDocument& doc = form.Document();
    doc.Layers[0].ImgSize = UnevenSizeText;
    QStringList defaults;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&defaults] {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            defaults << input->textValue();
            input->setTextValue("150");
            input->accept();
        }
    });
    answerer.start();
    TErrorBoxes errors;
    QComboBox* sizes = form.Controls().ComboBox1;
    sizes->setCurrentIndex(sizes->findText(FreeSizeText));
    form.ComboBox1Change();
    EXPECT_EQ(defaults, QStringList{UnevenSizeText});
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    EXPECT_EQ(doc.Layers[0].ImgSize, "150%");
    EXPECT_EQ(form.Controls().Image1->size(), QSize(150, 75));
    EXPECT_EQ(sizes->currentText(), "150%");
}

TEST_F(OpeningWindowTest, UnitSwitchConvertsLayersAndTheStatusBar) {
    TForm1 form({png("a.png", 96, 48), png("b.png", 96, 48)});
    TDocument& doc = form.Document();
    doc.Layers[1].ImgSize = "150%";
    form.DPID1Click();
    EXPECT_EQ(AppOptions().CgScale, 1);
    EXPECT_EQ(doc.Layers[1].ImgSize, "64dpi");
    EXPECT_EQ(doc.Layers[0].ImgSize, "96dpi");
    EXPECT_EQ(panel(form, 2), "ドット密度 96dpi x96dpi");
    form.N29Click();
    EXPECT_EQ(doc.Layers[1].ImgSize, "150%");
    EXPECT_EQ(form.Controls().ComboBox1->currentText(), "100%");
}

// A layer clicked up again on the real window: the two elements trade places, the view
// shows the picked picture and the page no longer holds it.
TEST_F(OpeningWindowTest, PickingALayerUpOnTheWindow) {
    const QString a = png("a.png", 120, 80);
    const QString b = jpeg("b.jpg", 60, 40);
    TForm1 form({a, b});
    TDocument& doc = form.Document();
    ASSERT_EQ(doc.Layers[1].FileName, a);
    ASSERT_TRUE(SelectLayer(doc, form, 1));
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(doc.Layers[0].HsPng, 1);
    EXPECT_EQ(doc.Layers[2].FileName, b);
    EXPECT_EQ(doc.CurrentFileName, a);
    EXPECT_EQ(form.Controls().Image1->pixmap().size(), QSize(120, 80));
    EXPECT_EQ(panel(form, 0), "画像サイズ(Pixel) 120x80");
    EXPECT_EQ(panel(form, 3), "レイヤー数2");
    EXPECT_EQ(form.Page().RecomposeThreshold, 0);

    // Dropped files open the same way.
    form.WMDropFiles({png("c.png", 10, 10), png("d.png", 10, 10)});
    EXPECT_EQ(doc.Layers[0].FileNameL, "c.png");
    EXPECT_EQ(GetLayerCount(doc), 4);
}

// A vertical text comes up in vertical writing with all its lines left-aligned and the
// caret at its start, whatever alignment the box had before.
TEST_F(OpeningWindowTest, PickingUpAVerticalText) {
    TForm1 form({png("a.png", 120, 80)});
    TDocument& doc = form.Document();
    TRichEdit* box = form.Controls().RichEdit1;
    box->setPlainText("x");
    form.SetTextAlignment(box, 2);
    TLayer& text = doc.Layers[3];
    text.Existence = 1;
    text.ImgPosition = 2;
    text.LayerType = lkText;
    text.ImgX = 30, text.ImgY = 40, text.ImgW = 50, text.ImgH = 60;
    text.Text.TextLines = {QStringLiteral("縦書き"), QStringLiteral("二行目")};
    text.Text.Font.Name = QStringLiteral("IPAGothic");
    text.Text.Font.Height = -16;
    text.Text.Vertical = 1;
    text.Text.Alignment = 2;
    ASSERT_TRUE(SelectLayer(doc, form, 3));
    EXPECT_EQ(doc.Layers[0].Text.Vertical, 1);
    EXPECT_EQ(box->toPlainText(), "縦書き\n二行目");
    EXPECT_TRUE(box->Vertical());
    EXPECT_EQ(box->alignment(), Qt::AlignLeft);
    EXPECT_EQ(box->Model().Caret(), 0);
    EXPECT_FALSE(box->isHidden());
}

// A file that only a Susie plug-in reads, with the plug-in in the Susie viewer's folder:
// the open dialog offers it, and it opens as a layer whose pixels lie on the page, and as
// the working element, whose view shows it.
TEST_F(OpeningWindowTest, APluginPictureOpensLikeAnyOther) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(QLatin1String(SusiePluginRegistryKey), true));
    ASSERT_TRUE(registry.WriteString(QLatin1String(SusiePluginPathValue), QStringLiteral(KW_TEST_SPI_DIR)));
    QImage halves(40, 30, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            halves.setPixel(x, y, qRgb(0, 160, 0));
    const QString layer = pictures.filePath("halves.kwp");
    ASSERT_NO_FATAL_FAILURE(WriteFile(layer, Kwpx24(halves)));
    const QString working = pictures.filePath("grey.KWP");
    const QList<QRgb> greys{qRgb(10, 10, 10), qRgb(200, 200, 200)};
    ASSERT_NO_FATAL_FAILURE(WriteFile(working, KwpxIndexed(9, 7, 4, greys, [](int x, int) { return x < 4 ? 0 : 1; })));

    TForm1 form({layer, working});
    TDocument& doc = form.Document();
    ASSERT_NE(GetSPIs(), nullptr);
    EXPECT_TRUE(form.Settings().PluginFilterMasks.contains("*.kwp"));
    ASSERT_EQ(doc.Layers[1].FileName, layer);
    EXPECT_EQ(doc.Layers[0].FileName, working);
    EXPECT_EQ(QSize(doc.Layers[1].OrigWidth, doc.Layers[1].OrigHeight), QSize(40, 30));
    EXPECT_EQ(panel(form, 0), "画像サイズ(Pixel) 9x7");

    const QRect area = form.Settings().PrintableArea;
    const QImage& page = form.Page().Bitmaps.PageImage;
    EXPECT_EQ(page.pixelColor(area.topLeft() + QPoint(8, 15)), QColor(255, 0, 0));
    EXPECT_EQ(page.pixelColor(area.topLeft() + QPoint(32, 15)), QColor(0, 160, 0));
    const QImage view = form.Controls().Image1->pixmap().toImage();
    ASSERT_EQ(view.size(), QSize(9, 7));
    EXPECT_EQ(view.pixelColor(2, 3), QColor(10, 10, 10));
    EXPECT_EQ(view.pixelColor(6, 3), QColor(200, 200, 200));

    // The dialog lists the plug-in's format and asks for whole pictures, not previews.
    GetSPIs()->GraphicPreview = true;
    QString filter;
    form.OpenDialogOverride = [&](const QString& f) {
        filter = f;
        return QStringList();
    };
    form.Open1Click();
    EXPECT_TRUE(filter.contains("KW test picture (*.kwp)")) << filter.toStdString();
    EXPECT_FALSE(GetSPIs()->GraphicPreview);
}

} // namespace
