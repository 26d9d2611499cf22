// The clipboard: the working image copied as its source or as shown, and pictures and
// file lists pasted.

#include "form1.h"

#include "document/clipboard.h"
#include "document/opening.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The edit menu is out of reach in these modes, but its shortcuts are not.
bool ClipboardCommandsBlocked() {
    return !::StartupDone || PrintRunning || ResizeMode || CombinedPreviewMode || WizardRunning || OpeningSeveral;
}

// Hands the data to the clipboard; false (the clipboard unchanged) when there is none.
bool SetClipboard(std::unique_ptr<QMimeData> mime) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!mime || !clipboard)
        return false;
    clipboard->setMimeData(mime.release());
    return true;
}

} // namespace

void TForm1::ConnectClipboardCommands() {
    connect(ui->Copy1, &QAction::triggered, this, &TForm1::Copy1Click);
    connect(ui->I2, &QAction::triggered, this, &TForm1::I2Click);
    connect(ui->Paste1, &QAction::triggered, this, &TForm1::Paste1Click);
}

void TForm1::Copy1Click() {
    if (ClipboardCommandsBlocked() || document_.ElementCaption.isEmpty() || document_.Layers[0].LayerType != lkImage)
        return;
    if (document_.Layers[0].MetaData == 1) {
        CopyMetafileToClipboard(document_.WorkingImage.Meta);
        return;
    }
    if (!SetClipboard(PictureMimeData(WorkingSourcePicture(document_))))
        ShowError(ClipboardRefusedMessage);
}

void TForm1::I2Click() {
    if (ClipboardCommandsBlocked() || document_.ElementCaption.isEmpty())
        return;
    if (!SetClipboard(PictureMimeData(ui->Image1->pixmap().toImage())))
        ShowError(ClipboardRefusedMessage);
}

void TForm1::CopyMetafileToClipboard(const TMetafile& metafile) {
    if (!SetClipboard(MetafileMimeData(metafile)))
        ShowError(QStringLiteral("メタファイルをクリップボードに入れられません。"));
}

void TForm1::Paste1Click() {
    if (ClipboardCommandsBlocked())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    TClipboardContent content = ReadClipboardContent(clipboard ? clipboard->mimeData() : nullptr);
    // A file list is only read: it stays on the clipboard as the other program left it.
    if (content.Kind == TClipboardContent::FileList) {
        ::OpenDroppedFiles(document_, *this, content.Files);
        activateWindow();
    } else if (!::PasteClipboardPicture(document_, *this, content)) {
        return;
    }
    FocusPage();
}
