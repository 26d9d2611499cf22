// The mouse on the real main window: pressing, moving and releasing on the page as a
// user does (QTest), the popup menus answered by the keyboard, the wheel sent to the page.

#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "app/toolicons.h"
#include "app/form1.h"
#include "app/pageview.h"
#include "settings/modeflags.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/inifile.h"
#include "platform/pngimage.h"
#include "ui_mainwindow.h"
#include "testfiles.h"
#include "testpictures.h"
#include "urlrecorder.h"
#include "windowtest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kWhite(255, 255, 255);

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

class PageMouseWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;
    QTimer answerer;
    QStringList messages;
    // Called with each popup menu as it opens; closes it with Escape when unset.
    std::function<void(QMenu*)> onMenu;
    QStringList menusOpened;

    void SetUp() override {
        WindowTest::SetUp();
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menusOpened << menu->objectName();
                if (onMenu)
                    onMenu(menu);
                else
                    QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        answerer.start();
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }

    // A picture of one colour: a PNG is drawn over the page beneath it, a BMP as it is.
    QString picture(const QString& name, int w, int h, const QColor& colour) {
        const QImage image = SolidPicture(w, h, colour);
        const QString file = pictures.filePath(name);
        if (name.endsWith(".bmp"))
            EXPECT_TRUE(WriteBmp24File(file, image));
        else
            WriteFile(file, EncodePng(image));
        return file;
    }
    QString png(const QString& name, int w, int h, const QColor& colour) { return picture(name, w, h, colour); }
    void start(const QStringList& files) {
        form = std::make_unique<TForm1>(files);
        ui = &form->Controls();
        // Tall enough to show the page's upper half, where the clicks land.
        form->resize(900, 800);
        form->show();
        QCoreApplication::processEvents();
    }
    // Chooses the item when the menu opens, as the keyboard does.
    void choose(QAction* item) {
        onMenu = [item](QMenu* menu) {
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        };
    }
    QImage pageShown() const { return ui->PaintBox1->grab().toImage(); }
    QColor onWindow(QPoint pagePoint) const {
        return form->grab().toImage().pixelColor(ui->PaintBox1->mapTo(form.get(), pagePoint));
    }
    void wheel(QPoint pagePoint, int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* viewport = ui->ScrollBox1->viewport();
        const QPoint global = ui->PaintBox1->mapToGlobal(pagePoint);
        QWheelEvent event(viewport->mapFromGlobal(global), global, QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
    // A stored layer of the kind, drawn on the page from its cache.
    void addLayer(int n, int z, TLayerKind kind, QRect r, const QColor& colour) {
        TLayer& l = form->Document().Layers[n];
        l.Existence = 1;
        l.LayerType = kind;
        l.ImgPosition = z;
        l.ImgX = r.x(), l.ImgY = r.y(), l.ImgW = r.width(), l.ImgH = r.height();
        l.Text.TextLines = QStringList{"x"};
        QImage cache(r.size(), QImage::Format_BGR888);
        cache.fill(colour);
        ASSERT_TRUE(WriteBmp24File(TWorkFiles::Hs(n), cache));
    }
};

// A press, moves and a release on the real window: the element follows the pointer by
// exactly its travel, the page shows it there while it moves and after it is dropped.
// A picture drawn as it is and one drawn over the page beneath it take different paths.
class PageMouseDragTest : public PageMouseWindowTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Kinds, PageMouseDragTest, ::testing::Values("b.bmp", "b.png"));

TEST_P(PageMouseDragTest, DraggingTheWorkingElement) {
    start({png("a.png", 300, 200, kGreen), picture(GetParam(), 96, 48, kRed)});
    ASSERT_EQ(form->Document().Layers[0].HsPng, QString(GetParam()).endsWith(".png") ? 1 : 0);
    QLabel* image1 = ui->Image1;
    const QRect before = image1->geometry();
    ASSERT_EQ(before.size(), QSize(96, 48));

    // Pressed and released without moving: the element stays and is shown again.
    QTest::mousePress(image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(QWidget::mouseGrabber(), ui->PaintBox1);
    QTest::mouseRelease(ui->PaintBox1, Qt::LeftButton, {}, before.topLeft() + QPoint(10, 10));
    EXPECT_EQ(image1->geometry(), before);
    EXPECT_FALSE(image1->isHidden());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    const QPoint grab = before.topLeft() + QPoint(30, 20);
    QTest::mousePress(image1, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(image1->cursor().shape(), Qt::DragMoveCursor);
    EXPECT_EQ(ui->ComboBox2->currentIndex(), 0);
    for (const QPoint step : {QPoint(40, 30), QPoint(200, 250), QPoint(350, 420)})
        QTest::mouseMove(ui->PaintBox1, grab + step);
    const QRect moved = before.translated(350, 420);
    EXPECT_TRUE(image1->isHidden());
    EXPECT_EQ(image1->geometry(), moved);
    // While it moves the page picture holds it at its new place and the layer below
    // where it was.
    const QImage during = pageShown();
    EXPECT_TRUE(near(during.pixelColor(moved.center()), kRed));
    EXPECT_TRUE(near(during.pixelColor(before.center()), kGreen));
    EXPECT_FALSE(near(form->Page().Bitmaps.PageImage.pixelColor(moved.center()), kRed)); // nothing recomposed

    QTest::mouseRelease(ui->PaintBox1, Qt::LeftButton, {}, grab + QPoint(350, 420));
    EXPECT_EQ(image1->geometry(), moved);
    EXPECT_FALSE(image1->isHidden());
    EXPECT_NE(image1->cursor().shape(), Qt::DragMoveCursor);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(form->Page().ElementDragging);
    EXPECT_TRUE(near(onWindow(moved.center()), kRed));
    EXPECT_TRUE(near(onWindow(before.center()), kGreen));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A figure is drawn again at every step over what lies below it: multiplied over the
// green layer it turns black, over white paper it is red.
TEST_F(PageMouseWindowTest, ADraggedFigureBlendsWithThePageAtEveryStep) {
    start({});
    const QRect layer(100, 100, 200, 200);
    addLayer(1, 1, lkImage, layer, kGreen);
    RecomposePage();
    TLayer& figure = form->Document().Layers[0];
    figure.LayerType = lkFigure;
    figure.Figure.BoxBrushColor = 0x000000FF; // red
    figure.Figure.BoxPaintOp = 3;             // multiply
    form->Document().ElementCaption = QStringLiteral("図形レイヤー");
    ui->Image1->setGeometry(layer.right() + 100, layer.y(), 40, 30);
    RenderWorkingElement();
    ui->Image1->show();

    QTest::mousePress(ui->Image1, Qt::LeftButton, {}, QPoint(20, 15));
    const QPoint start = ui->Image1->geometry().topLeft() + QPoint(20, 15);
    QTest::mouseMove(ui->PaintBox1, layer.center());
    EXPECT_EQ(pageShown().pixelColor(layer.center()), QColor(0, 0, 0));
    QTest::mouseMove(ui->PaintBox1, start + QPoint(0, 300));
    EXPECT_EQ(pageShown().pixelColor(start + QPoint(0, 300)), kRed);
    EXPECT_TRUE(near(pageShown().pixelColor(layer.center()), kGreen));
    QTest::mouseRelease(ui->PaintBox1, Qt::LeftButton, {}, start + QPoint(0, 300));
    EXPECT_EQ(ui->Image1->pixmap().toImage().pixelColor(20, 15), kRed);
}

// Clicks on the page: on a layer's border nothing, inside it the layer becomes the
// working element and the former working element a layer.
TEST_F(PageMouseWindowTest, AClickInsideALayerMakesItTheWorkingElement) {
    const QString a = png("a.png", 300, 200, kGreen);
    const QString b = png("b.png", 96, 48, kRed);
    start({a, b});
    TDocument& doc = form->Document();
    const QRect layer(doc.Layers[1].ImgX, doc.Layers[1].ImgY, doc.Layers[1].ImgW, doc.Layers[1].ImgH);
    QTest::mouseClick(ui->PaintBox1, Qt::LeftButton, {}, QPoint(layer.right() + 1, 150));
    EXPECT_EQ(doc.Layers[0].FileName, b);
    QTest::mouseClick(ui->PaintBox1, Qt::MiddleButton, {}, QPoint(250, 150));
    EXPECT_EQ(doc.Layers[0].FileName, b);
    QTest::mouseClick(ui->PaintBox1, Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(ui->Image1->geometry(), layer);
    EXPECT_EQ(doc.Layers[2].FileName, b);
    EXPECT_EQ(form->focusWidget(), ui->BitBtn2);

    // Nothing reacts while resize mode is on.
    ResizeMode = true;
    QTest::mouseClick(ui->PaintBox1, Qt::LeftButton, {}, QPoint(layer.x() + 5, layer.y() + 5));
    ResizeMode = false;
    EXPECT_EQ(doc.Layers[0].FileName, a);
}

// The layer menu follows the layer's kind; deleting from it closes the gap in the z-order
// and takes the layer off the page; the page menu opens where no layer lies.
TEST_F(PageMouseWindowTest, TheLayerMenu) {
    start({png("a.png", 60, 40, kRed)});
    TDocument& doc = form->Document();
    addLayer(3, 1, lkImage, QRect(100, 300, 100, 100), Qt::blue);
    addLayer(5, 2, lkText, QRect(300, 300, 100, 100), kGreen);
    addLayer(6, 3, lkFigure, QRect(500, 300, 100, 100), Qt::yellow);
    RecomposePage();
    ASSERT_TRUE(near(pageShown().pixelColor(150, 350), QColor(Qt::blue)));

    const struct {
        QPoint at;
        bool editFigure, openInWindow;
    } kinds[] = {{{150, 350}, false, true}, {{350, 350}, false, false}, {{550, 350}, true, false}};
    for (const auto& k : kinds) {
        bool e6 = !k.editFigure, w4 = !k.openInWindow;
        onMenu = [&](QMenu* menu) {
            e6 = ui->E6->isVisible();
            w4 = ui->W4->isVisible();
            QTest::keyClick(menu, Qt::Key_Escape);
        };
        QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, k.at);
        EXPECT_EQ(e6, k.editFigure) << k.at.x();
        EXPECT_EQ(w4, k.openInWindow) << k.at.x();
    }
    EXPECT_EQ(menusOpened, QStringList({"PopupMenu1", "PopupMenu1", "PopupMenu1"}));
    EXPECT_EQ(doc.Layers[3].Existence, 1); // closed without a choice: nothing happened

    QLabel* count = form->findChild<QLabel*>("StatusPanel3");
    ASSERT_NE(count, nullptr);
    form->UpdateStatusBar();
    EXPECT_EQ(count->text(), "レイヤー数4");
    choose(ui->Delete2);
    QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, QPoint(150, 350));
    EXPECT_EQ(doc.Layers[3].Existence, 0);
    EXPECT_EQ(count->text(), "レイヤー数3");
    EXPECT_EQ(doc.Layers[5].ImgPosition, 1);
    EXPECT_EQ(doc.Layers[6].ImgPosition, 2);
    EXPECT_EQ(pageShown().pixelColor(150, 350), kWhite);
    EXPECT_TRUE(QFile::exists(TWorkFiles::Hs(3)));

    // Bring to front makes the layer the working element, as a left click does.
    choose(ui->F1);
    QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, QPoint(550, 350));
    EXPECT_EQ(doc.Layers[0].LayerType, lkFigure);
    EXPECT_EQ(doc.Layers[6].Existence, 0);

    menusOpened.clear();
    onMenu = nullptr;
    QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, QPoint(700, 500));
    EXPECT_EQ(menusOpened, QStringList{"PopupMenu4"});
    // The working element's own menu.
    menusOpened.clear();
    QTest::mouseClick(ui->Image1, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(menusOpened, QStringList{"PopupMenu2"});
}

// "ウィンドウで開く" hands a fresh copy of the layer's source to the desktop; when the copy
// cannot be made, or the desktop has no program for it, the user is told and nothing is
// opened.
TEST_F(PageMouseWindowTest, OpeningALayerInAWindow) {
    start({png("a.png", 120, 80, kGreen), png("b.png", 40, 30, kRed)});
    TDocument& doc = form->Document();
    const QPoint inside(doc.Layers[1].ImgX + 100, doc.Layers[1].ImgY + 60);
    const QString copy = AppFolders().WorkFolder + "TovrenKwdTemp.png";
    choose(ui->W4);
    {
        const TDesktopOpenerStandIn noOpener;
        TUrlRecorder viewer;
        QDesktopServices::setUrlHandler("file", &viewer, "open");
        QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, inside);
        QDesktopServices::unsetUrlHandler("file");
        ASSERT_EQ(viewer.Opened, QList<QUrl>{QUrl::fromLocalFile(copy)});
        EXPECT_EQ(QImage(copy).pixelColor(5, 5), kGreen);
        EXPECT_TRUE(messages.isEmpty());

        // A desktop with nothing to start: the user is told which picture did not open.
        QDesktopServices::setUrlHandler("file", &viewer, "noProgram");
        QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, inside);
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(messages, QStringList{"a.pngは開けません。"});
        messages.clear();
    }
    {
        // The desktop's opener starts and fails (no program set for the type): said once
        // it has ended, while the window did not wait for it.
        const TDesktopOpenerStandIn failing(4);
        QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, inside);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 60000));
        EXPECT_EQ(messages, QStringList{"a.pngは開けません。"});
        EXPECT_EQ(failing.Opened(), QStringList{copy});
        messages.clear();
    }

    const TDesktopOpenerStandIn noOpener;
    TUrlRecorder viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "open");
    ASSERT_TRUE(QFile::remove(TWorkFiles::Img(1, ".png")));
    QTest::mouseClick(ui->PaintBox1, Qt::RightButton, {}, inside);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(viewer.Opened.isEmpty());
    EXPECT_EQ(messages, QStringList{"a.pngは開けません。"});
    EXPECT_FALSE(QFile::exists(copy));
}

// Resize mode with the handle at the bottom-right corner, applied with the open button.
TEST_F(PageMouseWindowTest, ResizingWithAHandleAndApplying) {
    start({picture("b.bmp", 96, 48, kRed)});
    const QRect before = ui->Image1->geometry();
    ui->Z1->trigger();
    ASSERT_TRUE(ResizeMode);
    EXPECT_TRUE(ui->Image1->isHidden());
    EXPECT_EQ(ui->Image2->geometry(), before);
    EXPECT_EQ(ui->Shape3->geometry(), before);
    EXPECT_EQ(ui->Shape2->geometry(), QRect(QPoint(0, 0), ui->PaintBox1->size()));
    EXPECT_EQ(ui->ShapeP8->pos(), ResizeHandlePosition(TFrame::Of(before), 8, QSize(5, 5)));
    EXPECT_EQ(ui->BitBtn4->text(), "OK");
    EXPECT_EQ(ui->BitBtn1->text(), "ｷｬﾝｾﾙ");
    EXPECT_EQ(ui->BitBtn4->icon().cacheKey(), ToolIcon("ok").cacheKey());
    EXPECT_EQ(ui->BitBtn1->icon().cacheKey(), ToolIcon("cancel").cacheKey());
    EXPECT_EQ(ui->F1->text(), "決定(&Y)");
    EXPECT_EQ(ui->Delete2->text(), "キャンセル(&N)");
    EXPECT_EQ(ui->StatusBar1->currentMessage(), "Shift + 斜め移動で縦横比を固定");
    EXPECT_FALSE(ui->File1->menuAction()->isEnabled());

    QFrame* handle = ui->ShapeP8;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(form->Page().HandleDragging);
    const QPoint pointer = handle->pos() + QPoint(42, 22);
    QTest::mouseMove(handle, QPoint(42, 22));
    const QRect frame(before.topLeft(), QPoint(pointer.x() - 1, pointer.y() - 1));
    EXPECT_EQ(ui->Shape3->geometry(), frame);
    // While the handle moves the page shows the element where it stood.
    EXPECT_TRUE(near(pageShown().pixelColor(before.center()), kRed));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(form->Page().HandleDragging);
    EXPECT_EQ(ui->Image2->geometry(), frame);
    EXPECT_EQ(ui->Image2->pixmap().size(), frame.size());
    EXPECT_EQ(ui->ShapeP8->pos(), ResizeHandlePosition(TFrame::Of(frame), 8, QSize(5, 5)));

    QTest::mouseClick(ui->BitBtn4, Qt::LeftButton);
    EXPECT_FALSE(ResizeMode);
    EXPECT_EQ(ui->Image1->geometry(), frame);
    EXPECT_FALSE(ui->Image1->isHidden());
    for (QWidget* w : {static_cast<QWidget*>(ui->Image2), static_cast<QWidget*>(ui->Shape2),
                       static_cast<QWidget*>(ui->Shape3), static_cast<QWidget*>(ui->ShapeP1)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(ui->BitBtn4->text(), "開く");
    EXPECT_EQ(ui->BitBtn1->text(), "印刷");
    EXPECT_EQ(ui->BitBtn4->icon().cacheKey(), ToolIcon("open").cacheKey());
    EXPECT_EQ(ui->BitBtn1->icon().cacheKey(), ToolIcon("print").cacheKey());
    EXPECT_EQ(ui->F1->text(), "前面に移動(&F)");
    EXPECT_EQ(ui->ComboBox1->currentText(), "----");
    EXPECT_TRUE(ui->File1->menuAction()->isEnabled());
    EXPECT_EQ(ReadBmpFile(AppFolders().WorkFolder + "Image1.bmp").size(), frame.size());
    EXPECT_TRUE(near(onWindow(frame.bottomRight() - QPoint(5, 5)), kRed));
}

// Moving the frame over the page, then cancelling from the frame's menu: the element
// comes back with its bounds and picture. Without Image1.bmp the picture stays as shown.
TEST_F(PageMouseWindowTest, MovingTheFrameAndCancelling) {
    start({picture("b.bmp", 96, 48, kRed)});
    const QRect before = ui->Image1->geometry();
    const QImage picture = ui->Image1->pixmap().toImage();
    for (const bool withRendering : {true, false}) {
        if (!withRendering) {
            ASSERT_TRUE(QFile::remove(AppFolders().WorkFolder + "Image1.bmp"));
        }
        ui->Z1->trigger();
        ASSERT_TRUE(ResizeMode);
        const QPoint at = before.center();
        QTest::mousePress(ui->Shape2, Qt::LeftButton, {}, at);
        EXPECT_TRUE(form->Page().FrameMoving);
        QTest::mouseMove(ui->Shape2, at + QPoint(30, 40));
        EXPECT_EQ(ui->Shape3->geometry(), before.translated(30, 40));
        QTest::mouseRelease(ui->Shape2, Qt::LeftButton, {}, at + QPoint(30, 40));
        EXPECT_EQ(ui->Image2->geometry(), before.translated(30, 40));

        choose(ui->Delete2);
        QTest::mouseClick(ui->Shape2, Qt::RightButton, {}, at);
        EXPECT_FALSE(ResizeMode);
        EXPECT_EQ(ui->Image1->geometry(), before);
        EXPECT_EQ(ui->Image1->pixmap().toImage(), picture) << withRendering;
        EXPECT_EQ(ui->Delete2->text(), "削除(&D)");
    }
}

// The wheel over the element resizes it by the setting in force, elsewhere it scrolls.
TEST_F(PageMouseWindowTest, TheWheel) {
    start({png("b.png", 96, 48, kRed)});
    const QRect before = ui->Image1->geometry();
    wheel(before.center(), -120); // down: larger
    EXPECT_EQ(ui->Image1->size(), QSize(106, 53));
    EXPECT_EQ(ui->ComboBox1->currentText(), "----");
    EXPECT_EQ(ui->Image1->pixmap().size(), QSize(106, 53));

    WriteIniInteger(SettingsSection, "MouseWheelZoomShift", 7);
    wheel(before.center(), 120, Qt::ShiftModifier); // up: smaller by the Shift setting
    EXPECT_EQ(ui->Image1->size(), QSize(92, 46));

    // Shrinking away from under a pointer that stays put goes on resizing.
    const QPoint corner = ui->Image1->geometry().bottomRight() + QPoint(1, 1);
    wheel(corner, 120);
    wheel(corner, 120);
    EXPECT_EQ(ui->Image1->height(), 36);

    QScrollBar* bar = ui->ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    wheel(QPoint(600, 500), -120);
    EXPECT_EQ(bar->value(), 48);
    AppOptions().WheelMode = 0;
    wheel(ui->Image1->geometry().center(), -120);
    EXPECT_EQ(bar->value(), 96);
    EXPECT_EQ(ui->Image1->height(), 36);

    // Over the size and position lists the wheel is the window's as well: it scrolls the
    // page and chooses nothing there.
    AppOptions().WheelMode = 1;
    ASSERT_TRUE(SelectComboText(ui->ComboBox1, "100%"));
    form->ComboBox1Change();
    const QRect element = ui->Image1->geometry();
    ASSERT_EQ(element.size(), QSize(96, 48));
    for (QComboBox* list : {ui->ComboBox1, ui->ComboBox2}) {
        const QString chosen = list->currentText();
        const int scrolled = bar->value();
        const QPointF at(5, 5);
        QWheelEvent event(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &event);
        EXPECT_EQ(list->currentText(), chosen) << list->objectName().toStdString();
        EXPECT_EQ(bar->value(), std::min(scrolled + 48, bar->maximum())) << list->objectName().toStdString();
    }
    EXPECT_EQ(ui->Image1->geometry(), element);
}

// A text element taken into resize mode is drawn with the text box's own font at the
// view scale and its alignment, whatever its stored attributes still say.
TEST_F(PageMouseWindowTest, ATextInResizeModeIsDrawnAsItsBoxShowsIt) {
    start({});
    TDocument& doc = form->Document();
    TTextAttrs text;
    text.TextLines = QStringList{"MM"};
    text.Font.Name = "IPAGothic";
    text.Font.Height = -40;
    text.Alignment = 1; // right
    form->LoadRichEdit(text, -40, QRect(100, 200, 300, 60));
    TLayer& element = doc.Layers[0];
    element.LayerType = lkText;
    element.Text.Font.Height = -11; // stale: the box holds the font
    element.Text.Alignment = 0;
    doc.ElementCaption = QStringLiteral("文字レイヤー");
    ui->Image1->setGeometry(ui->RichEdit1->geometry());

    // The inked part of a picture of the text: right-aligned 40-pixel letters, not the
    // stored 11 pixels at the left.
    auto expectBoxLook = [](const QImage& picture, const char* which) {
        ASSERT_EQ(picture.size(), QSize(300, 60)) << which;
        int left = picture.width(), top = picture.height(), bottom = -1;
        for (int y = 2; y < picture.height() - 2; ++y)
            for (int x = 2; x < picture.width() - 2; ++x)
                if (picture.pixelColor(x, y).value() < 128) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GT(left, 150) << which;
        EXPECT_GT(bottom - top, 20) << which;
    };
    form->Z1Click();
    ASSERT_TRUE(ResizeMode);
    expectBoxLook(doc.WorkBitmap, "resize view");
    // Moving the frame draws the text into the page picture.
    QTest::mousePress(ui->Shape2, Qt::LeftButton, {}, QPoint(150, 230));
    expectBoxLook(form->Page().Bitmaps.ElementDragBitmap, "page picture");
    QTest::mouseRelease(ui->Shape2, Qt::LeftButton, {}, QPoint(150, 230));
    form->CancelResizeMode();
    EXPECT_FALSE(ui->RichEdit1->isHidden());
    EXPECT_EQ(ui->RichEdit1->geometry(), QRect(100, 200, 300, 60));
}

} // namespace
