#include "settings/modeflags.h"
#include "app/form1.h"
#include "document/forms/formbx2.h"
#include "platform/fontdialog.h"
#include "platform/inifile.h"
#include "platform/richedit.h"
#include "ui_formbx2.h"
#include "ui_mainwindow.h"
#include "errorboxes.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The main window on a fresh settings folder. Error boxes are answered at once and their
// texts kept; the next other dialog is handed to `onDialog`.
class LayerWindowTest : public WindowTest {
protected:
    // Two timers: a dialog handled in one may open error boxes, which the other answers
    // (a timer does not fire again while its own handler runs).
    TErrorBoxes errorBoxes;
    QStringList& messages = errorBoxes.Texts;
    std::function<void(QDialog*)> onDialog;
    QTimer answerer;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && onDialog && !qobject_cast<QMessageBox*>(modal)) {
                auto handle = std::move(onDialog);
                onDialog = nullptr;
                handle(dialog);
            }
        });
        answerer.start();
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }
    void start(Real viewScale = 1) {
        form = std::make_unique<TForm1>(QStringList());
        ui = &form->Controls();
        form->Page().ViewScale = viewScale;
    }
    TDocument& doc() { return form->Document(); }
    int usedLayers() const {
        int count = 0;
        for (int n = 1; n <= LastLayer; ++n)
            count += form->Document().Layers[n].Existence;
        return count;
    }
};

TEST_F(LayerWindowTest, TheAddCommandsRefuseAtTheLayerLimit) {
    start();
    form->K1Click();
    for (int n = 1; n <= 101; ++n) {
        TLayer& l = doc().Layers[n];
        l.Existence = 1;
        l.ImgPosition = n;
        l.LayerType = lkFigure;
        l.ImgX = 500, l.ImgY = 500, l.ImgW = 10, l.ImgH = 10;
    }
    ASSERT_EQ(GetLayerCount(doc()), 102);
    form->N10Click();
    form->K1Click();
    form->R8Click();
    EXPECT_EQ(messages, QStringList(3, QStringLiteral("レイヤー数が上限です。")));
    EXPECT_EQ(GetLayerCount(doc()), 102);
    EXPECT_EQ(doc().Layers[0].LayerType, lkFigure);
}

// In reduced mode the box shows half the default height; the stored value stays as it is.
TEST_F(LayerWindowTest, ANewTextInReducedModeKeepsTheDefaultHeight) {
    settings().WriteInteger("TovrenKW", "DefaultFontHeight", -15);
    start(0.5L);
    form->N10Click();
    TRichEdit* box = ui->RichEdit1;
    EXPECT_EQ(box->toPlainText(), QStringLiteral("文字レイヤー"));
    EXPECT_EQ(box->font().pixelSize(), 7);
    EXPECT_EQ(form->RichEditFont().Height, -15);
    EXPECT_EQ(form->RichEditFont().Name, QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(settings().ReadInteger("TovrenKW", "DefaultFontHeight", 0), -15);
    EXPECT_EQ(doc().Layers[0].LayerType, lkText);
    EXPECT_EQ(doc().ElementCaption, QStringLiteral("文字レイヤー"));
    EXPECT_EQ(box->geometry(), QRect(form->Settings().PrintableArea.topLeft(), QSize(100, 100)));
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("文字入力中")));

    // The next one is filed as a layer at the stored height.
    form->N10Click();
    EXPECT_EQ(doc().Layers[1].Text.Font.Height, -15);
}

TEST_F(LayerWindowTest, DuplicatesLieOffsetByTenPixelsAtFullScaleAndFiveInReducedMode) {
    for (auto [scale, offset] : {std::pair{1.0L, 10}, std::pair{0.5L, 5}}) {
        start(scale);
        form->K1Click();
        doc().Layers[0].Figure.BoxBrushColor = 0x123456;
        const QRect before = ui->Image1->geometry();
        form->R8Click();
        EXPECT_EQ(ui->Image1->geometry(), before.translated(offset, offset)) << double(scale);
        EXPECT_EQ(doc().Layers[0].LayerType, lkFigure);
        EXPECT_EQ(doc().Layers[0].Figure.BoxBrushColor, 0x123456u);
        EXPECT_EQ(doc().Layers[1].Existence, 1);
        EXPECT_EQ(QRect(doc().Layers[1].ImgX, doc().Layers[1].ImgY, doc().Layers[1].ImgW, doc().Layers[1].ImgH),
                  before);
        EXPECT_EQ(doc().Layers[1].Figure.BoxBrushColor, 0x123456u);
        form.reset();
    }
}

TEST_F(LayerWindowTest, AVerticalTextDuplicatedStaysVertical) {
    start();
    form->N10Click();
    form->TateBtnClick();
    form->R8Click();
    EXPECT_TRUE(ui->RichEdit1->Vertical());
    EXPECT_EQ(doc().Layers[0].Text.Vertical, 1);
    EXPECT_EQ(doc().Layers[1].Text.Vertical, 1);
    EXPECT_EQ(ui->RichEdit1->geometry(), ui->Image1->geometry());
}

TEST_F(LayerWindowTest, DeletingTheWorkingElement) {
    start();
    form->K1Click();
    form->Delete3Click();  // no layer stored: the whole document is cleared
    EXPECT_TRUE(doc().ElementCaption.isEmpty());
    EXPECT_EQ(GetLayerCount(doc()), 0);

    form->K1Click();
    doc().Layers[0].Figure.BoxBrushColor = 0xAA;
    ui->Image1->setGeometry(50, 60, 70, 80);
    form->N10Click();  // the figure goes down
    form->Delete3Click();
    EXPECT_EQ(doc().Layers[0].LayerType, lkFigure);
    EXPECT_EQ(doc().Layers[0].Figure.BoxBrushColor, 0xAAu);
    EXPECT_EQ(ui->Image1->geometry(), QRect(50, 60, 70, 80));
    EXPECT_TRUE(ui->RichEdit1->isHidden());
    EXPECT_EQ(usedLayers(), 0);
}

TEST_F(LayerWindowTest, HiddenLayersEnableTheirItemsAndComeUpFromTheFigureToolbar) {
    start();
    form->K1Click();
    doc().Layers[0].Figure.BoxBrushColor = 0x01;
    form->K1Click();  // a second figure exactly over the first
    doc().Layers[0].Figure.BoxBrushColor = 0x02;
    form->UpdateHiddenLayerMenus();
    for (QAction* item : {ui->D3, ui->D4, ui->D5})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    form->BackBtnClick();  // on a figure: bring the hidden layers up
    EXPECT_EQ(doc().Layers[0].Figure.BoxBrushColor, 0x01u);
    EXPECT_EQ(usedLayers(), 1);
    EXPECT_FALSE(BringingUpLayers);
    EXPECT_TRUE(ui->D3->isEnabled());  // the other one now lies under it

    ui->Image1->move(600, 900);
    form->UpdateHiddenLayerMenus();
    EXPECT_FALSE(ui->D5->isEnabled());
}

TEST_F(LayerWindowTest, AlignmentVerticalWritingAndTheEditBackground) {
    start();
    form->N10Click();
    TRichEdit* box = ui->RichEdit1;
    form->C1Click();
    EXPECT_EQ(box->alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(ui->CenterBtn->isChecked());
    form->TateBtnClick();  // vertical writing is always left-aligned
    EXPECT_TRUE(box->Vertical());
    EXPECT_EQ(box->alignment(), Qt::AlignLeft);
    EXPECT_EQ(doc().Layers[0].Text.Vertical, 1);
    form->R4Click();  // an alignment ends vertical writing
    EXPECT_FALSE(box->Vertical());
    EXPECT_EQ(doc().Layers[0].Text.Vertical, 0);
    EXPECT_EQ(box->alignment(), Qt::AlignRight);

    // The background is stored with the text: switching it is a change that closing asks about.
    const QImage page = form->Page().Bitmaps.PageImage;
    doc().PageChanged = false;
    form->BackBtnClick();
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0x20, 0x50, 0xA0));
    EXPECT_EQ(doc().Layers[0].Text.EditBackColor, 1);
    EXPECT_TRUE(PageHasUnsavedChanges(doc()));
    form->BackBtnClick();
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xE8, 0xF4, 0xFF));
    EXPECT_EQ(form->Page().Bitmaps.PageImage, page);
}

TEST_F(LayerWindowTest, TheTextPopupOpensAtTheRightButton) {
    start();
    form->N10Click();
    form->show();
    QTest::mouseClick(ui->RichEdit1, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(ui->PopupMenu3->isVisible());
    ui->PopupMenu3->hide();
}

// The font dialog works at view scale 1: a height of -20 chosen in reduced mode shows as
// -10 in the box and comes back as -20 in the dialog.
TEST_F(LayerWindowTest, TheFontDialogKeepsTheUnscaledHeight) {
    start(0.5L);
    form->N10Click();
    onDialog = [](QDialog* d) {
        auto* dialog = qobject_cast<TFontDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        QFont f = dialog->FontPanel()->currentFont();
        f.setPointSizeF(15);  // -20 at 96 dots per inch
        f.setUnderline(true);
        dialog->FontPanel()->setCurrentFont(f);
        dialog->findChild<QCheckBox*>("FontBoldBox")->setChecked(true);
        dialog->SetSelectedColor(Qt::red);
        dialog->accept();
    };
    form->F2Click();
    TRichEdit* box = ui->RichEdit1;
    EXPECT_EQ(box->font().pixelSize(), 10);
    EXPECT_EQ(form->RichEditFont().Height, -20);
    EXPECT_EQ(form->RichEditFont().Style, fsBold | fsUnderline);
    EXPECT_EQ(form->RichEditFont().Color, 0x0000FFu);  // red as COLORREF

    qreal shown = 0;
    onDialog = [&shown](QDialog* d) {
        auto* dialog = qobject_cast<TFontDialog*>(d);
        shown = dialog->FontPanel()->currentFont().pointSizeF();
        QFont f = dialog->FontPanel()->currentFont();
        f.setPointSizeF(30);
        dialog->FontPanel()->setCurrentFont(f);
        dialog->reject();
    };
    form->F2Click();
    EXPECT_DOUBLE_EQ(shown, 15);
    EXPECT_EQ(box->font().pixelSize(), 10);  // cancelled: unchanged
    EXPECT_EQ(form->RichEditFont().Height, -20);
}

// One Escape, wherever the focus is in the font dialog, cancels it: the font chooser inside
// it does not close alone and leave an empty frame.
TEST_F(LayerWindowTest, OneEscapeCancelsTheFontDialog) {
    start();
    form->N10Click();
    const QFont before = ui->RichEdit1->font();
    bool closedAtOnce = false;
    QString focused;
    onDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<TFontDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        QFont f = dialog->FontPanel()->currentFont();
        f.setPointSizeF(30);
        dialog->FontPanel()->setCurrentFont(f);
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr || !dialog->isAncestorOf(target))
            target = dialog->FontPanel()->findChild<QListView*>();
        focused = QString::fromLatin1(target->metaObject()->className());
        QTest::keyClick(target, Qt::Key_Escape);
        closedAtOnce = !dialog->isVisible();
        EXPECT_TRUE(dialog->FontPanel()->isVisibleTo(dialog)) << "the font chooser was hidden";
        if (!closedAtOnce)
            dialog->reject();
    };
    form->F2Click();
    EXPECT_TRUE(closedAtOnce) << "Escape in " << focused.toStdString();
    EXPECT_EQ(ui->RichEdit1->font(), before);
}

// The font dialog's sample shows the text as it will be: bold, italic and its colour as
// chosen beside the font chooser.
TEST_F(LayerWindowTest, TheFontDialogsSampleShowsStyleAndColour) {
    start();
    form->N10Click();
    TRichEdit* box = ui->RichEdit1;
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->setTextColor(QColor(200, 0, 0));
    struct TShown {
        bool Bold = false, Italic = false;
        QColor Colour;
    };
    std::vector<TShown> shown;
    onDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<TFontDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        QLineEdit* sample = dialog->Sample();
        ASSERT_NE(sample, nullptr);
        const auto look = [&] {
            shown.push_back({sample->font().bold(), sample->font().italic(), sample->palette().color(QPalette::Text)});
        };
        look();
        dialog->findChild<QCheckBox*>("FontItalicBox")->setChecked(true);
        dialog->SetSelectedColor(QColor(0, 0, 180));
        look();
        dialog->findChild<QCheckBox*>("FontBoldBox")->setChecked(false);
        // Another size from the chooser keeps the style and colour.
        QFont f = dialog->FontPanel()->currentFont();
        f.setPointSizeF(24);
        dialog->FontPanel()->setCurrentFont(f);
        look();
        dialog->reject();
    };
    form->F2Click();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].Bold);
    EXPECT_FALSE(shown[0].Italic);
    EXPECT_EQ(shown[0].Colour, QColor(200, 0, 0));
    EXPECT_TRUE(shown[1].Bold);
    EXPECT_TRUE(shown[1].Italic);
    EXPECT_EQ(shown[1].Colour, QColor(0, 0, 180));
    EXPECT_FALSE(shown[2].Bold);
    EXPECT_TRUE(shown[2].Italic);
    EXPECT_EQ(shown[2].Colour, QColor(0, 0, 180));
}

// The figure dialog: filling it changes nothing, each control stores its attribute at once,
// Cancel brings every attribute back.
TEST_F(LayerWindowTest, TheFigureDialog) {
    start();
    form->K1Click();
    TFigureAttrs& a = doc().Layers[0].Figure;
    a.BoxRoundDegree = 1500;
    a.BoxPenWidthMm = 0.25;
    a.BoxLine = 1;
    const TFigureAttrs original = a;
    doc().Layers[0].Text.Font.Name = QStringLiteral("IPAGothic");

    onDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<TFormBx2*>(d);
        ASSERT_NE(dialog, nullptr);
        const Ui::TFormBx2& c = dialog->Controls();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("図形の編集"));
        EXPECT_EQ(c.Edit2->text(), "1500");
        EXPECT_EQ(c.TrackBar2->value(), 999);
        EXPECT_EQ(c.ComboBox2->currentText(), "0.3");
        EXPECT_TRUE(a == original);  // nothing written while filling

        c.ComboBox1->setCurrentIndex(1);
        emit c.ComboBox1->activated(1);
        EXPECT_EQ(a.BoxPaintOp, 3);
        c.CheckBox3->click();
        EXPECT_EQ(a.BoxBrushStyle, 1);
        EXPECT_FALSE(c.Button2->isEnabled());
        EXPECT_FALSE(c.TrackBar3->isEnabled());
        c.RadioGroup1Item2->click();
        EXPECT_EQ(a.BoxType, 2);
        EXPECT_FALSE(c.CheckBox1->isEnabled());
        EXPECT_FALSE(c.Edit2->isEnabled());
        c.RadioGroup1Item0->click();
        EXPECT_TRUE(c.CheckBox1->isEnabled());
        c.ComboBox2->lineEdit()->clear();
        QTest::keyClicks(c.ComboBox2->lineEdit(), "12000");
        c.ComboBox2->lineEdit()->clear();
        QTest::keyClicks(c.ComboBox2->lineEdit(), "-2");
        c.Edit2->setText("800");
        EXPECT_EQ(a.BoxRoundDegree, 800);
        c.TrackBar3->setValue(40);
        EXPECT_EQ(a.BoxBrushTrans, 40);
        EXPECT_EQ(c.Label11->text(), "40%");
        c.BitBtn2->click();
    };
    form->E3Click();
    EXPECT_EQ(messages, (QStringList{"数値が大きすぎます。", "負の数に設定する事は出来ません。"}));
    EXPECT_TRUE(a == original);
    EXPECT_EQ(form->FigureDialogTarget, 0);

    // OK keeps the changes; a width outside the list shows as typed next time.
    onDialog = [&](QDialog* d) {
        const Ui::TFormBx2& c = qobject_cast<TFormBx2*>(d)->Controls();
        c.ComboBox2->lineEdit()->clear();
        QTest::keyClicks(c.ComboBox2->lineEdit(), "0.4");
        c.BitBtn1->click();
    };
    form->E3Click();
    EXPECT_DOUBLE_EQ(a.BoxPenWidthMm, 0.4);
    QString shown;
    onDialog = [&](QDialog* d) {
        shown = qobject_cast<TFormBx2*>(d)->Controls().ComboBox2->currentText();
        d->reject();
    };
    form->E3Click();
    EXPECT_EQ(shown, "0.4");
}

} // namespace

namespace {

// A stored figure chosen from the page: the page is redrawn with each change, and the
// working element over it follows; Cancel restores the layer.
TEST_F(LayerWindowTest, TheFigureDialogOnAStoredLayer) {
    start();
    form->K1Click();
    ui->Image1->setGeometry(100, 100, 80, 60);
    form->K1Click();  // the first figure goes down as layer 1, the second lies clear of it
    ui->Image1->setGeometry(400, 400, 50, 50);
    ASSERT_EQ(doc().Layers[1].Existence, 1);
    const QImage before = form->Page().Bitmaps.PageImage.copy(100, 100, 80, 60);
    QImage during;
    form->FigureDialogTarget = 1;
    onDialog = [&](QDialog* d) {
        const Ui::TFormBx2& c = qobject_cast<TFormBx2*>(d)->Controls();
        c.RadioGroup1Item3->click();  // a circle: the corners of its box show the page
        during = form->Page().Bitmaps.PageImage.copy(100, 100, 80, 60);
        d->reject();
    };
    form->E3Click();
    EXPECT_NE(during.pixelColor(1, 1), before.pixelColor(1, 1));
    EXPECT_EQ(doc().Layers[1].Figure.BoxType, 0);
    EXPECT_EQ(form->Page().Bitmaps.PageImage.copy(100, 100, 80, 60), before);
    EXPECT_EQ(form->FigureDialogTarget, 0);
}

} // namespace
