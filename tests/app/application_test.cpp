// The application object as the program makes it: its guard around every event handler
// and the Japanese of Qt's own dialogs.

#include "app/application.h"
#include "platform/errors.h"
#include "platform/fontdialog.h"
#include "errorboxes.h"
#include "testapp.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<TApplication>(); }

    TErrorBoxes boxes;
};

} // namespace

// What leaves a handler is shown and the program goes on: the next event still comes.
TEST_F(ApplicationTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    bool later = false;
    QTimer::singleShot(0, [] { throw EInvalidGraphic(QStringLiteral("JPEG error #61: premature end")); });
    QTimer::singleShot(0, [] { throw std::runtime_error("no more"); });
    QTimer::singleShot(50, [&later] { later = true; });
    // However slow the machine, both boxes come and the later event still runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return later && boxes.Texts.size() == 2; }, 60000));
    // The second handler fails while the first box is shown: its box comes over it.
    boxes.Texts.sort();
    EXPECT_EQ(boxes.Texts, (QStringList{"JPEG error #61: premature end", "処理中に予期しないエラーが発生しました。\nno more"}));
}

TEST_F(ApplicationTest, QtsOwnDialogsSpeakJapanese) {
    ASSERT_TRUE(InstallJapaneseTranslations(*QCoreApplication::instance()));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains("キャンセル"))
        << buttons.button(QDialogButtonBox::Cancel)->text().toStdString();
}

// What Qt's catalogue lacks comes from the program's own, loaded after it; the font
// dialog's style names and sample, which no catalogue holds, are Japanese as well.
TEST_F(ApplicationTest, WhatQtsCatalogueLacksIsJapaneseToo) {
    ASSERT_TRUE(InstallJapaneseTranslations(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"), "フォルダ");
    EXPECT_EQ(QCoreApplication::translate("QPrintSettingsOutput", "Pages"), "ページ指定");
    EXPECT_EQ(QCoreApplication::translate("QPrintSettingsOutput", "Double Sided Printing"), "両面印刷");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "New Folder"), "新しいフォルダ") << "Qt's own still answer";

    TFontDialog dialog;
    dialog.SetFont(QFont(QStringLiteral("IPAGothic")), -16, Qt::black);
    QStringList styles, samples, shown;
    for (QLabel* label : dialog.FontPanel()->findChildren<QLabel*>()) {
        auto* list = qobject_cast<QListView*>(label->buddy());
        if (list && label->text() == QFontDialog::tr("Font st&yle")) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QVariant name = list->model()->index(row, 0).data();
                styles << static_cast<QStyledItemDelegate*>(list->itemDelegate())->displayText(name, QLocale());
            }
        }
    }
    for (QLineEdit* edit : dialog.FontPanel()->findChildren<QLineEdit*>())
        (qobject_cast<QGroupBox*>(edit->parentWidget()) ? samples : shown) << edit->text();
    EXPECT_TRUE(styles.contains("標準")) << styles.join('|').toStdString();
    EXPECT_FALSE(styles.contains("Regular")) << styles.join('|').toStdString();
    EXPECT_TRUE(shown.contains("標準")) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains("Regular")) << shown.join('|').toStdString();
    EXPECT_EQ(samples, QStringList{FontSampleText});
    EXPECT_EQ(dialog.SelectedFont().family(), "IPAGothic");
    EXPECT_FALSE(dialog.SelectedFont().bold());
}

// The colour dialog's field of the colour's HTML notation is labelled in Japanese too.
TEST_F(ApplicationTest, TheColourDialogSpeaksJapanese) {
    ASSERT_TRUE(InstallJapaneseTranslations(*QCoreApplication::instance()));
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("HTML 色コード(&H):")) << labels.join('|').toStdString();
    EXPECT_FALSE(labels.contains("&HTML:"));
}
