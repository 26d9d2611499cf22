// The application object as the program makes it: its guard around every event handler
// and the Japanese of Qt's own dialogs.

#include "app/application.h"
#include "platform/errors.h"
#include "errorboxes.h"
#include "testapp.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<TApplication>(); }

    TErrorBoxes boxes;
    void runEvents(int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

} // namespace

// What leaves a handler is shown and the program goes on: the next event still comes.
TEST_F(ApplicationTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    bool later = false;
    QTimer::singleShot(0, [] { throw EInvalidGraphic(QStringLiteral("JPEG error #61: premature end")); });
    QTimer::singleShot(0, [] { throw std::runtime_error("no more"); });
    QTimer::singleShot(50, [&later] { later = true; });
    runEvents(300);
    EXPECT_TRUE(later);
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
