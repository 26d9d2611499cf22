/*
 * Tests the main window's combined preview. Entering it hides the working element, relabels the
 * open button, the title, the status bar and two menu items, and shows the page as one picture.
 * Printing from the preview keeps the mode, and returning to editing restores every label. The
 * fixture writes a solid green 120 x 80 bitmap to a temporary folder, opens it as the working
 * element, and sets environment variables for the printer's PDF file and resolution. TearDown
 * clears those variables once the window is gone.
 */
#include "app/form1.h"
#include "platform/bmpcodec.h"
#include "platform/inifile.h"
#include "platform/nkprinter.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "errorboxes.h"
#include "testpictures.h"
#include "windowtest.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CombinedPreviewTest : public WindowTest {
protected:
    // Holds the bitmap and the PDF the print writes.
    QTemporaryDir pictures;
    TErrorBoxes errorBoxes;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        qputenv(TNkPrinter::PdfDpiVariable, "100");
        qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(pictures.filePath("page.pdf")));
        ASSERT_TRUE(WriteBmp24File(pictures.filePath("p.bmp"), SolidPicture(120, 80, QColor(20, 160, 40))));
        form = std::make_unique<TForm1>(QStringList{pictures.filePath("p.bmp")});
        ui = &form->Controls();
        form->show();
    }
    void TearDown() override {
        // The window is destroyed before the print variables are cleared and before the base
        // fixture's own teardown.
        form.reset();
        qunsetenv(TNkPrinter::PdfDpiVariable);
        qunsetenv(TNkPrinter::PdfFileVariable);
        WindowTest::TearDown();
    }
};

TEST_F(CombinedPreviewTest, ShowsTheFinishedPageAndGoesBackToEditing) {
    // A stored zoom of 77 lets the test check that entering the preview leaves this setting
    // untouched.
    settings().WriteInteger(SettingsSection, "KwdSaveZoom", 77);
    // Taken before the preview hides Image1, so its centre still marks where the element lies on
    // the page.
    const QRect element = ui->Image1->geometry();
    form->V3Click();
    ASSERT_TRUE(CombinedPreviewMode);
    EXPECT_TRUE(ui->Image1->isHidden());
    EXPECT_EQ(ui->BitBtn4->text(), QStringLiteral("OK"));
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("結合プレビュー"))) << form->windowTitle().toStdString();
    EXPECT_EQ(ui->StatusBar1->currentMessage(), QStringLiteral("OKボタンで戻る／印刷ボタンでこのまま全て印刷"));
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "KwdSaveZoom", 0), 77);
    EXPECT_EQ(ui->F1->text(), QStringLiteral("編集に戻る(&R)"));
    EXPECT_EQ(ui->Delete2->text(), QStringLiteral("印刷(&P)"));
    // The working element is part of the one picture the page shows.
    const QImage& shown = form->Page().Bitmaps.PageDisplay;
    ASSERT_EQ(shown.size(), form->Page().Bitmaps.PageImage.size());
    // The centre shows the bitmap's green, so the element was drawn into the single page picture.
    // The size check above keeps widget coordinates and picture pixels aligned.
    EXPECT_EQ(shown.pixelColor(element.center()), QColor(20, 160, 40));

    // The print button prints everything without asking.
    form->PrinterSetupOverride = [] { return true; };
    form->BitBtn1Click();
    EXPECT_TRUE(QFile::exists(pictures.filePath("page.pdf")));
    EXPECT_TRUE(CombinedPreviewMode);

    // "編集に戻る(&R)" is the open button's return to editing.
    ui->F1->trigger();
    EXPECT_FALSE(CombinedPreviewMode);
    EXPECT_FALSE(ui->Image1->isHidden());
    EXPECT_EQ(ui->BitBtn4->text(), QStringLiteral("開く"));
    EXPECT_EQ(ui->F1->text(), QStringLiteral("前面に移動(&F)"));
    EXPECT_EQ(ui->StatusBar1->currentMessage(), QString());
    EXPECT_TRUE(errorBoxes.Texts.isEmpty()) << errorBoxes.Texts.join('|').toStdString();
}

TEST_F(CombinedPreviewTest, DoubleClicksOnAndOffTheElement) {
    const QRect r = ui->Image1->geometry();
    form->PaintBox1DblClick(r.center());
    EXPECT_FALSE(CombinedPreviewMode);
    // The element's left edge is not inside it.
    form->PaintBox1DblClick(QPoint(r.left(), r.center().y()));
    EXPECT_TRUE(CombinedPreviewMode);
    form->PaintBox1DblClick(r.center());
    EXPECT_FALSE(CombinedPreviewMode);
    EXPECT_TRUE(IgnoreNextPageClick);
    // A point 5 pixels past the bottom-right corner lies outside the element, so the preview
    // starts again.
    form->PaintBox1DblClick(r.bottomRight() + QPoint(5, 5));
    EXPECT_TRUE(CombinedPreviewMode);
    form->BitBtn4Click();
    EXPECT_FALSE(CombinedPreviewMode);
}

TEST_F(CombinedPreviewTest, InReducedModeTheSettingComesBack) {
    settings().WriteInteger(SettingsSection, "KwdSaveZoom", 100);
    // Reduced mode is turned on first, yet the preview still fills the full page image size.
    form->S1Click();
    form->V3Click();
    ASSERT_TRUE(CombinedPreviewMode);
    EXPECT_EQ(form->Page().Bitmaps.PageDisplay.size(), form->Page().Bitmaps.PageImage.size());
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "KwdSaveZoom", 0), 100);
    form->BitBtn4Click();
    // Turns reduced mode back off after leaving the preview.
    form->S1Click();
}

} // namespace
