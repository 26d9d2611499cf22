/*
 * Drives the wizard dialog TFormWz end to end against a fake host and a page with three image
 * layers. It checks layout values, list order, dialog geometry, named sets on disk and the
 * settings file. SetUp points the process-wide application folders at a fresh temporary tree and
 * writes a thumbnail for every image layer. open() repeats the wizard command's preparation, so a
 * test can call it again to act as a later run on the same document. Tests work the controls
 * through the Ui object, then read results back from the document, the wizard data and the host's
 * recorded errors, questions and messages.
 */
#include "wizard/formwz.h"

#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/inifile.h"
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "settings/sizecombo.h"
#include "wizard/wizardsets.h"
#include "ui_formwz.h"
#include "testapp.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window as the dialog sees it: an A4 page at full scale, answers to input
// boxes and questions taken from queues, every message kept.
class FakeWizardHost final : public TWizardHost {
public:
    // OnScreen 794 x 1123 is the size the expected defaults, preview and dialog sizes are worked
    // out from, and the first image lands at this rectangle's top-left (13, 11);
    // ThePreviewFollowsThePaper changes OnScreen alone.
    TWizardPage page{QSize(794, 1123), QRect(13, 11, 767, 1081), 1};
    TSizeUnits units = TSizeUnits::Percent;
    QString work;
    // One entry is used up per InputBox call; nullopt acts as a cancelled box, and once the queue
    // is empty the box returns its preset text unchanged.
    std::deque<std::optional<QString>> answers;
    // An empty queue answers no, so a test that queues nothing never confirms an overwrite or a
    // delete.
    std::deque<bool> yesNo;
    QStringList errors, questions, messages;

    TWizardPage Page() const override { return page; }
    // The list depends on units, so a test that switches to Dpi before open() gets dots-per-inch
    // entries in the magnification box.
    QStringList MainSizeList() const override { return SizeListItems(units); }
    TSizeUnits Units() const override { return units; }
    QString WorkFolder() const override { return work; }
    void ShowError(const QString& message) override { errors << message; }
    std::optional<QString> InputBox(const QString&, const QString&, const QString& text) override {
        if (answers.empty())
            return text;
        const std::optional<QString> a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskYesNo(const QString& question) override {
        questions << question;
        // The question is recorded even when no answer is queued, so tests can check what was
        // asked whichever way it was answered.
        const bool yes = !yesNo.empty() && yesNo.front();
        if (!yesNo.empty())
            yesNo.pop_front();
        return yes;
    }
    void ShowMessage(const QString& title, const QString& message) override { messages << title + ":" + message; }
};

class WizardDialogTest : public ::testing::Test {
protected:
    // Widgets need a QApplication rather than a bare core application; EnsureApplication makes it
    // once and the whole process shares it.
    static void SetUpTestSuite() { EnsureApplication<QApplication>(); }

    // The settings file, the set file and the work folder all live under this folder, so no test
    // touches another test's files.
    QTemporaryDir appData;
    FakeWizardHost host;
    TDocument doc;
    TWizardData data;
    // Replaced by each open(), so an earlier form is destroyed before a later run builds its own.
    std::unique_ptr<TFormWz> form;
    // Points into the current form, so it is set again by every open() and must not be kept across
    // one.
    const Ui::TFormWz* ui = nullptr;

    void SetUp() override {
        TAppFolders& folders = AppFolders();
        folders.SettingsFolder = appData.path() + "/Tovren/";
        folders.SettingsFileName = folders.SettingsFolder + "Tovren.ini";
        folders.ProgramDataFolder = folders.SettingsFolder + "KW/";
        folders.WorkFolder = folders.ProgramDataFolder + "Temp/";
        // The work folder is made first because image() writes thumbnails into it.
        QDir().mkpath(folders.WorkFolder);
        host.work = folders.WorkFolder;
        doc.DocumentLoaded = 1;
        // The layer numbers run against name order (layer 1 is c.jpg), so a name-sorted list shows
        // that order and layer number differ; c.jpg is the widest image, and its 1600 pixels set
        // the default magnification.
        image(1, "c.jpg", 1600, 1200);
        image(2, "a.jpg", 800, 600);
        image(3, "b.jpg", 1000, 500);
    }
    void TearDown() override {
        // The form goes before the folders are reset, so it never outlives the temporary folders
        // it was built against.
        form.reset();
        // AppFolders is shared by the whole process, so it goes back to its defaults and no later
        // test writes into a removed folder.
        AppFolders() = TAppFolders();
    }
    void image(int n, const char* name, int w, int h) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = lkImage;
        l.FileNameL = QString::fromUtf8(name);
        l.OrigWidth = w;
        l.OrigHeight = h;
        // The thumbnail is a tenth of the original size: layer 1's 1600 x 1200 gives 160 x 120, in
        // colour (40, 90, 160).
        QImage thumbnail(w / 10, h / 10, QImage::Format_BGR888);
        thumbnail.fill(QColor(40 * n, 90, 160));
        WriteBmp24File(ThumbnailFileName(AppFolders().WorkFolder, n), thumbnail);
    }
    // The wizard command's part before the dialog is shown.
    void open() {
        // Fresh wizard data for every run, while doc keeps whatever the previous run applied to
        // it.
        data = TWizardData();
        MarkWizardImages(data, doc);
        form = std::make_unique<TFormWz>(doc, data, host, nullptr);
        form->SavePause = 0;
        ui = &form->Controls();
        form->FillSetList(true);
        // The first press of BitBtn1 does the initial layout: afterwards WzInitDone is 1 and the
        // button reads OK, and a second press accepts.
        form->BitBtn1Click();
    }
    void choose(QComboBox* combo, const QString& text) {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which Qt emits only on a user's choice;
        // the form reacts to activated, so the test emits it itself.
        emit combo->activated(i);
    }
    // Cleared, then typed a character at a time, as the edit box takes keystrokes.
    void type(QComboBox* combo, const QString& text) {
        // Select-all plus backspace empties the text in one step, so the form sees one empty text,
        // which it ignores, rather than one value per deleted character.
        combo->lineEdit()->selectAll();
        combo->lineEdit()->backspace();
        for (const QChar c : text)
            combo->lineEdit()->insert(QString(c));
    }
    // Display order, which is the print order the form commits.
    QStringList rows() const {
        QStringList names;
        for (int i = 0; i < ui->ListBox1->count(); ++i)
            names << ui->ListBox1->item(i)->text();
        return names;
    }
    // A new IniFile on each call, so each check goes back to the settings file the form writes.
    IniFile settings() const { return IniFile(AppFolders().SettingsFileName); }
    QString setFile() const { return AppFolders().ProgramDataFolder + "Kwwizard.ini"; }
    void writeSets(const QByteArray& text) { WriteFile(setFile(), text); }
};

TEST_F(WizardDialogTest, AFreshPageStartsFromTheDefaultsInNameOrder) {
    open();
    EXPECT_EQ(form->WzInitDone, 1);
    EXPECT_EQ(ui->BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_FALSE(ui->BitBtn1->isDefault());
    for (QPushButton* b : {ui->BitBtn3, ui->BitBtn4, ui->BitBtn5, ui->BitBtn6})
        EXPECT_TRUE(b->isEnabled());
    // The count covers the three image layers.
    EXPECT_EQ(ui->Label1->text(), QStringLiteral("画像総数： 3枚"));
    EXPECT_EQ(form->size(), QSize(464, 332));
    // A quarter of the page, truncated: 794 / 4 = 198.5 gives 198 and 1123 / 4 = 280.75 gives 280.
    EXPECT_EQ(data.WizardPreview.size(), QSize(198, 280));

    // 383 / (15 + 1600) - 0.01; 794 div (363 + 15).
    EXPECT_NEAR(doc.Wizard.WzStretch, 0.227151, 1e-6);
    // 0.227151 is shown as 22%, not 23%: the percentage text is truncated.
    EXPECT_EQ(doc.WzStretchText, QStringLiteral("22%"));
    EXPECT_EQ(ui->ComboBox1->currentText(), QStringLiteral("22%"));
    // The default row count is the quotient in the comment above: 794 div 378 = 2.
    EXPECT_EQ(ui->ComboBox2->currentText(), QStringLiteral("2"));
    EXPECT_EQ(ui->ComboBox4->currentText(), QStringLiteral("4"));
    EXPECT_EQ(ui->ComboBox3->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(ui->CheckBox5->isChecked());
    EXPECT_FALSE(ui->CheckBox3->isChecked());
    EXPECT_TRUE(ui->CheckBox3->isEnabled());
    // Edited holds the same values as the document's layout once the dialog has opened.
    EXPECT_EQ(form->Edited, doc.Wizard);

    EXPECT_EQ(rows(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    // WzSelected holds a layer number, not a row index: row 0 is a.jpg, which is layer 2.
    EXPECT_EQ(form->WzSelected, 2);
    // Button1 moves a row up, so it is off for the first row.
    EXPECT_FALSE(ui->Button1->isEnabled());
    // WzPrint is the zero-based print position: c.jpg, layer 1, is the third row.
    EXPECT_EQ(doc.Layers[1].WzPrint, 2);
    EXPECT_EQ(QPoint(data[2].WzX, data[2].WzY), QPoint(13, 11));

    form->BitBtn1Click();
    EXPECT_EQ(doc.WzOkOne, 1);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// Every keystroke lays out again; texts that are no usable number are refused or, when
// emptied, ignored, and the last accepted value stays.
TEST_F(WizardDialogTest, NumberFieldsCommitEachAcceptedKeystroke) {
    open();
    const int x3 = data[3].WzX;
    // With one image per row, b.jpg, the second in order, starts the second row at the left edge,
    // x = 13.
    type(ui->ComboBox2, QStringLiteral("1"));
    EXPECT_EQ(doc.Wizard.WzRow, 1);
    EXPECT_EQ(data[3].WzX, 13); // b.jpg now starts the second row
    EXPECT_NE(data[3].WzX, x3);
    EXPECT_TRUE(host.errors.isEmpty());

    // The pairs are a text and whether it must raise the error; an empty text is ignored without a
    // message.
    const std::pair<const char*, bool> texts[] = {{"", false}, {"abc", true}, {"-1", true}, {"20000", true}};
    for (const auto& [text, refused] : texts) {
        host.errors.clear();
        ui->ComboBox2->setEditText(QString::fromUtf8(text)); // pasted at once
        EXPECT_EQ(doc.Wizard.WzRow, 1) << text;
        EXPECT_EQ(host.errors, refused ? QStringList{InvalidWizardInputMessage} : QStringList{}) << text;
    }

    // A nonzero ComboBox7 value (WzHeaderLeft) disables CheckBox3; setting it back to 0 enables it
    // again.
    type(ui->ComboBox7, QStringLiteral("5"));
    EXPECT_EQ(doc.Wizard.WzHeaderLeft, 5);
    EXPECT_FALSE(ui->CheckBox3->isEnabled());
    type(ui->ComboBox7, QStringLiteral("0"));
    EXPECT_TRUE(ui->CheckBox3->isEnabled());

    // Unticking CheckBox5 clears WzRowCollect and disables the row count together with the
    // controls that depend on it.
    ui->CheckBox5->click();
    EXPECT_EQ(doc.Wizard.WzRowCollect, 0);
    for (QWidget* w : {static_cast<QWidget*>(ui->ComboBox2), static_cast<QWidget*>(ui->Label2),
                       static_cast<QWidget*>(ui->CheckBox4), static_cast<QWidget*>(ui->CheckBox3)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ui->CheckBox5->click();
    ui->CheckBox4->click();
    EXPECT_EQ(doc.Wizard.WzRowCollect, 1);
    EXPECT_EQ(doc.Wizard.WzCenterColumn, 1);
}

TEST_F(WizardDialogTest, MagnificationChoices) {
    // A 7200-pixel-wide image pulls the default magnification down to 4%, so that 50% is too
    // large.
    image(4, "wide.jpg", 7200, 100);
    open(); // 383 / (15 + 7200) - 0.01: 4 %
    const TWizardLayout before = doc.Wizard;
    // The uneven-size entry leaves all ten layout values untouched.
    choose(ui->ComboBox1, UnevenSizeText);
    EXPECT_EQ(doc.Wizard, before);

    // Set beforehand so the check below shows it is cleared even though the choice is refused.
    data[1].WzTileValid = 1;
    choose(ui->ComboBox1, QStringLiteral("50%"));
    EXPECT_EQ(host.errors, QStringList{MagnificationTooLargeMessage});
    EXPECT_EQ(ui->ComboBox1->currentText(), QStringLiteral("4%"));
    EXPECT_EQ(doc.Wizard, before);
    EXPECT_EQ(data[1].WzTileValid, 0); // emptied also when the value is refused

    // The free entry: "abc" reads as 0, which is out of range.
    host.errors.clear();
    host.answers = {QStringLiteral("abc")};
    choose(ui->ComboBox1, FreeSizeText);
    EXPECT_EQ(host.errors, QStringList{SizeRangeMessage});
    EXPECT_EQ(doc.Wizard, before);

    host.errors.clear();
    // Leading spaces and trailing words still read as 30.
    host.answers = {QStringLiteral(" 30 percent")};
    choose(ui->ComboBox1, FreeSizeText);
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_EQ(ui->ComboBox1->currentText(), QStringLiteral("30%"));
    EXPECT_EQ(doc.WzStretchText, QStringLiteral("30%"));
    EXPECT_DOUBLE_EQ(doc.Wizard.WzStretch, 0.3);
    EXPECT_EQ(data[3].WzW, 299); // 0.3 held as a double lies just below 0.3
}

TEST_F(WizardDialogTest, FreeDotsPerInchMustGiveAtLeastOnePercent) {
    // In Dpi units the magnification box holds dots-per-inch texts, and 96 dpi stands for 100%.
    host.units = TSizeUnits::Dpi;
    open();
    EXPECT_EQ(doc.WzStretchText, QStringLiteral("436dpi"));
    // 9600 dpi is 96 / 9600 = 1%, so 9601 falls under one percent; 0 and negative values are
    // refused too.
    for (const char* answer : {"0", "-96", "9601", "20000"}) {
        host.errors.clear();
        host.answers = {QString::fromUtf8(answer)};
        choose(ui->ComboBox1, FreeSizeText);
        EXPECT_EQ(host.errors, QStringList{SizeRangeMessage}) << answer;
        EXPECT_EQ(doc.WzStretchText, QStringLiteral("436dpi")) << answer;
    }
    host.answers = {QStringLiteral("960")};
    choose(ui->ComboBox1, FreeSizeText);
    // 96 / 960 = 0.1.
    EXPECT_NEAR(doc.Wizard.WzStretch, 0.1, 1e-4);
    EXPECT_EQ(doc.WzStretchText, QStringLiteral("960dpi"));
}

TEST_F(WizardDialogTest, MovingRowsUpAndDownCommitsTheOrder) {
    open();
    // Button1 moves the selected row up, Button2 down; a.jpg is in the first row here.
    form->Button1Click(); // the first row cannot go up
    EXPECT_EQ(rows(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));

    form->Button2Click();
    EXPECT_EQ(rows(), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
    // The selection follows the moved row to its new place.
    EXPECT_EQ(ui->ListBox1->currentRow(), 1);
    EXPECT_EQ(doc.Layers[3].WzPrint, 0);
    EXPECT_EQ(doc.Layers[2].WzPrint, 1);
    // b.jpg, now first, takes the page's top-left corner: the new order is laid out at once.
    EXPECT_EQ(QPoint(data[3].WzX, data[3].WzY), QPoint(13, 11));
    EXPECT_TRUE(ui->Button1->isEnabled());

    // Row 2 is c.jpg, layer 1, which the next check reads through WzSelected.
    ui->ListBox1->setCurrentRow(2);
    EXPECT_EQ(form->WzSelected, 1);
    EXPECT_FALSE(ui->Button2->isEnabled());
    form->Button2Click(); // nor the last one down
    EXPECT_EQ(rows(), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
    form->Button1Click();
    EXPECT_EQ(rows(), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
    EXPECT_EQ(doc.Layers[1].WzPrint, 1);
}

// A page size and the preview size, dialog size and panel positions expected for it.
struct PaperCase {
    QSize page;
    QSize preview, dialog;
    QPoint panel2, panel3;
};

TEST_F(WizardDialogTest, ThePreviewFollowsThePaper) {
    // Each preview is a quarter of the page, truncated; the dialog grows by the preview's growth
    // beyond A4 but never shrinks below its designed 464 x 332.
    const PaperCase cases[] = {
        {{794, 1123}, {198, 280}, {464, 332}, {216, 8}, {3, 302}},
        // A user size of 297 x 420 mm: 82 and 117 pixels more.
        {{1123, 1588}, {280, 397}, {546, 449}, {298, 8}, {44, 419}},
        // A postcard: a smaller preview in the dialog as designed.
        {{378, 559}, {94, 139}, {464, 332}, {216, 8}, {3, 302}},
    };
    for (const PaperCase& c : cases) {
        // Only the on-screen size changes; open() builds a new form for each case.
        host.page.OnScreen = c.page;
        open();
        EXPECT_EQ(data.WizardPreview.size(), c.preview) << c.page.width();
        EXPECT_EQ(form->size(), c.dialog) << c.page.width();
        EXPECT_EQ(ui->Panel2->pos(), c.panel2) << c.page.width();
        EXPECT_EQ(ui->Panel3->pos(), c.panel3) << c.page.width();
    }
}

TEST_F(WizardDialogTest, TheTwoGroupsWidenAndLengthenTheDialogAndAreRemembered) {
    open();
    // BitBtn5 shows the sort group GroupBox1 to the right of Panel2 and widens the dialog by 143;
    // BitBtn6 shows the disk group GroupBox2 and lengthens it by 49.
    form->BitBtn5Click();
    EXPECT_FALSE(ui->GroupBox1->isHidden());
    EXPECT_EQ(ui->GroupBox1->pos(), QPoint(216 + 241 + 8, 8));
    EXPECT_EQ(form->size(), QSize(464 + 143, 332));
    form->BitBtn6Click();
    EXPECT_FALSE(ui->GroupBox2->isHidden());
    EXPECT_EQ(form->size(), QSize(464 + 143, 332 + 49));
    // Each group's visibility is written to the settings file as soon as it changes.
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "WzSortMode", -1), 1);
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "WzDiskMode", -1), 1);

    open(); // the next run shows both at once
    EXPECT_TRUE(form->SortGroupShown && form->DiskGroupShown);
    EXPECT_EQ(form->size(), QSize(464 + 143, 332 + 49));
    form->BitBtn5Click();
    EXPECT_TRUE(ui->GroupBox1->isHidden());
    EXPECT_EQ(form->size(), QSize(464, 332 + 49));
    EXPECT_EQ(settings().ReadInteger(SettingsSection, "WzSortMode", -1), 0);
}

// A page with an applied layout opens with its values and its order; images added since
// follow by name. The initialise command forgets the order until Cancel brings it back.
TEST_F(WizardDialogTest, ASecondRunStartsFromTheAppliedLayout) {
    doc.WzOkOne = 1;
    // The ten layout values in declaration order; WzRow is 3 and WzStretch 0.25, as the checks
    // below read back.
    doc.Wizard = {3, 0.25, 5, 0, 0, 2, 1, 1, 4, 1};
    // c.jpg (layer 1) prints first and b.jpg (layer 3) second; a.jpg has no applied place and
    // follows.
    doc.Layers[1].WzPrint = 0;
    doc.Layers[3].WzPrint = 1;
    open();
    EXPECT_EQ(doc.WzStretchText, QStringLiteral("25%"));
    EXPECT_EQ(ui->ComboBox1->currentText(), QStringLiteral("25%"));
    EXPECT_EQ(ui->ComboBox2->currentText(), QStringLiteral("3"));
    EXPECT_EQ(ui->ComboBox3->currentText(), QStringLiteral("5"));
    EXPECT_EQ(ui->ComboBox5->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(ui->CheckBox3->isChecked() && ui->CheckBox4->isChecked());
    EXPECT_EQ(rows(), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(doc.WzOkOne, 1);

    // BitBtn4 re-initialises: name order comes back, WzDefaultsUsed is set, WzOkOne is cleared and
    // WzRow returns to the default 2.
    form->BitBtn4Click();
    EXPECT_EQ(rows(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(form->WzDefaultsUsed, 1);
    EXPECT_EQ(doc.WzOkOne, 0);
    EXPECT_EQ(doc.Wizard.WzRow, 2);
    EXPECT_FALSE(ui->CheckBox3->isChecked());
}

TEST_F(WizardDialogTest, AnUnusableAppliedLayoutIsReplacedByTheDefaults) {
    doc.WzOkOne = 1;
    // A magnification of 0.001 is unusable, so the defaults replace it without any error.
    doc.Wizard = {3, 0.001, 0, 0, 0, 0, 0, 0, 4, 1};
    open();
    EXPECT_NEAR(doc.Wizard.WzStretch, 0.227151, 1e-6);
    EXPECT_EQ(form->WzDefaultsUsed, 1);
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(WizardDialogTest, SavingSetsAsNewAndOverwriting) {
    open();
    form->BitBtn6Click();
    // Button3 overwrites the chosen set, so it stays off while none is chosen.
    EXPECT_FALSE(ui->Button3->isEnabled()); // nothing chosen yet
    const std::pair<const char*, const char*> refused[] = {
        {"<未指定>", "保存名<未指定>は使用出来ません。"},
        {"", "名前が入力されていません。"},
        {"a]b", "保存名に [ ] は使用出来ません。"},
    };
    for (const auto& [name, message] : refused) {
        host.errors.clear();
        host.answers = {QString::fromUtf8(name)};
        // Button6 saves a new set under a name asked for through InputBox; each refused name gets
        // its own error.
        form->Button6Click();
        EXPECT_EQ(host.errors, QStringList{QString::fromUtf8(message)}) << name;
    }
    // A cancelled name box writes nothing, not even the set file.
    host.answers = {std::nullopt};
    form->Button6Click();
    EXPECT_FALSE(QFile::exists(setFile()));

    host.answers = {QStringLiteral("mine")};
    form->Button6Click();
    EXPECT_EQ(TWizardSets(setFile()).Names(), QStringList{"mine"});
    EXPECT_EQ(ui->ComboBox8->currentText(), QStringLiteral("mine"));
    EXPECT_TRUE(ui->Button3->isEnabled() && ui->Button4->isEnabled() && ui->Button5->isEnabled());
    EXPECT_EQ(settings().ReadString(SettingsSection, "LastKwwizard", ""), QStringLiteral("mine"));
    // A new name is saved without being asked about.
    EXPECT_TRUE(host.questions.isEmpty());

    type(ui->ComboBox2, QStringLiteral("4"));
    TWizardLayout stored;
    host.answers = {QStringLiteral("mine")};
    // Saving under an existing name asks first, and the no queued here keeps the stored WzRow at
    // 2.
    host.yesNo = {false};
    form->Button6Click();
    EXPECT_EQ(host.questions, QStringList{"\rmineはすでに存在します。上書きしてよろしいですか？"});
    TWizardSets(setFile()).Read("mine", stored);
    EXPECT_EQ(stored.WzRow, 2);

    form->Button3Click(); // overwriting asks nothing
    TWizardSets(setFile()).Read("mine", stored);
    EXPECT_EQ(stored.WzRow, 4);
    // Fifteen significant digits keep the magnification to within a few units of its last place.
    EXPECT_NEAR(stored.WzStretch, doc.Wizard.WzStretch, 1e-14);
    EXPECT_EQ(host.questions.size(), 1);
}

TEST_F(WizardDialogTest, LoadingASetChangesTheTenValuesOnly) {
    writeSets("[four]\r\nWzRow=4\r\nWzStretch=0.1\r\nWzCenter=1\r\n[bad]\r\nWzRow=9\r\nWzStretch=x\r\n"
              "[huge]\r\nWzStretch=5\r\n[tiny]\r\nWzStretch=0.001\r\n[far]\r\nWzHeader=999999\r\n[empty]\r\n");
    open();
    // The order is changed first so the checks below show that loading keeps it.
    form->Button2Click();
    const QStringList order = rows();
    const TWizardLayout before = doc.Wizard;
    // Choosing a set is remembered at once, before it is loaded.
    choose(ui->ComboBox8, QStringLiteral("four"));
    EXPECT_EQ(settings().ReadString(SettingsSection, "LastKwwizard", ""), QStringLiteral("four"));
    // Button4 loads the chosen set's ten values and lays the page out again.
    form->Button4Click();
    EXPECT_EQ(doc.Wizard.WzRow, 4);
    EXPECT_DOUBLE_EQ(doc.Wizard.WzStretch, 0.1);
    EXPECT_EQ(doc.WzStretchText, QStringLiteral("10%"));
    EXPECT_EQ(ui->ComboBox1->currentText(), QStringLiteral("10%"));
    EXPECT_EQ(ui->ComboBox2->currentText(), QStringLiteral("4"));
    EXPECT_TRUE(ui->CheckBox3->isChecked());
    EXPECT_EQ(form->Edited, doc.Wizard);
    EXPECT_EQ(rows(), order);
    // Loading a set clears WzOkOne, as the initialise command does.
    EXPECT_EQ(doc.WzOkOne, 0);
    EXPECT_EQ(form->WzInitDone, 1);
    EXPECT_EQ(ui->BitBtn1->text(), QStringLiteral("OK"));
    // a.jpg at 10%: 800 x 0.1 = 80.
    EXPECT_EQ(data[2].WzW, 80);

    const TWizardLayout loaded = doc.Wizard;
    const std::pair<const char*, QString> refused[] = {
        {"bad", "badの設定が壊れているため読み込めません。"},
        {"tiny", "tinyの設定が壊れているため読み込めません。"},
        {"far", "farの設定が壊れているため読み込めません。"},
        {"huge", MagnificationTooLargeMessage},
        {"empty", "emptyが見つかりません。"},
    };
    for (const auto& [name, message] : refused) {
        host.errors.clear();
        choose(ui->ComboBox8, QString::fromUtf8(name));
        form->Button4Click();
        EXPECT_EQ(host.errors, QStringList{message}) << name;
        EXPECT_EQ(doc.Wizard, loaded) << name;
    }
    // Proves the first load changed the layout, so the unchanged checks in the loop mean
    // something.
    EXPECT_NE(loaded, before);
}

TEST_F(WizardDialogTest, DeletingASetAndTheSetLastUsed) {
    writeSets("[one]\r\nWzRow=1\r\n[two]\r\nWzRow=2\r\n");
    settings().WriteString(SettingsSection, "LastKwwizard", "two");
    open();
    EXPECT_EQ(ui->ComboBox8->currentText(), QStringLiteral("two"));
    EXPECT_TRUE(ui->Button5->isEnabled());

    host.yesNo = {false};
    // Button5 deletes the chosen set after a question; answering no keeps it.
    form->Button5Click();
    EXPECT_EQ(host.questions, QStringList{"\rtwoを削除します。よろしいですか？"});
    EXPECT_TRUE(TWizardSets(setFile()).Exists("two"));

    choose(ui->ComboBox8, QStringLiteral("one"));
    settings().WriteString(SettingsSection, "LastKwwizard", "two");
    host.yesNo = {true};
    form->Button5Click();
    // Deleting a set other than the last used one leaves LastKwwizard alone; the box returns to
    // its first entry and the buttons that need a set go off.
    EXPECT_EQ(settings().ReadString(SettingsSection, "LastKwwizard", ""), QStringLiteral("two"));
    EXPECT_EQ(ui->ComboBox8->currentIndex(), 0);
    EXPECT_FALSE(ui->Button3->isEnabled() || ui->Button4->isEnabled() || ui->Button5->isEnabled());

    choose(ui->ComboBox8, QStringLiteral("two"));
    host.yesNo = {true};
    form->Button5Click();
    // Deleting the set last used resets LastKwwizard to the no-set name.
    EXPECT_EQ(settings().ReadString(SettingsSection, "LastKwwizard", ""), NoWizardSetName);
    EXPECT_EQ(host.messages, (QStringList{"確認:削除しました。", "確認:削除しました。"}));
    EXPECT_TRUE(TWizardSets(setFile()).Names().isEmpty());

    // Choosing the first entry is remembered too: the next run starts with no set.
    writeSets("[three]\r\nWzRow=3\r\n");
    open();
    choose(ui->ComboBox8, NoWizardSetName);
    EXPECT_EQ(settings().ReadString(SettingsSection, "LastKwwizard", ""), NoWizardSetName);
    open();
    EXPECT_EQ(ui->ComboBox8->currentIndex(), 0);
    // The no-set entry plus three.
    EXPECT_EQ(ui->ComboBox8->count(), 2);
    EXPECT_FALSE(ui->Button4->isEnabled());
}

TEST_F(WizardDialogTest, APageWithoutImagesOpensWithACountOfNought) {
    for (int n = 1; n <= 3; ++n)
        doc.Layers[n].LayerType = lkText;
    open();
    EXPECT_EQ(ui->Label1->text(), QStringLiteral("画像総数： 0枚"));
    EXPECT_EQ(ui->ListBox1->count(), 0);
    // With no rows WzSelected is -1, and the move buttons below leave everything as it was.
    EXPECT_EQ(form->WzSelected, -1);
    form->Button2Click();
    form->Button1Click();
    // 794 div 15 = 52, with no image width added to the gap.
    EXPECT_EQ(doc.Wizard.WzRow, 52); // the page width over the 4 mm gap alone
}

} // namespace
