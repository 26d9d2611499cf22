// The application object as the program makes it: its guard around every event handler
// and the Japanese of Qt's own dialogs.

#include "app/application.h"
#include "platform/errors.h"
#include "errorboxes.h"
#include "testapp.h"

#include <QDialogButtonBox>
#include <QPushButton>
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
