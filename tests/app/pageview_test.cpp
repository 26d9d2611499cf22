/*
 * Drives the main window's page view. Each test builds a TForm1 over a fresh settings folder, then
 * picks a paper from ComboBox3. It checks pixels of PaintBox1's grab, the page bitmaps or the
 * settings file. A polling timer answers modal boxes, so error paths never block, and it keeps
 * their texts in messages. start() must run before ui is used; the fallback test writes settings
 * first so the window starts from them.
 */
#include "settings/appsettings.h"
#include "settings/appoptions.h"
#include "app/form1.h"
#include "app/pageview.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/inifile.h"
#include "platform/messagetext.h"
#include "printing/pagebackground.h"
#include "ui_mainwindow.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Rgb = std::array<int, 3>;
// Exact RGB triples compared with ==, so any change to a drawing colour fails the checks.
const Rgb kGrid{240, 240, 240}, kHalf{249, 249, 249}, kFrame{160, 160, 255}, kWhite{255, 255, 255};

// Drops alpha so pixels compare as Rgb triples whatever the image's format.
Rgb rgbOf(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// The main window on a fresh settings folder, with every error box answered at once and
// its text kept, and every other dialog cancelled.
class PageViewTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        settingsFolder = appData.path() + "/Tovren/";
        answerer.setInterval(5);
        // Modal loops still dispatch timer events, so this runs inside any exec(). A box found on
        // a 5 ms tick is recorded and then accepted, and the test goes on.
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject(); // the support library's paper-size dialog: nothing changed
            }
        });
        answerer.start();
    }
    void TearDown() override {
        // The window is destroyed before the base class tears down, so it never outlives what
        // WindowTest set up.
        form.reset();
        WindowTest::TearDown();
    }

    // Started with the printer geometry of a machine without a printer, whatever
    // printer this one has, so the printable frame is known to the pixel.
    void start() {
        form = std::make_unique<TForm1>(QStringList());
        ui = &form->Controls();
        // Set after the window exists but before the paper choice, which lays the A4 page out with
        // these values.
        AppOptions().NonPrintableW = 69;
        AppOptions().NonPrintableH = 109;
        form->PageModel().SetPageValue(TQuickRep::TopMargin, 3.033888888888889L);
        form->PageModel().SetPageValue(TQuickRep::LeftMargin, 3.457222222222222L);
        choosePaper(QStringLiteral("A4 210x297mm"));
    }
    void choosePaper(const QString& entry) {
        const int index = ui->ComboBox3->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        ui->ComboBox3->setCurrentIndex(index);
        // setCurrentIndex emits no activated signal, so it is raised by hand to act like a user's
        // pick. The ASSERT above leaves only this helper, not the test.
        emit ui->ComboBox3->activated(index);
    }
    QImage shown() { return ui->PaintBox1->grab().toImage(); }

    QString settingsFolder;
    QTimer answerer;
    QStringList messages;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;
};

TEST_F(PageViewTest, StartsOnAnA4PageWithGridAndFrameAndRedrawsForAnotherPaper) {
    start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(ui->ComboBox3->count(), 7);
    EXPECT_EQ(ui->ComboBox3->currentText(), QStringLiteral("A4 210x297mm"));
    // These sizes equal millimetres at 96 pixels per inch, rounded. For example, 210 × 96 / 25.4 ≈
    // 793.7 gives 794, and 297 gives 1123. The card's 559 × 378 follows the same way.
    EXPECT_EQ(ui->PaintBox1->size(), QSize(794, 1123));

    const QRect frame = form->Page().Shape1;
    // The frame is drawn out to x + width and y + height. That puts it on columns 13 and 780 and
    // on rows 11 and 1092, so column 781 is page again.
    ASSERT_EQ(frame, QRect(13, 11, 767, 1081));
    const QImage a4 = shown();
    ASSERT_EQ(a4.size(), QSize(794, 1123));
    EXPECT_EQ(rgbOf(a4, 500, 37), kGrid);
    EXPECT_EQ(rgbOf(a4, 500, 56), kHalf);
    EXPECT_EQ(rgbOf(a4, 605, 500), kGrid);
    // Row 1097 lies below the frame's bottom at 1092, so the grid also covers the page outside the
    // frame.
    EXPECT_EQ(rgbOf(a4, 600, 1097), kGrid);
    EXPECT_EQ(rgbOf(a4, 13, 600), kFrame);
    EXPECT_EQ(rgbOf(a4, 780, 600), kFrame);
    EXPECT_EQ(rgbOf(a4, 600, 11), kFrame);
    EXPECT_EQ(rgbOf(a4, 600, 1092), kFrame);
    EXPECT_EQ(rgbOf(a4, 781, 600), kWhite);
    EXPECT_EQ(rgbOf(a4, 600, 600), kWhite);

    // The page is what the window shows in its page area.
    form->show();
    const QImage window = form->grab().toImage();
    // Page point (60, 37) is a grid pixel with white below it. Finding the same pair in the
    // window's grab shows the page area displays PaintBox1 unchanged.
    const QPoint onWindow = ui->PaintBox1->mapTo(form.get(), QPoint(60, 37));
    ASSERT_TRUE(window.rect().contains(onWindow));
    EXPECT_EQ(rgbOf(window, onWindow.x(), onWindow.y()), kGrid);
    EXPECT_EQ(rgbOf(window, onWindow.x(), onWindow.y() + 1), kWhite);

    choosePaper(QStringLiteral("はがき横 148x100mm"));
    EXPECT_EQ(ui->PaintBox1->size(), QSize(559, 378));
    EXPECT_EQ(form->Page().Bitmaps.PageImage.size(), QSize(559, 378));
    // The chosen paper is already in the settings file right after the pick.
    EXPECT_EQ(settings().ReadString(SettingsSection, "PaperSizeName", ""), QStringLiteral("はがき横 148x100mm"));
    const QImage card = shown();
    EXPECT_EQ(card.size(), QSize(559, 378));
    EXPECT_EQ(rgbOf(card, 300, 37), kGrid);
    EXPECT_EQ(rgbOf(card, 300, 300), kWhite);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PageViewTest, LayersComposeOntoThePageInZOrder) {
    start();
    TDocument& doc = form->Document();
    auto addPlain = [&](int n, int z, QRect r, QColor colour) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = lkImage;
        l.ImgPosition = z;
        l.ImgX = r.x(), l.ImgY = r.y(), l.ImgW = r.width(), l.ImgH = r.height();
        QImage cache(r.size(), QImage::Format_BGR888);
        cache.fill(colour);
        // The plain colour is written as a 24-bit bitmap into the layer's work file before the
        // page is recomposed.
        ASSERT_TRUE(WriteBmp24File(TWorkFiles::Hs(n), cache));
    };
    // Layer numbers and z positions are crossed. The rectangles overlap on x 250–299 and y
    // 150–199, so (260, 160) shows that ImgPosition, not the index, decides the top layer.
    addPlain(3, 1, QRect(100, 100, 200, 100), Qt::red);
    addPlain(1, 2, QRect(250, 150, 100, 100), Qt::blue);
    RecomposePage();
    const QImage page = shown();
    EXPECT_EQ(rgbOf(page, 120, 120), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbOf(page, 260, 160), (Rgb{0, 0, 255})); // the upper layer wins
    EXPECT_EQ(rgbOf(page, 500, 37), kGrid);

    // A paper change keeps the layers on the new page.
    choosePaper(QStringLiteral("A5 148x210mm"));
    EXPECT_EQ(rgbOf(shown(), 120, 120), (Rgb{255, 0, 0}));
}

TEST_F(PageViewTest, WorkingFigureInItsViewAndDrawnOnThePageWhileDragged) {
    start();
    TLayer& element = form->Document().Layers[0];
    element.LayerType = lkFigure;
    element.Figure.BoxBrushColor = 0x000000FF; // red
    ui->Image1->setGeometry(200, 300, 40, 30);
    // View centre (20, 15) lands on the page at (200 + 20, 300 + 15) = (220, 315), which is
    // checked below.
    RenderWorkingElement();
    const QImage view = ui->Image1->pixmap().toImage();
    ASSERT_EQ(view.size(), QSize(40, 30));
    EXPECT_EQ(rgbOf(view, 20, 15), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbOf(view, 39, 29), (Rgb{0, 0, 255})); // the working element's frame

    DrawWorkingElementOnPage(ui->Image1, false);
    EXPECT_FALSE(ui->Image1->isVisible());
    // PageDisplay carries the dragged figure over the grid, while PageImage stays white there.
    const QImage& display = form->Page().Bitmaps.PageDisplay;
    EXPECT_EQ(rgbOf(display, 220, 315), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbOf(display, 500, 37), kGrid);
    // The page itself is untouched, and an ordinary repaint shows it again.
    EXPECT_EQ(rgbOf(form->Page().Bitmaps.PageImage, 220, 315), kWhite);
    EXPECT_EQ(rgbOf(shown(), 220, 315), kWhite);
}

TEST_F(PageViewTest, PaperBeyondTheSaneRangeFallsBackToA4) {
    IniFile ini = settings();
    // The settings folder does not exist yet in a fresh start, so it is made before the sizes are
    // written.
    QDir().mkpath(settingsFolder);
    ini.WriteInteger(SettingsSection, "PaperSizeUserWidth", 5000);
    ini.WriteInteger(SettingsSection, "PaperSizeUserHeight", 5000);
    start();
    // Drops any texts start() gathered, so exactly one refusal box must follow the pick.
    messages.clear();
    choosePaper(QStringLiteral("ユーザー定義"));
    EXPECT_EQ(messages, QStringList{MessageText(PageSizeRefusedMessage)});
    EXPECT_EQ(ui->ComboBox3->currentText(), QStringLiteral("A4 210x297mm"));
    EXPECT_EQ(ui->PaintBox1->size(), QSize(794, 1123));
    EXPECT_EQ(settings().ReadString(SettingsSection, "PaperSizeName", ""), QStringLiteral("A4 210x297mm"));
}

TEST_F(PageViewTest, UserSizeMissingAsksThenFallsBackToA4) {
    start();
    choosePaper(QStringLiteral("ユーザー定義"));
    // With no user size stored, two boxes come in turn before the pick falls back to A4.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ユーザー定義サイズが定義されていません。")));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("0以下のサイズは設定出来ません。")));
    EXPECT_EQ(ui->ComboBox3->currentText(), QStringLiteral("A4 210x297mm"));
}

} // namespace
