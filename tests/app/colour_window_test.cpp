#include "app/form1.h"
#include "document/workfiles.h"
#include "imaging/formcl.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "errorboxes.h"
#include "testfiles.h"
#include "windowtest.h"
#include "ui_formcl.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window started with one picture, every error box answered at once and its
// text kept.
class ColourWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures;
    TErrorBoxes errorBoxes;
    QStringList& messages = errorBoxes.Texts;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;

    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }

    // Blue rising to the right, red downwards: every turn and every colour change shows.
    static QImage Picture() {
        QImage image(60, 40, QImage::Format_BGR888);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                image.setPixelColor(x, y, QColor(40 + 4 * y, 90, 30 + 3 * x));
        return image;
    }
    void Start(const QString& file) {
        form = std::make_unique<TForm1>(QStringList{file});
        ui = &form->Controls();
    }
    QString Bmp() {
        const QString path = pictures.filePath("p.bmp");
        EXPECT_TRUE(WriteBmp24File(path, Picture()));
        return path;
    }
    QString Jpeg(const QByteArray& bytes) {
        WriteFile(pictures.filePath("p.jpg"), bytes);
        return pictures.filePath("p.jpg");
    }
    QImage Pixels() const { return form->Document().WorkingImage.Bmp.ToImage(); }
    QAction* Item(const char* name) const { return form->MenuItem(name); }
    // The page as the page box paints it, at the working element's centre.
    QColor PageAtElement() const {
        return form->Page().Bitmaps.PageImage.pixelColor(ui->Image1->geometry().center());
    }
    static bool Grey(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() != c.green() || c.green() != c.blue())
                    return false;
            }
        return true;
    }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(ColourWindowTest, GrayscaleFromTheMenuAndBackThroughTheUndoItems) {
    Start(Bmp());
    TDocument& doc = form->Document();
    const QImage original = Pixels();
    EXPECT_FALSE(Item("U1")->isEnabled());

    Item("G1")->trigger();
    EXPECT_TRUE(Grey(Pixels()));
    // The element's view on the page is grey too (inside its frame).
    const QImage view = ui->Image1->pixmap().toImage();
    const QColor inside = view.pixelColor(view.width() / 2, view.height() / 2);
    EXPECT_EQ(inside.red(), inside.blue());
    EXPECT_TRUE(Item("U1")->isEnabled());
    EXPECT_TRUE(Item("U2")->isEnabled());
    for (const char* name : {"Undo1", "UndoA1"}) {
        EXPECT_TRUE(Item(name)->isVisible()) << name;
        EXPECT_TRUE(Item(name)->isChecked()) << name;
        EXPECT_EQ(Item(name)->text(), "グレースケール");
    }
    EXPECT_FALSE(Item("Undo2")->isVisible());
    EXPECT_TRUE(QFile::exists(AppFolders().UndoFolder + "1.bmp"));

    // The file item brings the colour back; the tick moves in both menus.
    Item("UndoFile")->trigger();
    EXPECT_EQ(Pixels(), original);
    EXPECT_TRUE(Item("UndoFile")->isChecked());
    EXPECT_TRUE(Item("UndoFile2")->isChecked());
    EXPECT_FALSE(Item("Undo1")->isChecked());
    EXPECT_TRUE(Item("Undo1")->isVisible());
    EXPECT_EQ(doc.ElementCaption, "CGレイヤー");
    EXPECT_FALSE(ui->Image1->isHidden());
    const QLabel* size = form->findChild<QLabel*>("StatusPanel0");
    EXPECT_EQ(size->text(), "画像サイズ(Pixel) 60x40");

    // The popup's step item restores it again and ticks the Image menu's item as well.
    Item("UndoA1")->trigger();
    EXPECT_TRUE(Grey(Pixels()));
    EXPECT_TRUE(Item("Undo1")->isChecked());
    EXPECT_TRUE(Item("UndoA1")->isChecked());
    EXPECT_FALSE(Item("UndoFile")->isChecked());

    // The tool button turns the picture; the placed size follows.
    const QSize placed = ui->Image1->size();
    ui->SpeedButton2->click();
    EXPECT_EQ(QSize(doc.WorkingImage.Bmp.Width(), doc.WorkingImage.Bmp.Height()), QSize(40, 60));
    EXPECT_EQ(ui->Image1->size(), placed.transposed());
    EXPECT_EQ(doc.Layers[0].Corners, (TCornerMap{2, 0, 3, 1}));
    // Inversion is a step of its own; the grey step comes back turned.
    Item("I3")->trigger();
    EXPECT_EQ(Item("Undo2")->text(), "階調の反転");
    Item("Undo1")->trigger();
    EXPECT_TRUE(Grey(Pixels()));
    EXPECT_EQ(QSize(doc.WorkingImage.Bmp.Width(), doc.WorkingImage.Bmp.Height()), QSize(40, 60));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Hidden items keep no caption or tick of a history that has gone.
    form->D1Click();
    EXPECT_FALSE(Item("Undo1")->isVisible());
    EXPECT_TRUE(Item("Undo1")->text().isEmpty());
    EXPECT_FALSE(Item("Undo1")->isChecked());
}

TEST_F(ColourWindowTest, ToolWindowPreviewsOnThePageAndOkAppliesOneStep) {
    Start(Bmp());
    TDocument& doc = form->Document();
    const QImage original = Pixels();
    const QImage pageBefore = form->Page().Bitmaps.PageImage.copy();
    const QColor elementBefore = original.pixelColor(30, 20);
    bool seen = false;
    form->ColourDialogOverride = [&](TFormCL& dialog) {
        seen = true;
        const Ui::TFormCL& c = dialog.Controls();
        EXPECT_EQ(dialog.windowTitle(), "明るさ・コントラスト");
        EXPECT_TRUE(ui->Image1->isHidden());
        EXPECT_TRUE(c.ScrollBar2->isVisibleTo(&dialog));
        EXPECT_FALSE(c.ScrollBar3->isVisibleTo(&dialog));
        EXPECT_FALSE(c.RadioGroup1->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.size(), QSize(308, 104));
        EXPECT_EQ(c.Edit1->text(), "0");
        // Typing into an edit moves its bar, which sets the parameter and previews.
        Type(c.Edit1, "50");
        EXPECT_EQ(c.ScrollBar1->value(), 50);
        EXPECT_EQ(form->ColourParams().Amount1, 0.5);
        EXPECT_GT(PageAtElement().red(), elementBefore.red());
        // A text out of range or not a number changes nothing, a key not a digit is refused.
        for (const char* text : {"150", "-", "1x"}) {
            c.Edit1->setText(text);
            dialog.Edit1Change(c.Edit1);
            EXPECT_EQ(c.ScrollBar1->value(), 50) << text;
        }
        QTest::keyClicks(c.Edit2, "x");
        EXPECT_EQ(c.Edit2->text(), "0");
        // Without the preview box the page keeps the last preview.
        const QColor previewed = PageAtElement();
        const_cast<QCheckBox*>(c.CheckBox1)->setChecked(false);
        Type(c.Edit2, "100");
        EXPECT_EQ(PageAtElement(), previewed);
        EXPECT_EQ(form->ColourParams().Amount2, 1.0);
        Type(c.Edit2, "0");
        return int(QDialog::Accepted);
    };
    form->C2Click();
    ASSERT_TRUE(seen);
    EXPECT_GT(Pixels().pixelColor(30, 20).red(), elementBefore.red());
    EXPECT_EQ(Item("Undo1")->text(), "明るさ・コントラスト");
    EXPECT_FALSE(Item("Undo2")->isVisible());
    EXPECT_EQ(doc.ImageModified, 1);
    // The page, the element's view and the status bar are back.
    EXPECT_FALSE(ui->Image1->isHidden());
    EXPECT_EQ(form->findChild<QLabel*>("StatusPanel0")->text(), "画像サイズ(Pixel) 60x40");
    EXPECT_EQ(form->Page().Bitmaps.PageImage, pageBefore);

    // Cancel runs nothing and records nothing.
    const QImage applied = Pixels();
    form->ColourDialogOverride = [&](TFormCL& dialog) {
        Type(dialog.Controls().Edit1, "-80");
        return int(QDialog::Rejected);
    };
    form->C2Click();
    EXPECT_EQ(Pixels(), applied);
    EXPECT_FALSE(Item("Undo2")->isVisible());
    EXPECT_FALSE(ui->Image1->isHidden());
    EXPECT_EQ(form->Page().Bitmaps.PageImage, pageBefore);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// OK at once applies the values shown, which change nothing, but decodes the JPEG and
// records a step.
TEST_F(ColourWindowTest, OkWithoutAChangeStillDecodesTheJpegAndRecordsAStep) {
    Start(Jpeg(EncodeJpeg(Picture(), 95)));
    TDocument& doc = form->Document();
    ASSERT_EQ(doc.Layers[0].CgType, fkJpeg);
    const QImage decoded = doc.WorkingImage.Jpeg.Bitmap().copy();
    form->ColourDialogOverride = [&](TFormCL& dialog) {
        EXPECT_EQ(dialog.Controls().ComboBox1->currentText(), "SrcPaint");
        EXPECT_EQ(dialog.ComboBox1Tag(), 0xEE0086u);
        return int(QDialog::Accepted);
    };
    form->O2Click();
    EXPECT_EQ(doc.Layers[0].CgType, fkJpegChanged);
    EXPECT_EQ(Pixels(), decoded);
    EXPECT_FALSE(QFile::exists(AppFolders().WorkFolder + "Img0.jpg"));
    EXPECT_EQ(Item("Undo1")->text(), "ラスタオペレーション");
}

// An operation that fails after OK (a JPEG that cannot be decoded) is reported; the
// page and the element's view come back all the same and no step is recorded.
TEST_F(ColourWindowTest, AFailureAfterOkStillRestoresThePage) {
    const QByteArray whole = EncodeJpeg(Picture().scaled(600, 400), 95);
    Start(Jpeg(whole));
    TDocument& doc = form->Document();
    // A damaged file is refused when it is opened; here the picture held stops
    // decoding afterwards.
    doc.WorkingImage.Jpeg.LoadFromStream(whole.left(whole.size() / 2));
    const QImage pageBefore = form->Page().Bitmaps.PageImage.copy();
    form->ColourDialogOverride = [](TFormCL&) { return int(QDialog::Accepted); };
    form->M1Click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(ui->Image1->isHidden());
    EXPECT_EQ(form->Page().Bitmaps.PageImage, pageBefore);
    EXPECT_FALSE(Item("U1")->isEnabled());
    EXPECT_EQ(doc.Layers[0].CgType, fkJpeg);
    EXPECT_TRUE(QFile::exists(AppFolders().WorkFolder + "Img0.jpg"));
}

TEST_F(ColourWindowTest, TheColourWindowShowsASampleAtTheMagnificationChosen) {
    Start(Bmp());
    AppOptions().UsesColorTL = 1;
    form->ColourDialogOverride = [&](TFormCL& dialog) {
        const Ui::TFormCL& c = dialog.Controls();
        EXPECT_TRUE(dialog.ColourWindowMode());
        EXPECT_EQ(dialog.windowTitle(), "カラーバランス");
        EXPECT_EQ(dialog.parent(), nullptr);
        EXPECT_EQ(dialog.minimumSize(), QSize(383 + 114, 105 + 40));
        dialog.show();
        EXPECT_EQ(c.Panel1->y(), dialog.height() - c.Panel1->height());
        EXPECT_FALSE(c.CheckBox1->isVisible());
        EXPECT_TRUE(c.Label5->isVisible());
        // The whole picture fits at 100 %.
        EXPECT_EQ(dialog.ColourSample().size(), QSize(60, 40));
        EXPECT_EQ(dialog.ColourSample(), Picture());
        // 400 %: four times larger, as far as the space above the controls allows.
        c.RadioGroup1->findChildren<QRadioButton*>().at(7)->click();
        EXPECT_EQ(dialog.ColourSample().size(), QSize(240, 160));
        EXPECT_EQ(dialog.ColourSample().pixelColor(3, 3), Picture().pixelColor(0, 0));
        EXPECT_EQ(dialog.ColourSample().pixelColor(239, 159), Picture().pixelColor(59, 39));
        Type(c.Edit1, "40");
        EXPECT_EQ(form->ColourParams().Level1, 40);
        EXPECT_EQ(dialog.ColourSample().pixelColor(0, 0).red(), Picture().pixelColor(0, 0).red() + 40);
        // The window paints the sample above the controls.
        const QImage painted = dialog.grab().toImage();
        EXPECT_EQ(painted.pixelColor(dialog.SamplePosition()), dialog.ColourSample().pixelColor(0, 0));
        dialog.hide();
        return int(QDialog::Accepted);
    };
    form->B1Click();
    EXPECT_EQ(Pixels().pixelColor(10, 10).red(), Picture().pixelColor(10, 10).red() + 40);
    EXPECT_EQ(Item("Undo1")->text(), "カラーバランス");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
