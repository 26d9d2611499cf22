#include "app/form1.h"
#include "settings/layerlimits.h"
#include "platform/bmpcodec.h"
#include "platform/richedit.h"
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
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class KeyboardWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures;
    TErrorBoxes errorBoxes;
    std::unique_ptr<TForm1> form;
    const Ui::TForm1* ui = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(WriteBmp24File(pictures.filePath("p.bmp"), SolidPicture(60, 40, QColor(200, 40, 40))));
        form = std::make_unique<TForm1>(QStringList{pictures.filePath("p.bmp")});
        ui = &form->Controls();
        form->show();
        QApplication::setActiveWindow(form.get());
        form->FocusPage();
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }

    // A key as the user presses it: to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form.get(), key, modifiers);
    }
    QPoint at() const { return ui->Image1->pos(); }
};

TEST_F(KeyboardWindowTest, ArrowsMoveTheWorkingElementAtBothScales) {
    ASSERT_TRUE(qobject_cast<QPushButton*>(QApplication::focusWidget()));
    const QPoint start = at();
    press(Qt::Key_Down);
    EXPECT_EQ(at(), start + QPoint(0, 1));
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(at(), start + QPoint(0, 20));
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(at().x(), start.x() + 1);

    // At half scale Shift+Right from an even place moves 10, then 9.
    form->S1Click();
    form->FocusPage();
    ui->Image1->move(40, 40);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(at().x(), 50);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(at().x(), 59);
    form->S1Click();
    form->FocusPage();

    // In resize mode the arrows leave the element where it is.
    form->Z1Click();
    ASSERT_TRUE(ResizeMode);
    const QPoint resizing = at();
    form->FocusPage();
    press(Qt::Key_Right);
    EXPECT_EQ(at(), resizing);
    // Esc cancels resize mode.
    press(Qt::Key_Escape);
    EXPECT_FALSE(ResizeMode);
}

// Home and End change the page only when they resize the element: with no resize step
// set, the page is as it was and closing asks nothing; an arrow moves it and changes it.
TEST_F(KeyboardWindowTest, HomeAndEndWithoutAStepLeaveThePageUnchanged) {
    WriteIniInteger(SettingsSection, QStringLiteral("MouseWheelZoom"), 0);
    form->Document().PageChanged = false;
    const QSize size = ui->Image1->size();
    press(Qt::Key_Home);
    press(Qt::Key_End);
    EXPECT_EQ(ui->Image1->size(), size);
    EXPECT_FALSE(form->Document().PageChanged);
    press(Qt::Key_Down);
    EXPECT_TRUE(form->Document().PageChanged);
}

// The keys stop where an edit-data file stops: what they give is what a file may hold,
// at both scales and back.
TEST_F(KeyboardWindowTest, ArrowsStopAtThePositionLimit) {
    ui->Image1->move(MaxPlacedPosition - 5, -MaxPlacedPosition + 3);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(at(), QPoint(MaxPlacedPosition, -MaxPlacedPosition));
    form->S1Click();
    form->FocusPage();
    EXPECT_EQ(at(), QPoint(MaxPlacedPosition / 2, -MaxPlacedPosition / 2));
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(at().x(), MaxPlacedPosition / 2);
    form->S1Click();
    EXPECT_EQ(at(), QPoint(MaxPlacedPosition, -MaxPlacedPosition + 2));
}

TEST_F(KeyboardWindowTest, DeleteIsIgnoredWhileTheTextBoxHasTheFocusOrResizing) {
    form->Z1Click();
    ASSERT_TRUE(ResizeMode);
    press(Qt::Key_Delete);
    EXPECT_FALSE(form->Document().ElementCaption.isEmpty());
    press(Qt::Key_Escape);
    ASSERT_FALSE(ResizeMode);

    form->N10Click(); // a new text layer; the photo goes down as a layer
    ASSERT_EQ(form->Document().Layers[0].LayerType, lkText);
    ui->RichEdit1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), ui->RichEdit1);
    press(Qt::Key_A);
    press(Qt::Key_Delete);
    EXPECT_EQ(form->Document().Layers[0].LayerType, lkText);
}

TEST_F(KeyboardWindowTest, CtrlZAndCtrlYWalkTheColourUndo) {
    form->G1Click();
    QAction* undo1 = form->MenuItem("Undo1");
    ASSERT_NE(undo1, nullptr);
    ASSERT_TRUE(undo1->isChecked());
    form->FocusPage();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(ui->UndoFile->isChecked());
    EXPECT_EQ(form->Document().WorkingImage.Bmp.ToImage().pixelColor(5, 5), QColor(200, 40, 40));
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(undo1->isChecked());
    const QColor grey = form->Document().WorkingImage.Bmp.ToImage().pixelColor(5, 5);
    EXPECT_EQ(grey.red(), grey.blue());
    // The last step is ticked: Ctrl+Y does nothing.
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(undo1->isChecked());
}

TEST_F(KeyboardWindowTest, PageDownScrollsAndTheMenuKeyOpensTheMenus) {
    form->resize(400, 300);
    QApplication::processEvents();
    QScrollBar* bar = ui->ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setValue(0);
    press(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 10);
    press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 30);
    press(Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 20);

    const auto menuOpenedBy = [&](Qt::KeyboardModifiers modifiers) {
        // The menu runs its own loop: watch for it there until it is up, however long
        // a busy machine takes to show it, then close it.
        QMenu* opened = nullptr;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = menu;
                menu->close();
            }
        });
        watcher.start();
        press(Qt::Key_Menu, modifiers);
        return opened;
    };
    EXPECT_EQ(menuOpenedBy(Qt::NoModifier), ui->PopupMenu2);
    EXPECT_EQ(menuOpenedBy(Qt::ControlModifier), ui->PopupMenu4);
}

} // namespace
