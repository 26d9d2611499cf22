#include "settings/appsettings.h"
#include "app/editmodemenus.h"
#include "app/fontsubstitutes.h"
#include "app/form1.h"
#include "app/handover.h"
#include "app/previewwindow.h"
#include "document/forms/formpv.h"
#include "settings/modeflags.h"
#include "app/programmain.h"
#include "app/toolicons.h"
#include "platform/errors.h"
#include "platform/graphicformats.h"
#include "platform/inifile.h"
#include "platform/jpegimage.h"
#include "platform/messagetext.h"
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "ui_mainwindow.h"
#include "errorboxes.h"
#include "handoversender.h"
#include "testfiles.h"
#include "testpictures.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QScreen>
#include <QTemporaryDir>
#include "platform/richedit.h"
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class MainWindowTest : public WindowTest {
protected:
    QString settingsFolder;

    void SetUp() override {
        WindowTest::SetUp();
        settingsFolder = appData.path() + "/Tovren/";
        PrintRunning = WizardRunning = ResizeMode = false;
    }
    void TearDown() override {
        WindowTest::TearDown();
        PrintRunning = WizardRunning = ResizeMode = false;
    }

    QString stored(const char* key) const { return settings().ReadString(SettingsSection, key, "<none>"); }
    void touch(const QString& file) const { WriteFile(file, "x"); }
    static QString jpegFile(const QTemporaryDir& dir, const QString& name, int w = 8, int h = 8) {
        WriteFile(dir.filePath(name), EncodeJpeg(SolidPicture(w, h, Qt::blue), 80));
        return dir.filePath(name);
    }
    QStringList workFiles() const {
        const QString work = settingsFolder + "KW/Temp/";
        return QDir(work).entryList(QDir::Files) + QDir(work + "Undo/").entryList(QDir::Files);
    }
};

} // namespace

// A real start and close: the rules applied to what the settings file held, the paper
// and print size chosen from it, and the geometry and the empty work folder left behind.
TEST_F(MainWindowTest, StartAndCloseWriteTheSettingsBack) {
    IniFile ini = settings();
    const std::pair<const char*, const char*> before[] = {
        {"UndoMax", "7"},          {"SmoothZoom", "5"},       {"LoadResizeSize", "1501"},
        {"KwdSaveZoom", "0"},      {"MouseWheelZoom", "5000"}, {"DebugPrinterAbort", "3"},
        {"PreviewTop", "5000"},    {"PaperSizeNumber", "DMPAPER_B5"}, {"CgScale", "1"},
        {"WindowLeft", "20"},      {"WindowTop", "30"},
    };
    for (const auto& [key, value] : before)
        ini.WriteString(SettingsSection, key, value);
    touch(settingsFolder + "KW/Temp/Img3.bmp");
    touch(settingsFolder + "KW/Temp/Undo/1.bmp");

    auto form = std::make_unique<TForm1>(QStringList{});
    EXPECT_TRUE(StartupDone);
    EXPECT_TRUE(workFiles().isEmpty());

    const std::pair<const char*, const char*> after[] = {
        {"UndoMax", "10"},     {"SmoothZoom", "0"},       {"LoadResizeSize", "1024"},
        {"KwdSaveZoom", "1"},  {"MouseWheelZoom", "999"}, {"DebugPrinterAbort", "3"},
        {"PreviewTop", "10"},  {"PaperSizeNumber", "<none>"}, {"CgScale", "1"},
        {"LoadPaperPercent", "100"},
    };
    for (const auto& [key, value] : after)
        EXPECT_EQ(stored(key), value) << key;
    EXPECT_EQ(stored("KwNo"), QString::number(form->ApplicationHandle()));
    Registry registry(settingsFolder + "registry.ini");
    registry.OpenKey(KwRegistryKey, false);
    EXPECT_EQ(registry.ReadString("KwNo"), QString::number(form->ApplicationHandle()));

    const Ui::TForm1& ui = form->Controls();
    EXPECT_EQ(ui.ComboBox3->currentText(), "B5 182x257mm");
    EXPECT_EQ(ui.ComboBox3->count(), 7);
    EXPECT_EQ(ui.ComboBox1->currentText(), "96dpi");
    EXPECT_TRUE(ui.DPID1->isChecked());
    EXPECT_FALSE(ui.N29->isChecked());
    EXPECT_EQ(form->pos(), QPoint(20, 30));
    EXPECT_EQ(form->windowTitle(), "Tovren Layzel");
    // Ten undo items in each undo menu, hidden while there is nothing to undo.
    for (int n = 1; n <= 10; ++n) {
        ASSERT_NE(form->MenuItem(("Undo" + std::to_string(n)).c_str()), nullptr);
        EXPECT_FALSE(form->ItemVisible("UndoA" + std::to_string(n)));
    }
    EXPECT_EQ(form->MenuItem("Undo11"), nullptr);

    form->move(40, 50);
    form->resize(640, 480);
    touch(settingsFolder + "KW/Temp/Hs1.bmp");
    form.reset();
    const std::pair<const char*, const char*> geometry[] = {
        {"WindowLeft", "40"}, {"WindowTop", "50"}, {"WindowWidth", "640"}, {"WindowHeight", "480"}};
    for (const auto& [key, value] : geometry)
        EXPECT_EQ(stored(key), value) << key;
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(QDir(settingsFolder + "KW/Temp/Undo").exists());
}

// A maximised window is stored as maximised, with the place it has when restored; a
// place off every screen comes back onto the primary one.
TEST_F(MainWindowTest, WindowStateAndPlaceSurviveARestart) {
    IniFile ini = settings();
    ini.WriteString(SettingsSection, "WindowLeft", "60");
    ini.WriteString(SettingsSection, "WindowTop", "70");
    ini.WriteString(SettingsSection, "WindowWidth", "900");
    ini.WriteString(SettingsSection, "WindowHeight", "600");
    auto form = std::make_unique<TForm1>(QStringList{});
    form->show();
    form->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->isMaximized());
    form.reset();
    EXPECT_EQ(stored("WindowMaximized"), "1");
    EXPECT_EQ(stored("WindowLeft"), "60");
    EXPECT_EQ(stored("WindowTop"), "70");
    EXPECT_EQ(stored("WindowWidth"), "900");

    form = std::make_unique<TForm1>(QStringList{});
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    form->show();
    form->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pos(), QPoint(60, 70));
    EXPECT_EQ(form->size(), QSize(900, 600));
    form.reset();
    EXPECT_EQ(stored("WindowMaximized"), "0");

    // Far off the left edge: back just inside it, at the height it had.
    ini.WriteString(SettingsSection, "WindowLeft", "-4000");
    form = std::make_unique<TForm1>(QStringList{});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.height(), 70 + form->height());
    EXPECT_EQ(form->pos(), QPoint(screen.left(), 70));
}

// Places and sizes at the ends of the 32-bit range, as a damaged or hand-edited settings
// file may hold them: the main window and the preview are placed whole on the screen, no
// larger than it, come up so, frame and all, and are stored so.
TEST_F(MainWindowTest, PlacesAtTheEndsOfTheRangeComeUpWholeOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
    for (const std::int32_t place : {low, 100, high}) {
        const QRect placed = PlaceOnScreens({place, place, high, high});
        EXPECT_TRUE(screen.contains(placed)) << place << ": " << placed.x() << "," << placed.y() << " "
                                             << placed.width() << "x" << placed.height();
    }
    const auto storedRect = [this](const char* left, const char* top, const char* width, const char* height) {
        return QRect(stored(left).toInt(), stored(top).toInt(), stored(width).toInt(), stored(height).toInt());
    };
    for (const char* place : {"-2147483648", "2147483647", "100"}) {
        SCOPED_TRACE(place);
        IniFile ini = settings();
        for (const char* key : {"WindowLeft", "WindowTop", "PreviewLeft", "PreviewTop"})
            ini.WriteString(SettingsSection, key, place);
        for (const char* key : {"WindowWidth", "WindowHeight", "PreviewWidth", "PreviewHeight"})
            ini.WriteString(SettingsSection, key, "2147483647");
        auto form = std::make_unique<TForm1>(QStringList{});
        form->show();
        ShowPreviewWindow();
        QCoreApplication::processEvents();
        // Frame and all, once the window has its frame.
        for (const QWidget* window : {static_cast<const QWidget*>(form.get()), static_cast<const QWidget*>(form->PreviewWindow())}) {
            EXPECT_TRUE(ServeUntil([&] { return screen.contains(window->frameGeometry()); }))
                << window->objectName().toStdString() << " " << window->frameGeometry().x() << ","
                << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
                << window->frameGeometry().height();
            EXPECT_NE(window->frameGeometry(), window->geometry()) << "the platform draws no frame";
        }
        form->close();
        form.reset();
        EXPECT_TRUE(screen.contains(storedRect("WindowLeft", "WindowTop", "WindowWidth", "WindowHeight")));
        EXPECT_TRUE(screen.contains(storedRect("PreviewLeft", "PreviewTop", "PreviewWidth", "PreviewHeight")));
    }
}

TEST_F(MainWindowTest, WithoutStoredGeometryTheSizeFollowsTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    TForm1 form({});
    EXPECT_EQ(form.size(), DefaultWindowSize(screen.width(), screen.height()));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
}

// Every component the state routines name exists in the form, with the captions and
// shortcuts the menus are known by.
TEST_F(MainWindowTest, NamedItemsExistWithTheirCaptions) {
    TForm1 form({});
    for (const TEditModeRow& row : EditModeMenuTable())
        for (std::string_view item : row.Items)
            EXPECT_TRUE(form.MenuItem(item) || form.Control(item)) << item;

    struct Item { const char* name; const char* text; const char* shortcut; };
    const Item items[] = {
        {"Save1", "上書き保存(&S)", "Ctrl+S"}, {"Print1", "印刷(&P)", "Ctrl+P"},
        {"Copy1", "コピー(&C)", "Ctrl+C"},     {"Paste1", "貼り付け(&P)", "Ctrl+V"},
        {"D1", "すべて削除(&D)", ""},          {"D6", "すべて削除(&D)", ""},
        {"R1", "画像回転(&R)", ""},            {"U2", "色調補正の取り消し(&U)", ""},
        {"C1", "中央揃え(&C)", ""},            {"C3", "中央寄せ(&C)", ""},
        {"Help2", "取扱説明書(&Help)", ""},    {"P1", "プレビューを隠す(&P)", ""},
    };
    for (const Item& i : items) {
        QAction* action = form.MenuItem(i.name);
        ASSERT_NE(action, nullptr) << i.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(i.text)) << i.name;
        EXPECT_EQ(action->shortcut().toString(), QString::fromUtf8(i.shortcut)) << i.name;
    }
    EXPECT_TRUE(form.MenuItem("N4")->isSeparator());
    EXPECT_FALSE(form.ItemVisible("N41"));
    EXPECT_FALSE(form.ItemVisible("A3"));
}

TEST_F(MainWindowTest, DeleteAllAndLockingTheControls) {
    TForm1 form({});
    for (const char* name : {"Copy1", "R5", "U1", "Save1", "D3"})
        form.SetItemEnabled(name, true);
    form.setWindowTitle("x");
    form.D1Click();
    for (const char* name : {"Copy1", "R5", "U1", "Save1", "D3", "ReLoad1", "N40"})
        EXPECT_FALSE(form.ItemEnabled(name)) << name;
    EXPECT_TRUE(form.ItemVisible("Copy1")); // image mode
    EXPECT_FALSE(form.ItemVisible("Cut2"));
    EXPECT_TRUE(form.Controls().Panel3->isHidden());
    EXPECT_EQ(form.windowTitle(), "Tovren Layzel");

    form.EnableMainControls(false);
    for (const char* name : {"File1", "I1", "ComboBox1", "ComboBox2", "ComboBox3", "SpeedButton1", "SpeedButton5"})
        EXPECT_FALSE(form.ItemEnabled(name)) << name;
    form.EnableMainControls(true);
    for (const char* name : {"File1", "I1", "ComboBox1", "ComboBox2", "ComboBox3", "SpeedButton1", "SpeedButton5"})
        EXPECT_TRUE(form.ItemEnabled(name)) << name;
}

// Nothing is opened in the middle of a print, a wizard run or a resize.
TEST_F(MainWindowTest, HandoverAndSendFileWaitForNoModeFlag) {
    TForm1 form({});
    QTemporaryDir pictures;
    const QString one = jpegFile(pictures, "one.jpg");
    const QString sent = jpegFile(pictures, "sent.jpg");
    settings().WriteString(SettingsSection, "SendFile", sent);
    QString& current = form.Document().CurrentFileName;
    for (bool* flag : {&PrintRunning, &WizardRunning, &ResizeMode}) {
        current = "before";
        *flag = true;
        form.fxCommRX1CommReceived(one);
        form.WMUser();
        EXPECT_EQ(current, "before");
        *flag = false;
    }
    form.fxCommRX1CommReceived(one);
    EXPECT_EQ(current, one);
    form.WMUser();
    EXPECT_EQ(current, sent);
}

// A hand-over that arrives while start-up shows an error box is taken at once, so its
// sender does not wait for the box, and opened once start-up has finished.
TEST_F(MainWindowTest, HandoverDuringStartUpIsTakenAtOnceAndOpenedAfterwards) {
    QTemporaryDir pictures;
    const QString handed = jpegFile(pictures, "handed.jpg");
    const QString broken = pictures.filePath("broken.jpg");
    ASSERT_NO_FATAL_FAILURE(WriteFile(broken, QByteArray(100, 'x')));

    std::optional<std::int32_t> answer;
    QString openedMeanwhile;
    TErrorBoxes boxes([&](QMessageBox&) {
        if (answer)
            return;
        answer = HandOver(Form1->ApplicationHandle(), {handed});
        openedMeanwhile = Form1->Document().CurrentFileName;
    });

    TForm1 form({broken});
    EXPECT_EQ(answer, 1);
    EXPECT_NE(openedMeanwhile, handed);
    EXPECT_TRUE(ServeUntil([&] { return form.Document().CurrentFileName == handed; }));
}

// Names handed over in resize mode wait until it ends, in their order, and then open.
TEST_F(MainWindowTest, HandoverInResizeModeOpensWhenItEnds) {
    QTemporaryDir pictures;
    TForm1 form({jpegFile(pictures, "working.jpg", 40, 30)});
    form.show();
    const QString first = jpegFile(pictures, "first.jpg"), second = jpegFile(pictures, "second.jpg");
    QString& current = form.Document().CurrentFileName;
    form.Z1Click();
    ASSERT_TRUE(ResizeMode);
    EXPECT_EQ(HandOver(form.ApplicationHandle(), {first}), 1);
    EXPECT_EQ(HandOver(form.ApplicationHandle(), {second}), 1);
    QCoreApplication::processEvents();
    EXPECT_NE(current, first);
    EXPECT_NE(current, second);

    form.BitBtn1Click();  // cancels resizing
    EXPECT_FALSE(ResizeMode);
    EXPECT_TRUE(ServeUntil([&] { return current == second; }));
    // The first was opened first: it became a layer under the second.
    EXPECT_EQ(form.Document().Layers[2].FileName, first);
}

// Each WM_USER opens the name SendFile held when it came, also when both wait for the
// end of resize mode.
TEST_F(MainWindowTest, SendFileIsReadWhenItsMessageComes) {
    QTemporaryDir pictures;
    TForm1 form({jpegFile(pictures, "working.jpg", 40, 30)});
    form.show();
    const QString first = jpegFile(pictures, "first.jpg"), second = jpegFile(pictures, "second.jpg");
    form.Z1Click();
    ASSERT_TRUE(ResizeMode);
    for (const QString& name : {first, second}) {
        settings().WriteString(SettingsSection, "SendFile", name);
        EXPECT_TRUE(SendToWindow(form.ApplicationHandle(), {WM_USER, 0, {}}));
    }
    settings().WriteString(SettingsSection, "SendFile", "");
    form.BitBtn1Click(); // cancels resizing
    QString& current = form.Document().CurrentFileName;
    EXPECT_TRUE(ServeUntil([&] { return current == second; }));
    EXPECT_EQ(form.Document().Layers[2].FileName, first);
}

// While an error box holds the window, what waits for it is bounded: a message beyond
// the bound is answered as not taken, and the sender says so; what was taken is opened
// once the box is gone.
TEST_F(MainWindowTest, WhatWaitsForTheWindowIsBounded) {
    QTemporaryDir pictures;
    const QString handed = jpegFile(pictures, "handed.jpg");
    const QString broken = pictures.filePath("broken.jpg");
    ASSERT_NO_FATAL_FAILURE(WriteFile(broken, QByteArray(100, 'x')));
    // The largest frame the channel carries: one name that no file has.
    const QByteArray largest = QByteArray(qsizetype(MaxChannelData) - 1, 'x') + '\0';
    QList<std::optional<std::int32_t>> answers;
    TErrorBoxes boxes([&](QMessageBox&) {
        if (!answers.isEmpty())
            return;
        for (int i = 0; i < 4; ++i)
            answers << SendToWindow(Form1->ApplicationHandle(), {WM_COPYDATA, 1, largest});
        answers << HandOver(Form1->ApplicationHandle(), {handed});
    });
    TForm1 form({broken});
    EXPECT_EQ(answers, (QList<std::optional<std::int32_t>>{1, 1, 1, 0, 1}));
    EXPECT_TRUE(ServeUntil([&] { return form.Document().CurrentFileName == handed; }));
}

// A work folder that cannot be made is told once at start-up.
TEST_F(MainWindowTest, AWorkFolderThatCannotBeMadeIsToldAtStartUp) {
    QDir(settingsFolder + "KW").removeRecursively();
    touch(settingsFolder + "KW");
    TErrorBoxes boxes;
    TForm1 form({});
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith("作業フォルダを作成できないか、書き込めません。")) << boxes.Texts[0].toStdString();
}

// A settings file that is a pipe (which would block the start before any window) or a
// file far larger than any settings file: set aside as .bak, said once, and the start
// goes on with the defaults into a new file.
TEST_F(MainWindowTest, ASettingsFileThatCannotBeReadIsSetAsideAtStartUp) {
    const QString file = settingsFolder + "Tovren.ini";
    for (const bool pipe : {true, false}) {
        QFile::remove(file);
        QFile::remove(file + ".bak");
        if (pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else {
            WriteFile(file, "[TovrenKW]\r\nCgScale=1\r\n");
            QFile big(file);
            ASSERT_TRUE(big.resize(100 << 20));
        }
        TErrorBoxes boxes;
        {
            TForm1 form({});
            EXPECT_EQ(AppOptions().CgScale, 0);
        }
        ASSERT_EQ(boxes.Texts.size(), 1) << pipe;
        EXPECT_TRUE(boxes.Texts[0].startsWith("設定ファイルを読み込めません（")) << boxes.Texts[0].toStdString();
        EXPECT_TRUE(boxes.Texts[0].contains("Tovren.ini.bak")) << boxes.Texts[0].toStdString();
        EXPECT_EQ(QFileInfo(file + ".bak").isFile(), !pipe);
        EXPECT_TRUE(QFileInfo(file).isFile());
        EXPECT_LT(QFileInfo(file).size(), 10000);
        EXPECT_EQ(stored("UndoMax"), "10");
    }
}

// A stored default size no picture can take (a one-pixel picture would pass the longest
// side an element may have, or nothing would show) is replaced at start-up, told once
// and written back; the picture on the command line opens at the size it would take at
// 100 %. The largest size one can take stays as it was.
TEST_F(MainWindowTest, AStoredDefaultSizeNoPictureCanTakeIsToldOnceAtStartUp) {
    QTemporaryDir pictures;
    const QString photo = jpegFile(pictures, "photo.jpg", 120, 90); // 101 or more pixels wide
    struct Case {
        const char* stored;
        int cgScale;
        const char* inForce; // and written back when refused
        bool refused;
    } cases[] = {
        {"2147483647%", 0, "100%", true},
        {"419430400%", 0, "100%", true},
        {"19201dpi", 1, "96dpi", true},
        {"0dpi", 0, "100%", true},
        {"419430399%", 0, "419430399%", false},
        {"19200dpi", 1, "19200dpi", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings().WriteString(SettingsSection, "CgDefaultSize", c.stored);
        settings().WriteInteger(SettingsSection, "CgScale", c.cgScale);
        TErrorBoxes boxes;
        {
            TForm1 form({photo});
            EXPECT_EQ(Form1, &form);
            EXPECT_TRUE(StartupDone);
            EXPECT_EQ(AppOptions().CgDefaultSize, c.inForce);
            const TDocument& doc = form.Document();
            EXPECT_EQ(doc.Layers[0].FileNameL, "photo.jpg");
            const QWidget* image1 = form.Controls().Image1;
            EXPECT_TRUE(image1->isVisibleTo(&form));
            EXPECT_GT(image1->width(), 0);
            // At 100 % the photo keeps its size; a one-pixel-wide picture would pass the
            // paper at the largest size, the photo is fitted to it.
            if (c.refused)
                EXPECT_EQ(image1->size(), QSize(120, 90));
        }
        EXPECT_EQ(Form1, nullptr);
        if (c.refused) {
            ASSERT_EQ(boxes.Texts.size(), 1);
            EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("設定ファイルの画像読込時のデフォルトの大きさ「%1」")
                                                      .arg(c.stored)))
                << boxes.Texts[0].toStdString();
            EXPECT_EQ(stored("CgDefaultSize"), c.inForce);
        } else {
            EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
            EXPECT_EQ(stored("CgDefaultSize"), c.stored) << "not written back";
        }
        // Told once: the next start finds what was written back.
        boxes.Texts.clear();
        { TForm1 again({}); }
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    }
}

// A set-up that fails with everything in place (the preview window, the picture of the
// command line open) leaves no window behind its name nor a start taken for done: the
// error box of the failed start reaches no window, and the next start comes up whole.
TEST_F(MainWindowTest, ASetUpThatFailsLeavesNoWindowNamed) {
    QTemporaryDir pictures;
    const QString photo = jpegFile(pictures, "photo.jpg", 120, 90);
    TForm1::SetUpEndHook = [](TForm1&) { throw EInvalidOp(QStringLiteral("set-up failed")); };
    const auto unhook = qScopeGuard([] { TForm1::SetUpEndHook = nullptr; });
    // Made on the heap, as the program's start makes it.
    EXPECT_THROW(std::make_unique<TForm1>(QStringList{photo}), EInvalidOp);
    TForm1::SetUpEndHook = nullptr;
    ASSERT_EQ(Form1, nullptr);
    EXPECT_FALSE(StartupDone);
    EXPECT_FALSE(PageReady);
    TErrorBoxes boxes;
    ShowError(QStringLiteral("failed start"));
    EXPECT_EQ(boxes.Texts, QStringList{"failed start"});

    TForm1 form({photo});
    EXPECT_EQ(Form1, &form);
    EXPECT_TRUE(StartupDone);
    EXPECT_EQ(form.Document().Layers[0].FileNameL, "photo.jpg");
}

// Every tool button shows a picture and keeps its hint; the lists are as wide as their
// longest entry, also after an entry is added, and nothing on the bar overlaps.
TEST_F(MainWindowTest, ToolButtonsHavePicturesAndTheListsFitTheirTexts) {
    TForm1 form({});
    const Ui::TForm1& ui = form.Controls();
    const std::pair<QAbstractButton*, const char*> buttons[] = {
        {ui.BitBtn4, ""}, {ui.BitBtn1, ""}, {ui.SpeedButton1, "左回り(270度)回転"},
        {ui.SpeedButton2, "右回り(90度)回転"}, {ui.SpeedButton3, "縮小モード切替"},
        {ui.SpeedButton4, "プレビューON/OFF"}, {ui.SpeedButton5, "画像整理ウィザード"},
        {ui.MoveBtn2, "移動"}, {ui.FontBtn, "フォント変更"}, {ui.LeftBtn, "左寄せ"}, {ui.CenterBtn, "中央揃え"},
        {ui.RightBtn, "右寄せ"}, {ui.TateBtn, "縦書き"}, {ui.BackBtn, "編集背景色の変更"},
        {ui.CopyBtn, "レイヤー複製"}, {ui.NewBtn, "新規文字レイヤー作成"}, {ui.DelBtn, "削除"},
        {ui.ZukeiBtn, "図形の編集"},
    };
    for (const auto& [button, hint] : buttons) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        if (*hint) {
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
        }
    }
    EXPECT_FALSE(ToolIcon("cancel").isNull());
    EXPECT_TRUE(ToolIcon("no-such-picture").isNull());

    InsertSizeText(ui.ComboBox1, "10000dpi");
    const QList<QWidget*> bar{ui.Label1, ui.ComboBox1, ui.Label2, ui.ComboBox2, ui.Label3, ui.ComboBox3};
    for (QComboBox* combo : {ui.ComboBox1, ui.ComboBox2, ui.ComboBox3}) {
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_GT(combo->width() - 20, combo->fontMetrics().horizontalAdvance(combo->itemText(i)))
                << combo->itemText(i).toStdString();
    }
    for (qsizetype i = 1; i < bar.size(); ++i)
        EXPECT_GT(bar[i]->x(), bar[i - 1]->geometry().right()) << bar[i]->objectName().toStdString();
}

TEST_F(MainWindowTest, SelectComboTextTakesTheFirstExactMatch) {
    QComboBox combo;
    combo.addItems({"a", "B5", "x", "B5"});
    combo.setCurrentIndex(2);
    int changes = 0;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    EXPECT_FALSE(SelectComboText(&combo, "b5"));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_TRUE(SelectComboText(&combo, "B5"));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changes, 0); // filling from code is no user input
}

TEST_F(MainWindowTest, WindowsJapaneseFacesDrawWithIpaFaces) {
    for (const auto& [face, installed] : JapaneseFontSubstitutes())
        EXPECT_EQ(QFontInfo(QFont(face)).family(), installed) << face.toStdString();
    TForm1 form({});
    EXPECT_EQ(form.font().family(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(QFontInfo(form.font()).family(), "IPAPGothic");
}

// A KwNo left by an instance that is gone reaches nobody, and the start ends at once.
// A stale KwNo may name the instance before the one that is still starting: the second
// start waits for a bounded time, then says that its names were not handed over.
TEST_F(MainWindowTest, StaleHandleIsWaitedOnForABoundedTime) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(KwRegistryKey, true));
    ASSERT_TRUE(registry.WriteString("KwNo", "424242"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(HandOverToRunningInstance({"/p/a.jpg"}, 300), 1);
    EXPECT_EQ(HandOverToRunningInstance({}, 300), 0);
    EXPECT_LT(timer.elapsed(), 5000);
}

// A settings folder whose "Run" cannot be the lock's private folder (a file or a link in
// its place, another user's folder) stops the start with a box that says why, before
// anything of the window is made.
TEST_F(MainWindowTest, AStartWithoutAPrivateRunFolderSaysWhy) {
    const QString run = appData.path() + "/Tovren/Run";
    QTemporaryDir elsewhere;
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* why;
    };
    const Case cases[] = {
        {"a file", [&] { return QFile(run).open(QIODevice::WriteOnly); }, "フォルダの代わりにファイルがあります。移動するか削除してください。"},
        {"a link", [&] { return QFile::link(elsewhere.path(), run); }, "フォルダの代わりにファイルがあります。移動するか削除してください。"},
        {"another user's folder",
         [&] { return ::geteuid() == 0 && QDir().mkdir(run) && ::chown(QFile::encodeName(run).constData(), 4242, 4242) == 0; },
         "ほかのユーザーのフォルダです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(run);
        QDir(run).removeRecursively();
        if (!c.make()) {
            ASSERT_STREQ(c.what, "another user's folder") << "only root can give a folder away";
            continue;
        }
        const NamedMutex mutex(SingleInstanceMutexName);
        ASSERT_FALSE(mutex.Held());
        ASSERT_FALSE(mutex.AlreadyExists());
        TErrorBoxes boxes;
        EXPECT_EQ(RefuseUnguardedStart(mutex), 1);
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0].toStdString(),
                  MessageText("TovrenKWを起動できません。二重起動を防ぐためのフォルダが使えません。\r" + run + "\r" +
                              QString::fromUtf8(c.why))
                      .toStdString());
        EXPECT_EQ(Form1, nullptr);
    }
    QFile::remove(run);
    QDir(run).removeRecursively();
}

TEST_F(MainWindowTest, LayerToolbarFollowsTheWorkingElement) {
    TForm1 form({});
    const Ui::TForm1& ui = form.Controls();
    TLayer& working = form.Document().Layers[0];

    working.LayerType = lkText;
    ui.RichEdit1->setGeometry(700, 100, 90, 40);
    form.ShowLayerToolbar(true);
    EXPECT_FALSE(ui.Panel3->isHidden());
    EXPECT_EQ(ui.Panel3->geometry(), QRect(591, 140, 203, 20));
    EXPECT_TRUE(ui.Panel3->autoFillBackground());
    EXPECT_EQ(ui.Panel3->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_FALSE(ui.FontBtn->isHidden());
    EXPECT_TRUE(ui.ZukeiBtn->isHidden());
    EXPECT_EQ(ui.NewBtn->toolTip(), "新規文字レイヤー作成");
    EXPECT_TRUE(ui.LeftBtn->isChecked());

    working.LayerType = lkFigure;
    ui.Image1->setGeometry(10, 1090, 100, 30);
    form.SetItemEnabled("D3", false);
    form.ShowLayerToolbar(true);
    EXPECT_EQ(ui.Panel3->geometry(), QRect(10, 1070, 123, 20));
    EXPECT_TRUE(ui.FontBtn->isHidden());
    EXPECT_FALSE(ui.ZukeiBtn->isHidden());
    EXPECT_FALSE(ui.BackBtn->isEnabled());
    EXPECT_EQ(ui.MoveBtn2->toolTip(), "拡大縮小");

    form.ShowLayerToolbar(false);
    EXPECT_TRUE(ui.Panel3->isHidden());
    working.LayerType = lkImage;
    form.ShowLayerToolbar(true);
    EXPECT_TRUE(ui.Panel3->isHidden());

    // The menus follow the kind when the controls are unlocked.
    working.LayerType = lkText;
    form.EnableMainControls(true);
    EXPECT_TRUE(form.ItemVisible("Cut2"));
    EXPECT_FALSE(form.ItemVisible("Copy1"));
    EXPECT_FALSE(form.ItemEnabled("ComboBox1"));
}

// The print loop uses the window below the close request: the window stays until the
// job has ended.
TEST_F(MainWindowTest, ClosingWhilePrintingWaitsForThePrintToEnd) {
    TForm1 form({});
    form.show();
    PrintRunning = true;
    EXPECT_FALSE(form.close());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(form.isVisible());
    PrintRunning = false;
    timer.restart();
    while (form.isVisible() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, TextAlignmentEndsVerticalWriting) {
    TForm1 form({});
    TRichEdit* editor = form.Controls().RichEdit1;
    editor->setPlainText("one\ntwo");
    form.Document().Layers[0].Text.Vertical = 1;
    for (auto [alignment, expected] : {std::pair{1, Qt::AlignRight}, std::pair{2, Qt::AlignHCenter},
                                       std::pair{0, Qt::AlignLeft}}) {
        form.SetTextAlignment(editor, alignment);
        EXPECT_EQ(form.Document().Layers[0].Text.Vertical, 0);
        EXPECT_EQ(editor->alignment(), expected) << alignment;
        EXPECT_FALSE(editor->Vertical());
        EXPECT_EQ(editor->Model().Caret(), 0);
    }
}

TEST_F(MainWindowTest, StartUpNamesJpeAsAJpegPicture) {
    TForm1 form({});
    const std::optional<TGraphicFormat> format = FindGraphicFormat("photo.JPE");
    ASSERT_TRUE(format);
    EXPECT_EQ(format->Description, "JPEG イメージファイル");
    EXPECT_NE(dynamic_cast<TJPEGImage*>(format->Create().get()), nullptr);
}
