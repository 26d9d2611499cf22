// Reloading the working image, opening it in the desktop's viewer, and copying every
// image's source out to a folder.

#include "form1.h"

#include "app/mainstate.h"
#include "document/reload.h"
#include "document/splitsave.h"
#include "editdata/editdataload.h"
#include "platform/messagetext.h"
#include "platform/paths.h"
#include "settings/appfolders.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

#include <QFileDialog>
#include <QMessageBox>

void TForm1::ConnectReloadCommands() {
    connect(ui->ReLoad1, &QAction::triggered, this, &TForm1::ReLoad1Click);
    connect(ui->R7, &QAction::triggered, this, &TForm1::ReLoad1Click);
    connect(ui->W2, &QAction::triggered, this, &TForm1::W2Click);
    connect(ui->N40, &QAction::triggered, this, &TForm1::N40Click);
    connect(ui->N41, &QAction::triggered, this, &TForm1::N41Click);
}

bool TForm1::ReLoad1Click() {
    if (document_.ElementCaption.isEmpty() || document_.Layers[0].LayerType != lkImage)
        return false;
    SetEditModeMenus(EditModeImage);
    const TEditModeFacts facts = WorkingElementFacts();
    switch (ChooseReloadSource({facts.FileName0, facts.FileName0Exists, facts.EditDataFileName,
                                facts.EditDataReloadable})) {
    case TReloadSource::EditData:
        return ReloadWorkingElementFromEditData(document_, *this);
    case TReloadSource::SourceFile:
        return ::ReloadFromSourceFile(document_, *this);
    case TReloadSource::None:
        break;
    }
    ShowError(ReloadMissingMessage);
    return false;
}

void TForm1::W2Click() {
    if (document_.ElementCaption.isEmpty() || document_.Layers[0].LayerType != lkImage)
        return;
    // What becomes of the copy is the viewer's business.
    const QString copy = CopyWorkingElementForWindow(document_, AppFolders().WorkFolder);
    if (!copy.isEmpty())
        OpenWithDesktop(copy, ShownLayerName(document_.Layers[0], copy));
}

void TForm1::N40Click() {
    const QString chosen = FolderDialogOverride
                               ? FolderDialogOverride()
                               : QFileDialog::getExistingDirectory(this, QStringLiteral("画像を保存するフォルダを選択"),
                                                                   QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    TSplitSaveUi splitUi;
    splitUi.ShowError = [this](const QString& message) { ShowError(message); };
    splitUi.AskOverwrite = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, ProgramTitle, MessageText(question),
                        QMessageBox::Yes | QMessageBox::No, this);
        return box.exec() != QMessageBox::No;
    };
    const QStringList names =
        SplitAndSave(document_, AppFolders().WorkFolder, IncludeTrailingPathDelimiter(chosen), splitUi);
    QMessageBox box(QMessageBox::NoIcon, ProgramTitle, MessageText(SplitSaveResultMessage(names)), QMessageBox::Ok,
                    this);
    box.exec();
}

void TForm1::N41Click() {}
