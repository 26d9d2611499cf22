// The support library as the program uses it: loaded from its file for each call, one
// export called with a window handle, unloaded again.

#include "app/supportlibrary.h"
#include "platform/inifile.h"
#include "support/form3.h"
#include "support/kwsupport.h"
#include "ui_form3.h"
#include "testapp.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>

namespace {

const QString kLibrary = QStringLiteral(KW_SUPPORT_LIBRARY);

// Texts read from the library's widgets may share a literal of the library's, which goes
// when the library is unloaded: the tests keep copies of their own.
QString deepCopy(const QString& s) { return QString(s.constData(), s.size()); }

// Runs `act` on the first modal widget that comes up (the library's dialog or a message
// box), however it is spelled in the library's own copy of its classes.
class TDialogAnswerer {
public:
    void Answer(std::function<void(QWidget*)> act) { actions_.push_back(std::move(act)); }
    TDialogAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == last_ || actions_.empty())
                return;
            last_ = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                Messages << deepCopy(box->text());
            auto act = std::move(actions_.front());
            actions_.erase(actions_.begin());
            act(modal);
        });
        timer_.start();
    }
    QStringList Messages;

private:
    QTimer timer_;
    QPointer<QWidget> last_;
    std::vector<std::function<void(QWidget*)>> actions_;
};

QAbstractButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QAbstractButton*>(name); }

void clickOk(QWidget* dialog) { button(dialog, "BitBtn1")->click(); }

class SupportLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QApplication>(); }

    QTemporaryDir appData;
    QWidget window;
    QStringList messages;

    void SetUp() override {
        qputenv("APPDATA", QFile::encodeName(appData.path()));
        QDir().mkpath(appData.path() + "/Tovren");
        window.resize(200, 100);
    }
    IniFile settings() const { return IniFile(appData.path() + "/Tovren/Tovren.ini"); }

    std::int32_t call(std::int32_t kind, const QString& library = kLibrary) {
        TSupportCall c;
        c.LibraryFile = library;
        c.Window = window.winId();
        c.ShowError = [this](const QString& m) { messages << m; };
        c.ProcessMessages = [] { QCoreApplication::processEvents(); };
        return CallSupportLibrary(c, kind);
    }
};

TEST_F(SupportLibraryTest, AMissingLibraryIsReportedOnce) {
    for (const QString& file : {QStringLiteral("/nonexistent/libKwsupport.so"), QStringLiteral("libKwsupport.so")}) {
        messages.clear();
        EXPECT_EQ(call(skVerInfo, file), -1);
        EXPECT_EQ(messages, QStringList{"Kwsupport.dllのロードに失敗しました"});
    }
}

TEST_F(SupportLibraryTest, ALibraryWithoutTheExports) {
    for (const std::int32_t kind : {skVerInfo, skPrintSelect, skSetUserSize}) {
        messages.clear();
        EXPECT_EQ(call(kind, QStringLiteral(KW_LIBRARY_WITHOUT_EXPORTS)), -2);
        EXPECT_EQ(messages, QStringList{"Kwsupport.dllが呼び出せません"});
    }
}

TEST_F(SupportLibraryTest, KindsWithoutAnExport) {
    EXPECT_EQ(call(skNothing), -1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(call(9), -1);
    EXPECT_EQ(messages, QStringList{"処理できません"});
}

TEST_F(SupportLibraryTest, SetupChangeDoesNothing) {
    void* library = dlopen(KW_SUPPORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto setupChange = reinterpret_cast<TSupportExport>(dlsym(library, "SetupChange"));
    ASSERT_NE(setupChange, nullptr);
    EXPECT_EQ(setupChange(window.winId()), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    dlclose(library);
}

TEST_F(SupportLibraryTest, PrintSelection) {
    TDialogAnswerer answer;
    QPointer<QWidget> shown;
    answer.Answer([&](QWidget* d) {
        shown = d;
        EXPECT_EQ(d->windowTitle(), "印刷設定");
        EXPECT_EQ(d->parentWidget(), &window);  // owned by the caller's window
        // A tool window of fixed size with its close button alone.
        EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_FALSE(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(d->minimumSize(), QSize(292, 80));
        EXPECT_EQ(d->maximumSize(), QSize(292, 80));
        clickOk(d);                              // the first item, untouched
    });
    EXPECT_EQ(call(skPrintSelect), 1);
    // Gone when the call returned: no deletion was left for the loop after the unload.
    EXPECT_TRUE(shown.isNull());

    answer.Answer([](QWidget* d) {
        d->findChild<QRadioButton*>("RadioItem1")->setChecked(true);
        clickOk(d);
    });
    EXPECT_EQ(call(skPrintSelect), 2);
    answer.Answer([](QWidget* d) { button(d, "BitBtn2")->click(); });
    EXPECT_EQ(call(skPrintSelect), 0);
    answer.Answer([](QWidget* d) { d->close(); });
    EXPECT_EQ(call(skPrintSelect), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SupportLibraryTest, TheAboutBoxComesAndGoesWithEveryCall) {
    TDialogAnswerer answer;
    QStringList texts;
    for (int i = 0; i < 3; ++i) {
        answer.Answer([&](QWidget* d) {
            texts << deepCopy(d->windowTitle()) << deepCopy(button(d, "BitBtn2")->text());
            // The dialog border: close button alone, a size the user cannot drag.
            EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
            EXPECT_FALSE(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(d->minimumSize(), QSize(359, 141));
            EXPECT_EQ(d->maximumSize(), QSize(359, 141));
            if (i % 2)
                d->close();
            else
                clickOk(d);
        });
        EXPECT_EQ(call(skVerInfo), 0);
    }
    EXPECT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0], "Tovren Layzel について");
    EXPECT_TRUE(texts[1].startsWith("https://"));
    for (QWidget* w : QApplication::allWidgets())
        EXPECT_FALSE(w->inherits("TForm8"));
}

TEST_F(SupportLibraryTest, UserSizeWrittenOnlyWhenBothSidesAreSizes) {
    TDialogAnswerer answer;
    // Stored zeros show as "0"; OK with them is refused, and nothing is written.
    settings().WriteInteger("TovrenKW", "PaperSizeUserWidth", 0);
    settings().WriteInteger("TovrenKW", "PaperSizeUserHeight", 0);
    answer.Answer([](QWidget* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit1")->text(), "0");
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit2")->text(), "0");
        EXPECT_TRUE(d->findChild<QLineEdit*>("Edit3")->isHidden());  // the short layout
        EXPECT_EQ(d->findChild<QLineEdit*>("Edit1")->y(), 8);
        EXPECT_EQ(d->height(), 65);
        clickOk(d);
    });
    answer.Answer([](QWidget* box) { static_cast<QMessageBox*>(box)->accept(); });
    EXPECT_EQ(call(skSetUserSize), 1);
    EXPECT_EQ(answer.Messages, QStringList{"用紙サイズが設定されていません。"});
    EXPECT_EQ(settings().ReadString("TovrenKW", "PaperSizeUserWidth", ""), "0");

    // Text pasted past the key filter, and sizes beyond 2000 mm, never reach the file.
    for (const auto& [width, height] : {std::pair{"12a", "100"}, std::pair{"2001", "100"}, std::pair{"", "100"}}) {
        answer.Messages.clear();
        answer.Answer([w = QString(width), h = QString(height)](QWidget* d) {
            d->findChild<QLineEdit*>("Edit1")->setText(w);
            d->findChild<QLineEdit*>("Edit2")->setText(h);
            clickOk(d);
        });
        answer.Answer([](QWidget* box) { static_cast<QMessageBox*>(box)->accept(); });
        EXPECT_EQ(call(skSetUserSize), 1) << width;
        EXPECT_EQ(answer.Messages.size(), 1) << width;
        EXPECT_EQ(settings().ReadString("TovrenKW", "PaperSizeUserWidth", ""), "0") << width;
    }

    answer.Answer([](QWidget* d) {
        d->findChild<QLineEdit*>("Edit1")->setText("2000");
        d->findChild<QLineEdit*>("Edit2")->setText("297");
        clickOk(d);
    });
    EXPECT_EQ(call(skSetUserSize), 0);
    EXPECT_EQ(settings().ReadInteger("TovrenKW", "PaperSizeUserWidth", -1), 2000);
    EXPECT_EQ(settings().ReadInteger("TovrenKW", "PaperSizeUserHeight", -1), 297);

    // Cancel after editing leaves the file as it was.
    const QByteArray before = ReadFile(settings().FileName());
    answer.Answer([](QWidget* d) {
        d->findChild<QLineEdit*>("Edit1")->setText("100");
        button(d, "BitBtn2")->click();
    });
    EXPECT_EQ(call(skSetUserSize), 1);
    QFile after(settings().FileName());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(messages.isEmpty());
}

// During start-up the program holds its settings writes in a batch, and the paper step
// calls the dialog when the user size is 0: what the library writes is what the program
// reads next, and the held writes are kept beside it.
TEST_F(SupportLibraryTest, TheUserSizeIsReadBackWhileStartUpHoldsItsWrites) {
    const QString file = settings().FileName();
    settings().WriteString("TovrenKW", "PaperSizeName", QStringLiteral("ユーザー定義"));
    settings().WriteInteger("TovrenKW", "PaperSizeUserWidth", 0);
    settings().WriteInteger("TovrenKW", "PaperSizeUserHeight", 0);
    IniFile ini(file);
    {
        IniFileBatch startUp(file);
        ASSERT_TRUE(ini.WriteInteger("TovrenKW", "CgScale", 0));
        TDialogAnswerer answer;
        answer.Answer([](QWidget* d) {
            d->findChild<QLineEdit*>("Edit1")->setText("100");
            d->findChild<QLineEdit*>("Edit2")->setText("150");
            clickOk(d);
        });
        ASSERT_EQ(call(skSetUserSize), 0);
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "PaperSizeUserWidth", -1), 100);
        EXPECT_EQ(ini.ReadInteger("TovrenKW", "PaperSizeUserHeight", -1), 150);
    }
    EXPECT_EQ(settings().ReadInteger("TovrenKW", "PaperSizeUserWidth", -1), 100);
    EXPECT_EQ(settings().ReadInteger("TovrenKW", "CgScale", -1), 0);
}

TEST(UserPaperSizeTest, OnlyWholeMillimetresFromOneTo2000) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"1", 1},          {"2000", 2000},       {"0210", 210},        {"0", std::nullopt},
        {"2001", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt}, {" 12", std::nullopt},
        {"12a", std::nullopt},  {"１２", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& [text, size] : cases)
        EXPECT_EQ(ParseUserPaperMillimetres(QString::fromUtf8(text)), size) << text;
}

// The size edits take digits and backspace; the name edit takes anything.
TEST(Form3Test, SizeEditsTakeDigitsOnly) {
    EnsureApplication<QApplication>();
    TForm3 form;
    Ui::TForm3& c = form.Controls();
    QTest::keyClicks(c.Edit1, "12a3");
    EXPECT_EQ(c.Edit1->text(), "123");
    QTest::keyClick(c.Edit1, Qt::Key_Backspace);
    EXPECT_EQ(c.Edit1->text(), "12");
    QTest::keyClicks(c.Edit2, "-4.5");
    EXPECT_EQ(c.Edit2->text(), "45");
    QTest::keyClicks(c.Edit3, "A4x");
    EXPECT_EQ(c.Edit3->text(), "A4x");
    EXPECT_EQ(form.height(), 80);
    EXPECT_FALSE(c.Edit3->isHidden());
}

} // namespace
