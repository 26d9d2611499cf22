// Edit data: saving the page to a .kwd file and loading it back. The format and both
// jobs are plain code in editdata/; here they meet the window's dialogs and controls.

#include "form1.h"

#include "app/mainstate.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "editdata/editdatafile.h"
#include "editdata/editdataload.h"
#include "editdata/editdatasave.h"
#include "platform/graphicformats.h"
#include "platform/messagetext.h"
#include "printing/paper.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QWindow>
#include <algorithm>

namespace {

const QString ReplaceQuestion = QStringLiteral("%1 は既にあります。\r置き換えますか？");
const QString SaveChangesQuestion = QStringLiteral("編集内容を保存しますか？");

// The window as the edit-data jobs see it.
class TForm1EditDataUi final : public TEditDataUi {
public:
    explicit TForm1EditDataUi(TForm1& form) : form_(form) {}

    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void ClearDocument() override { form_.D1Click(); }
    void EnableMainControls(bool enabled) override { form_.EnableMainControls(enabled); }
    void BringMainWindowToFront() override { form_.BringMainWindowToFront(); }
    void FitPreviewToWindow() override { ::FitPreviewToWindow(); }

    TPageRenderInput PageRenderInput() const override { return form_.PageRenderInput(); }

    QString SelectedPaperEntry() const override {
        return form_.Controls().ComboBox3->currentText();
    }
    bool SelectPaperEntry(const QString& entry) override {
        return SelectComboText(form_.Controls().ComboBox3, entry);
    }
    bool InsertPaperEntry(const QString& entry) override {
        QComboBox* papers = form_.Controls().ComboBox3;
        if (papers->count() >= MaxPaperEntries)
            return false;
        {
            const QSignalBlocker blocker(papers);
            papers->insertItem(std::max(papers->count() - 1, 0), entry);
        }
        return SelectComboText(papers, entry);
    }
    void ApplyPaperSize() override { ::ApplyPaperSize(); }
    void BuildPageBackground() override { ::BuildPageBackground(); }
    void ApplyPrintUnit(std::int32_t cgScale) override {
        if (cgScale == 1)
            form_.DPID1Click();
        else
            form_.N29Click();
    }
    void SwitchTextToVertical() override { form_.TateBtnClick(); }

private:
    TForm1& form_;
};

QString DialogFilter() {
    return QtFilterFromGraphicFilter(EditDataFilter);
}

// A save or load lets pending messages run to show its progress. Meanwhile the user's
// input reaches only the message boxes it shows, so that no command of any menu, key,
// button, popup or drop starts inside it; the hand-over and dropped files also test
// EditDataBusy themselves.
class TEditDataInputGuard final : public QObject {
public:
    TEditDataInputGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~TEditDataInputGuard() override { QCoreApplication::instance()->removeEventFilter(this); }
    TEditDataInputGuard(const TEditDataInputGuard&) = delete;
    TEditDataInputGuard& operator=(const TEditDataInputGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return true;
        // A window system delivers input to the box's own window first, which hands it
        // on to the box's widgets.
        if (const auto* window = qobject_cast<const QWindow*>(watched))
            return window != modal->windowHandle();
        const auto* widget = qobject_cast<const QWidget*>(watched);
        return !(widget && (widget == modal || modal->isAncestorOf(widget)));
    }
};

} // namespace

void TForm1::ConnectEditDataCommands() {
    connect(ui->S3, &QAction::triggered, this, &TForm1::S3Click);
    connect(ui->Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(ui->Save2, &QAction::triggered, this, &TForm1::Save1Click);
    connect(ui->R10, &QAction::triggered, this, &TForm1::R10Click);
    connect(ui->R11, &QAction::triggered, this, &TForm1::R10Click);
}

bool TForm1::AskToReplace(const QString& fileName) {
    if (ReplaceQuestionOverride)
        return ReplaceQuestionOverride(fileName);
    return QMessageBox::question(this, ProgramTitle, MessageText(ReplaceQuestion.arg(fileName)),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::S3Click() {
    if (!::StartupDone || EditDataBusy) {
        SaveToCurrentFile = false;
        return;
    }
    // Brought into the key's range and written back, also when the dialog is cancelled.
    IniFile settings(AppFolders().SettingsFileName);
    const std::int32_t zoom = ReadStartupInteger(settings, "KwdSaveZoom");
    const float pageScale = float(zoom / 100.0L);

    QString target;
    if (SaveToCurrentFile) {
        target = document_.EditDataFileName;
        SaveToCurrentFile = false;
    } else {
        const QString initial = document_.EditDataFileName;
        const QString chosen =
            SaveDialogOverride
                ? SaveDialogOverride(initial)
                : QFileDialog::getSaveFileName(this, QString(), initial, DialogFilter(), nullptr,
                                               QFileDialog::DontUseNativeDialog |
                                                   QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return;
        QCoreApplication::processEvents();
        target = SaveAsFileName(chosen);
        // The extension is the user's: a photo's name must not be written over unasked.
        if (QFileInfo::exists(target) && !AskToReplace(target))
            return;
    }
    if (target.isEmpty())
        return;
    TForm1EditDataUi edit(*this);
    const auto resume = qScopeGuard([this] { ResumeHandovers(); });
    const TEditDataInputGuard guard;
    if (SaveEditData(document_, *this, edit, target, pageScale))
        document_.PageChanged = false;
    FocusPage();
}

void TForm1::Save1Click() {
    if (EditDataBusy || document_.EditDataFileName.isEmpty())
        return;
    SaveToCurrentFile = true;
    S3Click();
    SaveToCurrentFile = false;
}

bool TForm1::R10Click() {
    if (EditDataBusy) {
        document_.PendingEditDataFile.clear();
        return false;
    }
    QString fileName = document_.PendingEditDataFile;
    document_.PendingEditDataFile.clear();
    if (fileName.isEmpty()) {
        const QString initial = document_.EditDataFileName;
        fileName = EditDataOpenDialogOverride
                       ? EditDataOpenDialogOverride(initial)
                       : QFileDialog::getOpenFileName(this, QString(), initial, DialogFilter(),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
        if (fileName.isEmpty())
            return false;
    }
    // A name that is no file leaves the page as it is; the loader says so.
    if (QFileInfo(fileName).isFile() && !AskToSaveChanges())
        return false;
    TForm1EditDataUi edit(*this);
    const auto resume = qScopeGuard([this] { ResumeHandovers(); });
    const TEditDataInputGuard guard;
    if (!LoadEditData(document_, *this, edit, fileName))
        return false;
    document_.PageChanged = false;
    return true;
}

bool TForm1::AskToSaveChanges() {
    if (!PageHasUnsavedChanges(document_))
        return true;
    // A file handed over now would open under the question, and No would then discard
    // it with the page: it waits until the question and the save it leads to are done.
    const auto hold = HoldHandovers();
    QMessageBox box(QMessageBox::Question, ProgramTitle, MessageText(SaveChangesQuestion),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.exec();
    // Escape, or the box closed without an answer, is Cancel.
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    if (document_.EditDataFileName.isEmpty())
        S3Click();
    else
        Save1Click();
    // A save that was cancelled or failed leaves the page changed, and it stays.
    return !document_.PageChanged;
}

bool TForm1::LoadPendingEditData() {
    return R10Click();
}
