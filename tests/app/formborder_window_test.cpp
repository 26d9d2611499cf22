// Each form's border: the window type, no minimise or maximise button asked for, and a
// size the user cannot drag where the border is fixed, following the client size that
// code sets.

#include "document/forms/formpv.h"
#include "imaging/formcl.h"
#include "platform/formborder.h"
#include "support/form3.h"
#include "testapp.h"

#include <QApplication>
#include <QDialog>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FormBorderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QApplication>(); }
};

// Checks the flags and the size limits that the border stands for.
void ExpectBorder(const QWidget& form, TFormBorder border, const QString& name) {
    const Qt::WindowFlags flags = form.windowFlags();
    const bool tool = border == TFormBorder::bsToolWindow || border == TFormBorder::bsSizeToolWin;
    EXPECT_EQ(flags & Qt::WindowType_Mask, tool ? Qt::Tool : Qt::Dialog) << name.toStdString();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << name.toStdString();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << name.toStdString();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << name.toStdString();
    if (IsSizeableBorder(border)) {
        EXPECT_NE(form.minimumSize(), form.maximumSize()) << name.toStdString();
    } else {
        EXPECT_EQ(form.minimumSize(), form.size()) << name.toStdString();
        EXPECT_EQ(form.maximumSize(), form.size()) << name.toStdString();
    }
}

TEST_F(FormBorderTest, EveryBorderGivesItsFlagsAndSizeLimits) {
    for (TFormBorder border : {TFormBorder::bsDialog, TFormBorder::bsToolWindow, TFormBorder::bsSizeToolWin,
                               TFormBorder::bsSizeable}) {
        QDialog form;
        form.resize(300, 200);
        SetFormBorder(form, border);
        ExpectBorder(form, border, QStringLiteral("border %1").arg(int(border)));
        // Code that sets the client size moves the fixed size along, or only resizes.
        SetClientSize(form, QSize(320, 150));
        EXPECT_EQ(form.size(), QSize(320, 150));
        ExpectBorder(form, border, QStringLiteral("border %1 resized").arg(int(border)));
    }
    // A fixed border given after a sizeable one fixes the size again, and back.
    QDialog form;
    form.resize(250, 120);
    SetFormBorder(form, TFormBorder::bsSizeable);
    SetFormBorder(form, TFormBorder::bsDialog);
    ExpectBorder(form, TFormBorder::bsDialog, "sizeable, then dialog");
    SetFormBorder(form, TFormBorder::bsSizeToolWin);
    ExpectBorder(form, TFormBorder::bsSizeToolWin, "dialog, then sizeable tool window");
}

TEST_F(FormBorderTest, EachFormHasTheBorderOfItsDesign) {
    struct TCase {
        const char* Name;
        TFormBorder Border;
        QSize Client;  // empty: sizeable
        std::function<std::unique_ptr<QWidget>()> Make;
    };
    TColourParams params;
    const QImage sample = [] {
        QImage image(64, 48, QImage::Format_BGR888);
        image.fill(Qt::gray);
        return image;
    }();
    const TCase cases[] = {
        {"user size (options)", TFormBorder::bsToolWindow, {263, 80}, [] { return std::make_unique<TForm3>(); }},
        {"user size (library)", TFormBorder::bsToolWindow, {263, 65},
         [] {
             auto form = std::make_unique<TForm3>();
             form->UseShortLayout();
             return form;
         }},
        {"preview", TFormBorder::bsSizeToolWin, {}, [] { return std::make_unique<TFormPv>(nullptr); }},
        {"colour tool window", TFormBorder::bsToolWindow, {308, 104},
         [&params] {
             auto form = std::make_unique<TFormCL>(params);
             form->SetUpToolWindow(ioBrightnessContrast, nullptr, {});
             return form;
         }},
        {"colour window", TFormBorder::bsSizeable, {},
         [&params, &sample] {
             auto form = std::make_unique<TFormCL>(params);
             form->SetUpColourWindow(1, sample);
             return form;
         }},
    };
    for (const TCase& c : cases) {
        const std::unique_ptr<QWidget> form = c.Make();
        ExpectBorder(*form, c.Border, c.Name);
        if (!c.Client.isEmpty())
            EXPECT_EQ(form->size(), c.Client) << c.Name;
    }
    // The preview stays above the main window beside its border.
    EXPECT_TRUE(TFormPv(nullptr).windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
