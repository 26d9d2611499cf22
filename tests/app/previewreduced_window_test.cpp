#include "app/form1.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "document/forms/formpv.h"
#include "platform/inifile.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "ui_mainwindow.h"
#include "handoversender.h"
#include "testfiles.h"
#include "testpictures.h"
#include "windowtest.h"
#include "errorboxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>

#include <memory>

namespace {

class PreviewReducedTest : public WindowTest {
protected:
    QTemporaryDir pictures;

    QString picture(const QString& name, int w, int h, QColor colour) {
        QImage image = SolidPicture(w, h, colour);
        for (int y = 0; y < h; ++y)
            image.setPixelColor(y % w, y, Qt::black);
        WriteFile(pictures.filePath(name), name.endsWith(".png") ? EncodePng(image) : EncodeJpeg(image, 90));
        return pictures.filePath(name);
    }
};

// An image, a text and a figure layer and a working image survive reduced mode on and
// off to the pixel when their positions are odd and their sizes even (a position v
// comes back as 2 (v div 2) + 1).
TEST_F(PreviewReducedTest, ReducedModeRoundTripsThePage) {
    TForm1 form({picture("a.jpg", 400, 300, Qt::blue), picture("b.png", 96, 48, Qt::green)});
    TDocument& doc = form.Document();
    const Ui::TForm1& ui = form.Controls();
    ASSERT_EQ(doc.Layers[1].Existence, 1);
    doc.Layers[1].ImgX = 13, doc.Layers[1].ImgY = 11;

    TLayer& text = doc.Layers[2];
    text.Existence = 1, text.LayerType = lkText, text.ImgPosition = 2;
    text.ImgX = 101, text.ImgY = 351, text.ImgW = 200, text.ImgH = 60;
    text.Text.TextLines = {QStringLiteral("縮小モード"), QStringLiteral("Tovren")};
    text.Text.Font.Name = QStringLiteral("ＭＳ Ｐゴシック");
    text.Text.Font.Height = -20;
    TLayer& figure = doc.Layers[3];
    figure.Existence = 1, figure.LayerType = lkFigure, figure.ImgPosition = 3;
    figure.ImgX = 301, figure.ImgY = 501, figure.ImgW = 120, figure.ImgH = 80;
    figure.Figure.BoxType = 2;
    figure.Figure.BoxLine = 1;
    ui.Image1->move(451, 701);
    RecomposePage();
    const QImage before = form.Page().Bitmaps.PageImage.copy();
    const QString caption = form.windowTitle();

    form.S1Click();
    EXPECT_EQ(form.Page().ViewScale, 0.5L);
    EXPECT_TRUE(ui.S1->isChecked());
    EXPECT_TRUE(ui.M4->isChecked());
    EXPECT_EQ(form.Page().Bitmaps.PageImage.size(), QSize(397, 561));
    EXPECT_EQ(QRect(doc.Layers[1].ImgX, doc.Layers[1].ImgY, doc.Layers[1].ImgW, doc.Layers[1].ImgH),
              QRect(6, 5, 200, 150));
    EXPECT_EQ(ui.Image1->geometry(), QRect(225, 350, 48, 24));
    EXPECT_EQ(form.windowTitle(), caption + QStringLiteral(" [縮小モード]"));
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "SmallMode", -1), 1);
    // The layers are drawn at half size: the blue image fills its place.
    EXPECT_GT(form.Page().Bitmaps.PageImage.pixelColor(100, 100).blue(), 240);

    form.S1Click();
    EXPECT_EQ(form.Page().ViewScale, 1.0L);
    EXPECT_FALSE(ui.S1->isChecked());
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "SmallMode", -1), 0);
    EXPECT_EQ(ui.Image1->geometry(), QRect(451, 701, 96, 48));
    EXPECT_TRUE(form.Page().Bitmaps.PageImage == before);

    // On a screen of 120 pixels per inch the page model runs at zoom 80.
    form.PageModel().SetZoom(80);
    form.S1Click();
    EXPECT_EQ(form.PageModel().Zoom(), 40);
    form.S1Click();
    EXPECT_EQ(form.PageModel().Zoom(), 80);
}

// A layer picture that cannot be read: the page stays in its mode, one message names
// the file.
TEST_F(PreviewReducedTest, UnreadableLayerPictureUndoesTheSwitch) {
    TForm1 form({picture("a.jpg", 400, 300, Qt::blue), picture("b.png", 96, 48, Qt::green)});
    TErrorBoxes boxes;
    const QStringList& messages = boxes.Texts;
    const TLayer before = form.Document().Layers[1];
    const QString caption = form.windowTitle();
    ASSERT_TRUE(QFile::remove(AppFolders().WorkFolder + "Hs1.bmp"));
    form.S1Click();
    EXPECT_EQ(form.Page().ViewScale, 1.0L);
    EXPECT_FALSE(form.Controls().S1->isChecked());
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(form.Document().Layers[1].ImgW, before.ImgW);
    EXPECT_EQ(form.Page().Bitmaps.PageImage.size(), QSize(794, 1123));
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "SmallMode", -1), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Hs1.bmpは開けません。"))) << messages[0].toStdString();
}

// A layer picture that cannot be written: the switch is undone whole, every layer's
// geometry and every work file as before.
TEST_F(PreviewReducedTest, UnwritableLayerPictureUndoesTheSwitchWhole) {
    TForm1 form({picture("a.jpg", 400, 300, Qt::blue), picture("b.png", 96, 48, Qt::green)});
    TErrorBoxes boxes;
    TDocument& doc = form.Document();
    TLayer& text = doc.Layers[2];
    text.Existence = 1, text.LayerType = lkText, text.ImgPosition = 2;
    text.ImgX = 101, text.ImgY = 351, text.ImgW = 200, text.ImgH = 200;
    text.Text.TextLines = {QStringLiteral("縮小")};
    text.Text.Font.Height = -20;
    form.S1Click();
    ASSERT_EQ(form.Page().ViewScale, 0.5L);
    ASSERT_EQ(text.ImgW, 100);
    const QString work = AppFolders().WorkFolder;
    const QByteArray hs1 = ReadFile(work + "Hs1.bmp");
    const auto rects = [&doc] {
        return QList<QRect>{QRect(doc.Layers[1].ImgX, doc.Layers[1].ImgY, doc.Layers[1].ImgW, doc.Layers[1].ImgH),
                            QRect(doc.Layers[2].ImgX, doc.Layers[2].ImgY, doc.Layers[2].ImgW, doc.Layers[2].ImgH)};
    };
    const QList<QRect> before = rects();
    // The top layer's picture cannot take its place.
    ASSERT_TRUE(QFile::remove(work + "Hs2.bmp"));
    ASSERT_TRUE(QDir(work).mkpath("Hs2.bmp/held"));

    form.S1Click();
    EXPECT_EQ(form.Page().ViewScale, 0.5L);
    EXPECT_TRUE(form.Controls().S1->isChecked());
    EXPECT_EQ(rects(), before);
    EXPECT_EQ(ReadFile(work + "Hs1.bmp"), hs1) << "the layer below keeps its picture at the mode's scale";
    EXPECT_TRUE(QDir(work).entryList({"*.new", "*.old", "*.part"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_TRUE(boxes.Texts[0].endsWith(QStringLiteral("縮小モードを切り替えられませんでした。"))) << boxes.Texts[0].toStdString();

    // Once the picture can be written the switch goes through.
    QDir(work + "Hs2.bmp").removeRecursively();
    form.S1Click();
    EXPECT_EQ(form.Page().ViewScale, 1.0L);
    EXPECT_EQ(text.ImgW, 200);
}

// The preview shows the page; its close box hides it and remembers that for the next
// start; the command brings it back.
TEST_F(PreviewReducedTest, PreviewWindowShowsThePageAndRemembersItsCloseBox) {
    TForm1 form({picture("a.jpg", 400, 300, Qt::blue)});
    form.show();
    ShowPreviewWindow();
    TFormPv* preview = form.PreviewWindow();
    ASSERT_NE(preview, nullptr);
    preview->resize(110, 137);
    QApplication::processEvents();
    const QImage shown = preview->Buffer();
    ASSERT_EQ(shown.size(), QSize(110, 137));
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(192, 192, 192));
    EXPECT_EQ(shown.pixelColor(9 + 80, 4 + 120), QColor(255, 255, 255));
    // The working image lies at the printable area's top-left corner, in blue.
    EXPECT_GT(shown.pixelColor(9 + 20, 4 + 15).blue(), 200);

    preview->close();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "PreviewOn", -1), 0);
    EXPECT_EQ(form.Controls().P1->text(), QStringLiteral("プレビューを表示(&P)"));

    form.P1Click();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "PreviewOn", -1), 1);
    EXPECT_EQ(form.Controls().P1->text(), QStringLiteral("プレビューを隠す(&P)"));
}

} // namespace

namespace {

// The preview's frame position and client size as the settings file holds them.
QRect storedPreviewGeometry(const IniFile& ini) {
    return QRect(ini.ReadInteger(SettingsSection, "PreviewLeft", -1), ini.ReadInteger(SettingsSection, "PreviewTop", -1),
                 ini.ReadInteger(SettingsSection, "PreviewWidth", -1),
                 ini.ReadInteger(SettingsSection, "PreviewHeight", -1));
}

void writePreviewGeometry(IniFile& ini, const QRect& kept) {
    ini.WriteInteger(SettingsSection, "PreviewLeft", kept.x());
    ini.WriteInteger(SettingsSection, "PreviewTop", kept.y());
    ini.WriteInteger(SettingsSection, "PreviewWidth", kept.width());
    ini.WriteInteger(SettingsSection, "PreviewHeight", kept.height());
}

} // namespace

// The preview's frame sits where it was left, start after start, also when it is hidden
// and shown again, and at a top of 0; a place off every screen comes back onto the
// primary one. Its place is given before it has a native window: a window manager reads
// a place given later, before it has framed the window, as the client area's.
TEST_F(PreviewReducedTest, ThePreviewKeepsItsPlaceOverRestarts) {
    IniFile ini = settings();
    const auto start = [] {
        auto form = std::make_unique<TForm1>(QStringList{});
        form->show();
        ShowPreviewWindow();
        QApplication::processEvents();
        return form;
    };
    const auto quit = [](std::unique_ptr<TForm1>& form) {
        form->close();
        form.reset();
    };
    for (const QRect& kept : {QRect(300, 200, 120, 150), QRect(500, 0, 130, 140)}) {
        writePreviewGeometry(ini, kept);
        for (int run = 0; run < 3; ++run) {
            auto form = std::make_unique<TForm1>(QStringList{});
            const TFormPv* preview = form->PreviewWindow();
            EXPECT_FALSE(preview->testAttribute(Qt::WA_WState_Created));
            EXPECT_EQ(preview->pos(), kept.topLeft()) << run;
            form->show();
            ShowPreviewWindow();
            QApplication::processEvents();
            EXPECT_EQ(preview->frameGeometry().topLeft(), kept.topLeft()) << run;
            EXPECT_EQ(preview->size(), kept.size()) << run;
            quit(form);
            EXPECT_EQ(storedPreviewGeometry(ini), kept) << run;
        }
    }

    auto form = start();
    TFormPv* preview = form->PreviewWindow();
    preview->move(410, 260);
    QApplication::processEvents();
    form->P1Click();
    form->P1Click();
    QApplication::processEvents();
    EXPECT_EQ(preview->frameGeometry().topLeft(), QPoint(410, 260));
    quit(form);
    EXPECT_EQ(storedPreviewGeometry(ini).topLeft(), QPoint(410, 260));
    form = start();
    EXPECT_EQ(form->PreviewWindow()->frameGeometry().topLeft(), QPoint(410, 260));
    quit(form);

    // Off the screen, or mostly off it with its title bar still showing: back just inside
    // the nearest edge, frame and all, at its own size, not over the main window's menu in
    // the corner.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = storedPreviewGeometry(ini).size();
    struct Case { QPoint stored; std::function<QPoint(QSize frame)> placed; };
    const Case cases[] = {
        {{-4000, 260}, [&](QSize) { return QPoint(screen.left(), 260); }},
        {{300, screen.bottom() - 40}, [&](QSize frame) { return QPoint(300, screen.bottom() + 1 - frame.height()); }},
        {{screen.right() - 50, 200}, [&](QSize frame) { return QPoint(screen.right() + 1 - frame.width(), 200); }},
    };
    for (const Case& c : cases) {
        ini.WriteInteger(SettingsSection, "PreviewLeft", c.stored.x());
        ini.WriteInteger(SettingsSection, "PreviewTop", c.stored.y());
        form = start();
        const QWidget* preview = form->PreviewWindow();
        const QPoint placed = c.placed(preview->frameGeometry().size());
        EXPECT_TRUE(ServeUntil([&] { return preview->frameGeometry().topLeft() == placed; }))
            << c.stored.x() << "," << c.stored.y() << ": " << preview->frameGeometry().x() << ","
            << preview->frameGeometry().y();
        EXPECT_EQ(preview->size(), size);
        quit(form);
    }
}

// The preview's caption shows nothing: a window without a title would be shown under the
// program's name.
TEST_F(PreviewReducedTest, ThePreviewCaptionIsEmpty) {
    TForm1 form({});
    form.show();
    ShowPreviewWindow();
    const QString title = form.PreviewWindow()->windowHandle()->title();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
}
