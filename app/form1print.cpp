// Printing: the print button and the print runner's window side, the support library's
// about box and the HTML manual.

#include "form1.h"

#include "app/mainstate.h"
#include "app/supportlibrary.h"
#include "app/toolicons.h"
#include "platform/messagetext.h"
#include "platform/nkprinter.h"
#include "platform/paths.h"
#include "printing/printrunner.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScopeGuard>

#include <exception>

namespace {

// The job's questions to the window, answered by the window's own routines.
class TForm1PrintUi final : public TPrintPageUi {
public:
    // Holds references only. It is built on the stack in PrintPage and lives just while
    // RunPrintPage runs. The job reads the live value of printAbortRequested_, which BitBtn1Click
    // sets.
    TForm1PrintUi(TForm1& form, const bool& abortRequested, QPushButton& printButton)
        : form_(form), abortRequested_(abortRequested), printButton_(printButton) {}
    void ShowCaption(const QString& text) override { form_.ShowProgressCaption(text); }
    // Handles pending events first, so a click of the cancel button or Escape can set the flag
    // during the job.
    bool CheckPrintAbort() override { return form_.CheckPrintAbort(); }
    bool PrintAbortRequested() const override { return abortRequested_; }
    void ShowError(const QString& message) override { ::ShowError(message); }
    // The button is disabled as the job ends, so no cancel click arrives once it can no longer
    // stop anything.
    void JobEnding() override { printButton_.setEnabled(false); }

private:
    TForm1& form_;
    const bool& abortRequested_;
    QPushButton& printButton_;
};

// The layer toolbar's buttons that printing disables and gives back.
QList<QWidget*> toolbarButtons(const Ui::TForm1& ui) {
    return {ui.MoveBtn2, ui.FontBtn, ui.LeftBtn, ui.CenterBtn, ui.RightBtn, ui.TateBtn,
            ui.CopyBtn,  ui.NewBtn,  ui.DelBtn,  ui.ZukeiBtn};
}

} // namespace

void TForm1::ConnectPrintCommands() {
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui->Print1, &QAction::triggered, this, &TForm1::Print1Click);
    connect(ui->Print2, &QAction::triggered, this, &TForm1::BitBtn1Click);
    connect(ui->Help2, &QAction::triggered, this, &TForm1::Help2Click);
    connect(ui->About1, &QAction::triggered, this, &TForm1::About1Click);
    // While a job runs the print button is the window's cancel button.
    printCancelKey_ = new QAction(this);
    printCancelKey_->setObjectName(QStringLiteral("PrintCancelKey"));
    printCancelKey_->setShortcut(QKeySequence(Qt::Key_Escape));
    printCancelKey_->setEnabled(false);
    addAction(printCancelKey_);
    connect(printCancelKey_, &QAction::triggered, this, [this] {
        // After a first cancel has disabled the button, further Escape presses do nothing.
        if (PrintRunning && ui->BitBtn1->isEnabled())
            BitBtn1Click();
    });
}

void TForm1::BitBtn1Click() {
    // Clicks before start-up is done, or while layers are being brought up, are ignored.
    if (!::StartupDone || BringingUpLayers)
        return;
    // During a job this click only requests an abort. The flag is read through CheckPrintAbort and
    // PrintAbortRequested, and the button stays disabled until ExecutePrint enables it again.
    if (PrintRunning) {
        ui->BitBtn1->setEnabled(false);
        printAbortRequested_ = true;
        setWindowTitle(QStringLiteral("処理中断中･･"));
        return;
    }
    // Names handed over meanwhile are opened once the job has ended: the page does not
    // change under the dialogs or the job.
    printCommandRunning_ = true;
    // Runs on every return below, the early ones included, so handovers are never left held back.
    const auto running = qScopeGuard([this] {
        printCommandRunning_ = false;
        ResumeHandovers();
    });
    // The combined preview always prints all layers, without asking.
    if (CombinedPreviewMode) {
        ExecutePrint(pmAllLayers);
        return;
    }
    // In resize mode a click only leaves that mode and prints nothing.
    if (ResizeMode) {
        CancelResizeMode();
        return;
    }
    int mode = pmWorkingOnly;
    // With no stored layer only the working element can be printed. Otherwise choice 1 prints all
    // layers, 2 the working element, and any other value cancels.
    if (AnyLayerStored(document_)) {
        // The library's own failures print nothing either.
        const std::int32_t choice = CallSupportLibrary(skPrintSelect);
        if (choice == 1)
            mode = pmAllLayers;
        else if (choice != 2)
            return;
    }
    ExecutePrint(mode);
}

void TForm1::Print1Click() { BitBtn1Click(); }

bool TForm1::CheckPrintAbort() {
    QCoreApplication::processEvents();
    return printAbortRequested_;
}

// Window state is taken before the job and given back afterwards on every way out of PrintPage, a
// declined question, a cancelled setup or a thrown exception alike. The error is shown only after
// the window is restored.
void TForm1::ExecutePrint(int mode) {
    const QString caption = windowTitle();
    const bool toolbarShown = !ui->Panel3->isHidden();
    const bool backEnabled = ui->BackBtn->isEnabled();
    const bool workingText = !CombinedPreviewMode && document_.Layers[0].LayerType == lkText;

    QString failure;
    try {
        PrintPage(mode);
    } catch (const Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }

    setWindowTitle(caption);
    printCancelKey_->setEnabled(false);
    PrintRunning = false;
    if (!CombinedPreviewMode)
        EnableMainControls(true);
    ui->BitBtn1->setEnabled(true);
    ui->BitBtn4->setEnabled(true);
    ui->BitBtn1->setText(QStringLiteral("印刷"));
    ui->BitBtn1->setIcon(ToolIcon(QStringLiteral("print")));
    if (toolbarShown) {
        for (QWidget* w : toolbarButtons(*ui))
            w->setEnabled(true);
        // The back button gets back the state it had before the job, not simply enabled.
        ui->BackBtn->setEnabled(backEnabled);
    }
    if (workingText)
        ui->RichEdit1->setEnabled(true);
    if (!failure.isEmpty())
        ::ShowError(QStringLiteral("印刷できませんでした。\r") + failure);
}

void TForm1::PrintPage(int mode) {
    const QRect image1 = ui->Image1->geometry();
    // With AlertPushCg at 1, an element lying outside the printable range makes the user confirm
    // before anything else is done.
    if (AppOptions().AlertPushCg == 1) {
        const bool shown = !ui->Image1->isHidden() || !ui->RichEdit1->isHidden();
        if (FirstElementOutside(document_, mode, image1, shown, page_.Shape1)) {
            QMessageBox box(QMessageBox::Question, ProgramTitle,
                            MessageText(QStringLiteral("印刷可能範囲からはみ出た画像があります。\r"
                                                       "用紙からはみ出る可能性がありますが、印刷を開始しますか？")),
                            QMessageBox::Yes | QMessageBox::No, this);
            if (box.exec() != QMessageBox::Yes)
                return;
        }
    }

    TPrintPageInput in;
    in.Mode = mode;
    in.Image1 = image1;
    in.Plan = PlanPrintPage(document_, mode, image1, page_.Bitmaps.PageBackground.size());

    TNkPrinter& printer = NkPrinter();
    // A set PrinterSetupOverride replaces the setup dialog. A false answer ends here, before any
    // control is touched.
    if (!(PrinterSetupOverride ? PrinterSetupOverride() : printer.ExecuteSetupDialog(this)))
        return;
    // From here the print button cancels: a click while the window is set up for the job
    // must not start a second one below this.
    printAbortRequested_ = false;
    PrintRunning = true;
    QCoreApplication::processEvents();
    BringMainWindowToFront();
    const QString caption = windowTitle();
    if (!ui->Panel3->isHidden()) {
        for (QWidget* w : toolbarButtons(*ui))
            w->setEnabled(false);
        ui->BackBtn->setEnabled(false);
    }
    if (!CombinedPreviewMode && document_.Layers[0].LayerType == lkText)
        ui->RichEdit1->setEnabled(false);
    EnableMainControls(false);
    ui->BitBtn1->setText(QStringLiteral("印刷中止"));
    ui->BitBtn1->setIcon(ToolIcon(QStringLiteral("cancel")));
    printCancelKey_->setEnabled(true);
    ui->BitBtn4->setEnabled(false);
    QCoreApplication::processEvents();

    const TAppOptions& options = AppOptions();
    in.ViewScale = page_.ViewScale;
    in.SmoothZoom = options.SmoothZoom == 1;
    in.DebugPrinterAbort = options.DebugPrinterAbort == 1;
    // Read with a default of 800 and written back, so the key is in the settings file after the
    // first print.
    in.LayerPartitionLine = ReadIniInteger(SettingsSection, QStringLiteral("LayerPartitionLine"), 800);
    WriteIniInteger(SettingsSection, QStringLiteral("LayerPartitionLine"), in.LayerPartitionLine);
    in.ScreenPpi = Round(QuickRep1.ScreenPixelsPerInch());
    in.WorkingText.Lines = RichEditLines();
    in.WorkingText.Font = RichEditFont();
    // The printed font height follows the view scale. An unscaled height of 20 at ViewScale 0.75
    // gives Trunc(15.0) = 15, and at 1.3 gives Trunc(26.0) = 26.
    in.WorkingText.Font.Height = Trunc(static_cast<Real>(unscaledFontHeight_) * page_.ViewScale);
    in.WorkingText.UnscaledHeight = unscaledFontHeight_;
    in.WorkingText.Alignment = RichEditAlignment();

    TForm1PrintUi printUi(*this, printAbortRequested_, *ui->BitBtn1);
    RunPrintPage(document_, printer, PrintWorkBitmap, in, printUi);
    // Restores the title that progress captions replaced during the job.
    setWindowTitle(caption);
}

void TForm1::About1Click() { CallSupportLibrary(skVerInfo); }

void TForm1::Help2Click() {
    // The manual's relative path is appended directly, so ProgramFolder must end with a separator.
    const QString manual = AppFolders().ProgramFolder + QStringLiteral("HelpKW/index.html");
    if (!FileExists(manual)) {
        ::ShowError(QStringLiteral("ヘルプファイルが存在しません。"));
        return;
    }
    // The desktop's browser shows it.
    OpenWithDesktop(manual, ExtractFileName(manual));
}
