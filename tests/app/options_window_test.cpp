// The options dialog opened from the real main window: what an OK writes and redraws,
// what a Cancel leaves alone, and the paper list, size list and number fields as the
// user works them. A timer answers each modal window in turn as the test lines them up.

#include "app/form1.h"
#include "app/formop.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/fontdialog.h"
#include "platform/inifile.h"
#include "platform/jpegimage.h"
#include "platform/messagetext.h"
#include "printing/paper.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/sizecombo.h"
#include "support/form3.h"
#include "ui_form3.h"
#include "ui_formop.h"
#include "ui_mainwindow.h"
#include "testfiles.h"
#include "testpictures.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Messages as the error box shows them.
QStringList shown(const QStringList& messages) {
    // Each message keeps its place in the result, so a test can compare it in one go with the
    // texts the answerer recorded in the order the boxes appeared.
    QStringList texts;
    for (const QString& m : messages)
        texts << MessageText(m);
    return texts;
}

// Entries are read in display order, so two lists compare equal only when they hold the same
// entries in the same order.
QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Works as the combo version does; every row is expected to hold an item, since item(i) is used
// without a check.
QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// The paper storeUserPaper adds to the stored list and makes current; its name has the same "name
// WxHmm" form as the other entries, and the reset test expects this sheet to come back as 120 by
// 80.
const QString kUserPaper = QStringLiteral("Mine 120x80mm");
// The page frame's colour and where its left edge lies on an A4 page.
const QColor kFrame(160, 160, 255);

// Starts the real main window and lets a repeating timer answer every modal window. Message boxes
// are recorded and accepted, and any other window is matched in order against the queued steps.
class OptionsWindowTest : public WindowTest {
protected:
    // Holds the source pictures that picture() writes; the directory goes away with the fixture.
    QTemporaryDir pictures;
    // Built by start(). Destroyed in TearDown before the base fixture's TearDown, and reset by the
    // default-size test so the window restarts with the settings it wrote.
    std::unique_ptr<TForm1> form;
    // Points into form, so it is stale after form.reset() until start() sets it again.
    const Ui::TForm1* ui = nullptr;
    // Runs on the main thread's event loop, so it keeps firing while a modal window's nested loop
    // runs.
    QTimer answerer;
    // The text of every message box, in the order the boxes appeared; tests clear it between
    // phases.
    QStringList messages;
    // Class names of modal windows that came when no step was left; TearDown fails the test if any
    // are listed.
    QStringList unexpected;
    // The windows the test expects, in turn: each step names its window's class and
    // works the window once it is on top.
    struct TStep {
        // Matched with QMetaObject::cast, so a window of a subclass of this class also matches.
        const QMetaObject* Window;
        // Must close its window. Otherwise, once Work returns, the window is no longer in working
        // and the next tick either gives it to the next step or, with none left, records it as
        // unexpected and rejects it.
        std::function<void(QWidget*)> Work;
    };
    // The front is the next window expected. options() pushes its dialog to the front because the
    // dialog opens before any window its work opens, and those were already pushed to the back.
    std::deque<TStep> steps;
    // True from the moment a step is taken until its deferred call starts, so the ticks in between
    // cannot hand the same window to a second step.
    bool stepPending = false;
    // Windows whose step is at work: they stay on top meanwhile.
    QSet<QWidget*> working;

    // Runs the base fixture's setup first, then starts the answerer so it is already running when
    // a test opens its first window.
    void SetUp() override {
        WindowTest::SetUp();
        // Polls every 5 ms; each tick looks only at the window on top at that moment.
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            // Null whenever no modal window is open, for example between test actions.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Message boxes never use a step: their text is kept and they are accepted at once, so
            // steps list only the other windows.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                box->accept();
                return;
            }
            // A window with its step queued or running is skipped. A window opened by that step's
            // work is a different widget, so it is still answered, and this is what lets steps
            // nest.
            if (stepPending || working.contains(modal))
                return;
            // Runs only for a non-message modal window with no step queued or running for it.
            if (steps.empty()) {
                // A window nobody asked for: closed, so the test ends and says so.
                unexpected << modal->metaObject()->className();
                // Only dialogs are rejected; any other modal widget is recorded but left open.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                return;
            }
            // On a class mismatch the step stays queued and the window is looked at again on the
            // next tick; a mismatch never drops a step.
            if (!steps.front().Window->cast(modal))
                return;
            // Run from the event loop, not from this timer's own call: a step may open the
            // next window, which this timer must then answer.
            TStep step = std::move(steps.front());
            // Popped before the work is scheduled, so a window the work opens is matched against
            // the step after this one.
            steps.pop_front();
            stepPending = true;
            // With modal as the context object, Qt drops the call if the window is destroyed
            // before the zero-delay timer fires.
            QTimer::singleShot(0, modal, [this, step, modal] {
                stepPending = false;
                // Marked before Work starts, so ticks during nested loops opened by Work leave
                // this window alone.
                working.insert(modal);
                // Can block in a nested modal loop, such as a paper form opened by a button; the
                // answerer keeps ticking throughout.
                step.Work(modal);
                working.remove(modal);
            });
        });
        // Starts before any test body runs, so the first window a test opens is already answered.
        answerer.start();
    }
    void TearDown() override {
        // Lists every unexpected window class in the failure message, separated by spaces.
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(' ').toStdString();
        // Destroys the window before the base fixture tears down.
        form.reset();
        WindowTest::TearDown();
    }

    // Lies under the base fixture's appData folder; the Cancel test compares this file's raw bytes
    // before and after.
    QString settingsFile() const { return appData.path() + "/Tovren/Tovren.ini"; }
    // The stored paper list with the user's paper, shown on the page at start.
    void storeUserPaper() {
        // Writes through the same settings that the window reads when start() runs.
        IniFile ini = settings();
        QStringList papers = BuiltInPaperList();
        // Index 6 is just before the user-defined entry, the place where the dialog also inserts
        // new papers (see the paper-entries test).
        papers.insert(6, kUserPaper);
        for (int k = 0; k < papers.size(); ++k)
            ini.WriteString(SettingsSection, QStringLiteral("PaperDefine%1").arg(k), papers[k]);
        // Stored as the last index, not the number of entries: the built-in list plus this paper
        // gives the count the reset test later reads as 6 for built-ins alone, one lower.
        ini.WriteInteger(SettingsSection, "PaperDefineCount", int(papers.size()) - 1);
        // Makes the added paper the one shown on the page at start.
        ini.WriteString(SettingsSection, "PaperSizeName", kUserPaper);
    }
    // Writes a 60 by 40 picture of one colour. JPEG at quality 95 keeps the centre close enough
    // for the red check (red above 240, green below 20); BMP keeps it exact.
    QString picture(const QString& name, QColor colour) {
        const QString path = pictures.filePath(name);
        if (name.endsWith(".jpg"))
            WriteFile(path, EncodeJpeg(SolidPicture(60, 40, colour), 95));
        else
            EXPECT_TRUE(WriteBmp24File(path, SolidPicture(60, 40, colour)));
        return path;
    }
    // The files are opened by the window as it is built; the events are processed so that it is
    // laid out before the test reads sizes or pixels.
    void start(const QStringList& files = {}) {
        form = std::make_unique<TForm1>(files);
        // Valid only while form lives.
        ui = &form->Controls();
        form->resize(900, 800);
        form->show();
        QCoreApplication::processEvents();
    }

    // O5 with the dialog worked by `work`, then closed with OK or Cancel.
    // Windows that `work` opens are lined up before this is called.
    void options(bool ok, const std::function<void(TFormOp&)>& work = {}) {
        // Pushed to the front because O5Click opens this dialog before anything its work opens.
        // The title is checked, the work is run if given, and OK or Cancel is clicked.
        steps.push_front({&TFormOp::staticMetaObject, [ok, work](QWidget* modal) {
                              auto& dialog = static_cast<TFormOp&>(*modal);
                              EXPECT_EQ(dialog.windowTitle(),
                                        QStringLiteral("詳細設定 - Tovren Layzel"));
                              if (work)
                                  work(dialog);
                              (ok ? dialog.Controls().BitBtn1 : dialog.Controls().BitBtn2)->click();
                          }});
        // Returns only after the dialog has closed, so every lined-up window must have been
        // answered by then.
        form->O5Click();
        // A step left here means a window that was lined up never opened.
        EXPECT_TRUE(steps.empty());
    }
    // The next paper form: its caption and fields checked, filled and closed by OK.
    void paperForm(const QString& caption, const TPaperFields& expected,
                   const TPaperFields& typed) {
        // Captures by value, since it runs later from the timer after the arguments are gone.
        steps.push_back({&TForm3::staticMetaObject, [=](QWidget* modal) {
                             auto& paper = static_cast<TForm3&>(*modal);
                             const Ui::TForm3& c = paper.Controls();
                             EXPECT_EQ(paper.windowTitle(), caption);
                             // The fields start as expected: empty for an added paper, the
                             // selected entry's values for a changed one.
                             EXPECT_EQ(c.Edit3->text(), expected.Name);
                             EXPECT_EQ(c.Edit1->text(), expected.Width);
                             EXPECT_EQ(c.Edit2->text(), expected.Height);
                             // Typed values are not checked here; OK is clicked anyway, and any
                             // complaint comes as a message box that the answerer records.
                             c.Edit3->setText(typed.Name);
                             c.Edit1->setText(typed.Width);
                             c.Edit2->setText(typed.Height);
                             c.BitBtn1->click();
                         }});
    }
    void inputBox(const QString& typed) {
        // Answers the free-entry box with the typed text and accepts it, whatever the text is.
        steps.push_back({&QInputDialog::staticMetaObject, [typed](QWidget* modal) {
                             auto& input = static_cast<QInputDialog&>(*modal);
                             EXPECT_EQ(input.windowTitle(), FreeEntryTitle);
                             input.setTextValue(typed);
                             input.accept();
                         }});
    }
    // findText gives -1 for a text not in the list, which leaves no current item. The change
    // handler is then called by hand, so the dialog decides on the new choice at once.
    static void choose(QComboBox* combo, const QString& text, TFormOp& dialog) {
        combo->setCurrentIndex(combo->findText(text));
        dialog.ComboBox2Change();
    }
};

// The settings file must be unchanged byte for byte after Cancel, even though checkboxes, a field,
// the slider and the paper reset were all worked.
TEST_F(OptionsWindowTest, CancelWritesNothingEvenAfterEdits) {
    storeUserPaper();
    start();
    const QByteArray before = ReadFile(settingsFile());
    const QStringList papers = itemsOf(ui->ComboBox3);
    options(false, [](TFormOp& dialog) {
        const Ui::TFormOp& c = dialog.Controls();
        c.CheckBox9->click();
        c.CheckBox2->click();
        c.CheckBox3->click();
        c.Edit1->setText("77");
        c.TrackBar1->setValue(0);
        c.BitBtn7->click();
        // Inside the dialog the reset has already taken effect; Cancel must throw it away.
        EXPECT_EQ(itemsOf(c.ListBox1), BuiltInPaperList());
    });
    EXPECT_EQ(ReadFile(settingsFile()), before);
    EXPECT_EQ(itemsOf(ui->ComboBox3), papers);
    EXPECT_EQ(ui->ComboBox3->currentText(), kUserPaper);
    // Both options are 1 before the dialog, and the clicks must not reach the live options without
    // OK.
    EXPECT_EQ(AppOptions().SmoothZoom, 1);
    EXPECT_EQ(AppOptions().ShowPrinterLine, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The reset drops kUserPaper from the list while it is shown: the page changes to the user-defined
// entry and keeps its 120 by 80 size.
TEST_F(OptionsWindowTest, ResetWhileAUserPaperIsShownKeepsThePageSize) {
    storeUserPaper();
    start();
    ASSERT_EQ(ui->ComboBox3->currentText(), kUserPaper);
    const QSize page = ui->PaintBox1->size();
    options(true, [](TFormOp& dialog) { dialog.Controls().BitBtn7->click(); });
    EXPECT_EQ(itemsOf(ui->ComboBox3), BuiltInPaperList());
    // kUserPaper is no longer in the list, so the shown entry becomes the user-defined one.
    EXPECT_EQ(ui->ComboBox3->currentText(), UserPaperEntry);
    EXPECT_EQ(ui->PaintBox1->size(), page);
    const IniFile ini = settings();
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "PaperSizeUserWidth", 0), 120);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "PaperSizeUserHeight", 0), 80);
    // Seven built-in entries are stored as a count of 6, the last index.
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "PaperDefineCount", 0), 6);
    // The same sheet comes back at the next start, now as the user-defined size.
    EXPECT_EQ(ParsePaperEntry(UserPaperEntry).Width, 120);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(OptionsWindowTest, PrinterLineRebuildsThePageOnlyWhenItChanged) {
    start();
    // The page frame; its left edge at height 600 on an A4 page is drawn in kFrame.
    const QRect frame = form->Page().Shape1;
    const QImage& background = form->Page().Bitmaps.PageBackground;
    ASSERT_EQ(background.pixelColor(frame.left(), 600), kFrame);
    // QImage's cache key changes when the picture is rebuilt or written to, so an unchanged key
    // shows the background was left alone.
    const qint64 key = background.cacheKey();

    options(true, [](TFormOp& dialog) {
        // Two clicks return the box to where it was, so OK sees no change and must not rebuild.
        dialog.Controls().CheckBox2->click();
        dialog.Controls().CheckBox2->click();
    });
    EXPECT_EQ(form->Page().Bitmaps.PageBackground.cacheKey(), key);

    options(true, [](TFormOp& dialog) { dialog.Controls().CheckBox2->click(); });
    // Both the background and the composed page picture must lose the line.
    EXPECT_NE(form->Page().Bitmaps.PageBackground.pixelColor(frame.left(), 600), kFrame);
    EXPECT_NE(form->Page().Bitmaps.PageImage.pixelColor(frame.left(), 600), kFrame);
    EXPECT_EQ(AppOptions().ShowPrinterLine, 0);
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "ShowPrinterLine", -1), 0);
    // Printing without margins: the whole page is printable.
    EXPECT_EQ(form->Page().Shape1, QRect(QPoint(0, 0), ui->PaintBox1->size()));
}

TEST_F(OptionsWindowTest, SmoothingChangeRedrawsPlainImageLayersFromTheirSources) {
    start({picture("a.jpg", Qt::red), picture("b.bmp", Qt::green), picture("c.jpg", Qt::blue)});
    const TLayer& jpegLayer = form->Document().Layers[1];
    const TLayer& bmpLayer = form->Document().Layers[2];
    ASSERT_EQ(jpegLayer.CgType, fkJpeg);
    ASSERT_EQ(bmpLayer.CgType, fkBitmap);
    // Caches that are plainly not the sources' pictures.
    const auto blacken = [](const TLayer& layer, int n) {
        ASSERT_TRUE(WriteBmp24File(TWorkFiles::Hs(n), SolidPicture(layer.ImgW, layer.ImgH, Qt::black)));
    };
    const auto cacheCentre = [](int n) {
        const QImage cache = ReadBmpFile(TWorkFiles::Hs(n));
        return cache.pixelColor(cache.width() / 2, cache.height() / 2);
    };
    blacken(jpegLayer, 1);
    blacken(bmpLayer, 2);
    // The two layers side by side, so that the page shows both.
    form->Document().Layers[2].ImgX += 300;

    // Other settings changed: the caches stay.
    options(true, [](TFormOp& dialog) { dialog.Controls().CheckBox1->click(); });
    // Only a smoothing change redraws from the sources; CheckBox1 leaves the caches black.
    EXPECT_EQ(cacheCentre(1), QColor(Qt::black));
    EXPECT_EQ(cacheCentre(2), QColor(Qt::black));

    // A layer whose source went missing keeps its picture; the others are redrawn.
    ASSERT_TRUE(QFile::remove(TWorkFiles::Img(2, ".bmp")));
    options(true, [](TFormOp& dialog) { dialog.Controls().CheckBox9->click(); });
    EXPECT_EQ(AppOptions().SmoothZoom, 0);
    const QColor red = cacheCentre(1);
    // The JPEG is lossy, so the centre is checked with margins, not exactly.
    EXPECT_GT(red.red(), 240);
    EXPECT_LT(red.green(), 20);
    EXPECT_EQ(cacheCentre(2), QColor(Qt::black));
    const QImage& page = form->Page().Bitmaps.PageImage;
    // Layer positions are page coordinates, so the centre of each layer's rectangle on the page
    // picture shows what was composed there.
    const auto pageCentre = [&page](const TLayer& layer) {
        return page.pixelColor(layer.ImgX + layer.ImgW / 2, layer.ImgY + layer.ImgH / 2);
    };
    // The page is composed from the redrawn cache, so its pixel equals the cache's exactly.
    EXPECT_EQ(pageCentre(jpegLayer), red);
    EXPECT_EQ(pageCentre(bmpLayer), QColor(Qt::black));
    // The flag that asks for reloading from sources is cleared once the page has been recomposed.
    EXPECT_FALSE(form->Page().ReloadSourcesOnRecompose);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(OptionsWindowTest, PaperEntriesAreCheckedAddedAndChanged) {
    start();
    // Five Add forms for the five clicks below. The first four are refused in turn for an empty
    // name, a width of 2001, a zero width and a non-numeric height; the fifth is accepted.
    paperForm(AddPaperCaption, {}, {"", "10", "10"});
    paperForm(AddPaperCaption, {}, {"Big", "2001", "10"});
    paperForm(AddPaperCaption, {}, {"Big", "0", "5"});
    paperForm(AddPaperCaption, {}, {"Big", "250", "abc"});
    paperForm(AddPaperCaption, {}, {"Big", "250", "300"});
    // The Change form opens on the new, selected entry; "0300" is read as 300.
    paperForm(ChangePaperCaption, {"Big", "250", "300"}, {"Bigger", "260", "0300"});
    options(true, [this](TFormOp& dialog) {
        const Ui::TFormOp& c = dialog.Controls();
        for (int i = 0; i < 5; ++i)
            dialog.BitBtn4Click();
        EXPECT_EQ(messages, shown({NoPaperNameMessage, PaperTooLargeMessage, ZeroPaperSizeMessage,
                                   NoPaperSizeMessage}));
        // The new entry goes before the user-defined one and becomes the selected row.
        EXPECT_EQ(c.ListBox1->item(6)->text(), QStringLiteral("Big 250x300mm"));
        EXPECT_EQ(c.ListBox1->item(7)->text(), UserPaperEntry);
        EXPECT_EQ(c.ListBox1->currentRow(), 6);

        dialog.BitBtn3Click();
        EXPECT_EQ(c.ListBox1->item(6)->text(), QStringLiteral("Bigger 260x300mm"));

        // The shown paper and the built-ins stay as they are.
        messages.clear();
        // Row 0 is the paper shown in the main window, A4 here. Change and Delete are refused with
        // messages, and no paper form opens, since none is lined up and an unasked window would
        // fail the test.
        c.ListBox1->setCurrentRow(0);
        dialog.BitBtn3Click();
        dialog.BitBtn8Click();
        c.ListBox1->setCurrentRow(3);
        dialog.BitBtn8Click();
        EXPECT_EQ(messages, shown({ShownPaperChangeMessage, ShownPaperDeleteMessage,
                                   BuiltInPaperDeleteMessage}));
        // The list still holds the built-ins plus the one added paper: nothing was deleted.
        EXPECT_EQ(c.ListBox1->count(), 8);
    });
    QStringList expected = BuiltInPaperList();
    expected.insert(6, QStringLiteral("Bigger 260x300mm"));
    EXPECT_EQ(itemsOf(ui->ComboBox3), expected);
    EXPECT_EQ(ui->ComboBox3->currentText(), A4PaperEntry);
    // After OK both the main window's list and the stored list hold the added paper, and the shown
    // paper stays A4.
    EXPECT_EQ(ReadStoredPaperList(settings()), std::optional<QStringList>(expected));
}

TEST_F(OptionsWindowTest, AfterResetNothingIsSelectedAndTheButtonsRest) {
    start();
    options(true, [](TFormOp& dialog) {
        const Ui::TFormOp& c = dialog.Controls();
        // With no row selected the four entry buttons are disabled.
        for (QPushButton* b : {c.BitBtn3, c.BitBtn5, c.BitBtn6, c.BitBtn8})
            EXPECT_FALSE(b->isEnabled());
        c.ListBox1->setCurrentRow(2);
        for (QPushButton* b : {c.BitBtn3, c.BitBtn5, c.BitBtn6, c.BitBtn8})
            EXPECT_TRUE(b->isEnabled());
        // Afterwards the selected entry sits at row 3 and is still current.
        c.BitBtn6->click();
        EXPECT_EQ(c.ListBox1->item(3)->text(), QStringLiteral("A5横 210x148mm"));
        EXPECT_EQ(c.ListBox1->currentRow(), 3);

        c.BitBtn7->click();
        // The reset leaves no current row and no selection, so the buttons are disabled again.
        EXPECT_EQ(c.ListBox1->currentRow(), -1);
        EXPECT_TRUE(c.ListBox1->selectedItems().isEmpty());
        for (QPushButton* b : {c.BitBtn3, c.BitBtn5, c.BitBtn6, c.BitBtn8})
            EXPECT_FALSE(b->isEnabled());
        // Reached however they are, the handlers find nothing to act on.
        dialog.BitBtn3Click();
        dialog.BitBtn5Click();
        dialog.BitBtn6Click();
        dialog.BitBtn8Click();
        // The handlers, called directly, change nothing and show no message.
        EXPECT_EQ(itemsOf(c.ListBox1), BuiltInPaperList());
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(OptionsWindowTest, NumberFieldsKeepDigitsAndEmptyKeepsThePreviousValue) {
    start();
    options(true, [](TFormOp& dialog) {
        const Ui::TFormOp& c = dialog.Controls();
        EXPECT_EQ(c.Edit1->text(), "5");
        EXPECT_EQ(c.Label4->text(), "100%");
        // An empty field on OK keeps the previous value, 5 (read back below).
        c.Edit1->clear();
        // Select-all and type: shortcuts pass the digit filter.
        QTest::keyClick(c.Edit2, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(c.Edit2, "0");
        c.Edit3->clear();
        // The letter and the minus sign are dropped, leaving "45". The full-width digit sent next
        // is dropped as well, as the final "459" shows.
        QTest::keyClicks(c.Edit3, "4x-5");
        QKeyEvent fullWidthDigit(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("６"));
        QApplication::sendEvent(c.Edit3, &fullWidthDigit);
        QTest::keyClicks(c.Edit3, "9");
        EXPECT_EQ(c.Edit3->text(), "459");
        // At its lowest position the slider shows 1%.
        c.TrackBar1->setValue(0);
        EXPECT_EQ(c.Label4->text(), "1%");
        // CheckBox7 disables Edit1 and its label while the dialog is open.
        c.CheckBox7->click();
        EXPECT_FALSE(c.Edit1->isEnabled());
        EXPECT_FALSE(c.Label13->isEnabled());
        // The typed undo limit is stored, but the running window keeps 10 until it restarts, while
        // the wheel mode applies at once.
        c.ComboBox1->setCurrentText("20");
    });
    const IniFile ini = settings();
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "MouseWheelZoom", -1), 5);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "MouseWheelZoomShift", -1), 0);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "MouseWheelZoomCtrl", -1), 459);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "KwdSaveZoom", -1), 1);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "WheelMode", -1), 0);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "UndoMax", -1), 20);
    EXPECT_EQ(AppOptions().WheelMode, 0);
    EXPECT_EQ(AppOptions().UndoMax, 10);
}

TEST_F(OptionsWindowTest, DefaultSizeRefusesUnevenAndBadFreeEntries) {
    start();
    // Sets the default size to 96dpi before the dialog opens.
    form->DPID1Click();
    ASSERT_EQ(AppOptions().CgDefaultSize, "96dpi");
    // Three free entries that are refused, then 72, which is taken; they are answered in this
    // order.
    for (const char* typed : {"0", "-5", "abc"})
        inputBox(typed);
    inputBox("72");
    options(true, [this](TFormOp& dialog) {
        QComboBox* combo = dialog.Controls().ComboBox2;
        EXPECT_EQ(combo->currentText(), "96dpi");
        // An uneven default is refused with a message and the list goes back to 96dpi.
        choose(combo, UnevenSizeText, dialog);
        EXPECT_EQ(combo->currentText(), "96dpi");
        // Each free entry takes the next input box; zero, a negative number and text are each
        // refused with a range message.
        for (int i = 0; i < 3; ++i) {
            choose(combo, FreeSizeText, dialog);
            EXPECT_EQ(combo->currentText(), "96dpi");
        }
        EXPECT_EQ(messages, shown({UnevenDefaultMessage, SizeRangeMessage, SizeRangeMessage,
                                   SizeRangeMessage}));
        // 72dpi is taken and placed in order, right after 64dpi.
        choose(combo, FreeSizeText, dialog);
        EXPECT_EQ(combo->currentText(), "72dpi");
        EXPECT_EQ(combo->itemText(combo->currentIndex() - 1), "64dpi");
        // Once 72dpi is the default, an uneven choice is refused again and the list keeps 72dpi.
        choose(combo, UnevenSizeText, dialog);
        EXPECT_EQ(combo->currentText(), "72dpi");
    });
    EXPECT_EQ(AppOptions().CgDefaultSize, "72dpi");
    EXPECT_EQ(settings().ReadString(SettingsSection, "CgDefaultSize", ""), "72dpi");
}

// The list also holds the sizes of the page's layers, which a page may bring from
// anywhere: one no picture can take is refused as the default, the largest one can take
// is kept; in each unit, beside each end.
TEST_F(OptionsWindowTest, DefaultSizeIsOneAPictureCanTake) {
    // For one unit: the sizes to be refused as a default, and the largest size to be kept.
    struct Case {
        bool dpi;
        QStringList refused;
        QString largest;
    } cases[] = {
        {false, {"2147483647%", "419430400%"}, "419430399%"},
        {true, {"19201dpi"}, "19200dpi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest.toStdString());
        const QString before = c.dpi ? "96dpi" : "100%";
        // Chooses the unit the list shows, then restarts the window below so that it reads both
        // settings.
        settings().WriteInteger(SettingsSection, "CgScale", c.dpi ? 1 : 0);
        settings().WriteString(SettingsSection, "CgDefaultSize", before);
        form.reset();
        start();
        ASSERT_EQ(AppOptions().CgDefaultSize, before);
        // Puts the sizes into the main window's size list, which the dialog's list is checked to
        // contain.
        for (const QString& size : c.refused + QStringList{c.largest})
            ::InsertSizeText(ui->ComboBox1, size);
        messages.clear();
        // Captures by reference, which is sound because options() runs the work and returns before
        // this loop iteration ends.
        options(true, [&](TFormOp& dialog) {
            QComboBox* combo = dialog.Controls().ComboBox2;
            QStringList expected;
            for (const QString& size : c.refused) {
                ASSERT_GE(combo->findText(size), 0);
                choose(combo, size, dialog);
                EXPECT_EQ(combo->currentText(), before);
                // Each refused size gives a message naming it, and the list returns to the
                // previous default.
                expected << UntakeableDefaultMessage(size);
            }
            EXPECT_EQ(messages, shown(expected));
            choose(combo, c.largest, dialog);
        });
        EXPECT_EQ(AppOptions().CgDefaultSize, c.largest);
        EXPECT_EQ(settings().ReadString(SettingsSection, "CgDefaultSize", ""), c.largest);
    }
}

TEST_F(OptionsWindowTest, DefaultFontFromTheFontDialog) {
    start();
    // Lined up at the back: the options dialog is pushed to the front and opens first, and its
    // Button1 opens this window.
    steps.push_back({&TFontDialog::staticMetaObject, [](QWidget* modal) {
                         auto& fonts = static_cast<TFontDialog&>(*modal);
                         QFont chosen(QStringLiteral("IPAMincho"));
                         chosen.setPointSize(20);
                         chosen.setUnderline(true);
                         fonts.FontPanel()->setCurrentFont(chosen);
                         fonts.SetSelectedColor(Qt::red);
                         fonts.accept();
                     }});
    options(true, [](TFormOp& dialog) {
        // Shows the default font before the change.
        EXPECT_EQ(dialog.Controls().Label10->text(), QStringLiteral("ＭＳ Ｐゴシック：サイズ12 "));
        dialog.Controls().Button1->click();
        EXPECT_EQ(dialog.Controls().Label10->text(), QStringLiteral("IPAMincho：サイズ20 "));
    });
    const IniFile ini = settings();
    EXPECT_EQ(ini.ReadString(SettingsSection, "DefaultFontName", ""), "IPAMincho");
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "DefaultFontHeight", 0), -27);
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "DefaultFontStyle", 0), fsUnderline);
    // Red is stored with its red part in the low byte, as 0x0000FF.
    EXPECT_EQ(ini.ReadInteger(SettingsSection, "DefaultFontColor", 0), 0x0000FF);
}

} // namespace
