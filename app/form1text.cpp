// Text editing: the commands on the text box RichEdit1 of a text working element.

#include "form1.h"

#include "settings/modeflags.h"
#include "app/previewwindow.h"
#include "settings/layerlimits.h"
#include "document/textrender.h"
#include "platform/canvasrules.h"
#include "platform/fontdialog.h"
#include "platform/richedit.h"
#include "platform/textout.h"
#include "ui_mainwindow.h"

#include <QSignalBlocker>

namespace {

// The edit backgrounds: light $FFF4E8 and dark $A05020.
const QColor LightEditBack(0xE8, 0xF4, 0xFF);
const QColor DarkEditBack(0x20, 0x50, 0xA0);

} // namespace

QFont TForm1::RichEditFontOf(const TFontAttrs& attrs, std::int32_t scaledHeight) {
    // A face that is not installed is drawn with what fontconfig puts in its place; the
    // name stays the one given.
    QFont f = FontOfAttrs(attrs);
    if (scaledHeight != 0)
        f.setPixelSize(std::abs(scaledHeight));
    return f;
}

void TForm1::ConnectTextCommands() {
    for (QAction* item : {ui->Cut1, ui->Cut2})
        connect(item, &QAction::triggered, this, &TForm1::Cut1Click);
    for (QAction* item : {ui->Copy2, ui->Copy3})
        connect(item, &QAction::triggered, this, &TForm1::Copy2Click);
    for (QAction* item : {ui->Paste2, ui->Paste3})
        connect(item, &QAction::triggered, this, &TForm1::Paste2Click);
    for (QAction* item : {ui->Delete1, ui->Delete4})
        connect(item, &QAction::triggered, this, &TForm1::Delete1Click);
    for (QAction* item : {ui->A3, ui->A4})
        connect(item, &QAction::triggered, this, &TForm1::A3Click);
    for (QAction* item : {ui->F2, ui->F3})
        connect(item, &QAction::triggered, this, &TForm1::F2Click);
    connect(ui->FontBtn, &QToolButton::clicked, this, &TForm1::F2Click);
    for (QAction* item : {ui->L1, ui->L2})
        connect(item, &QAction::triggered, this, &TForm1::L1Click);
    connect(ui->LeftBtn, &QToolButton::clicked, this, &TForm1::L1Click);
    for (QAction* item : {ui->R4, ui->R3})
        connect(item, &QAction::triggered, this, &TForm1::R4Click);
    connect(ui->RightBtn, &QToolButton::clicked, this, &TForm1::R4Click);
    for (QAction* item : {ui->C1, ui->C3})
        connect(item, &QAction::triggered, this, &TForm1::C1Click);
    connect(ui->CenterBtn, &QToolButton::clicked, this, &TForm1::C1Click);
    for (QAction* item : {ui->T1, ui->T2})
        connect(item, &QAction::triggered, this, &TForm1::TateBtnClick);
    connect(ui->TateBtn, &QToolButton::clicked, this, &TForm1::TateBtnClick);
    for (QAction* item : {ui->B3, ui->B4})
        connect(item, &QAction::triggered, this, &TForm1::BackBtnClick);
    connect(ui->BackBtn, &QToolButton::clicked, this, &TForm1::BackBtnClick);
    connect(ui->RichEdit1, &TRichEdit::MouseDown, this, &TForm1::RichEdit1MouseDown);
    connect(ui->RichEdit1, &TRichEdit::textChanged, this, &TForm1::RichEdit1Change);
}

// ---------------------------------------------------------------------------------------
// Clipboard and selection

void TForm1::Cut1Click() { ui->RichEdit1->cut(); }
void TForm1::Copy2Click() { ui->RichEdit1->copy(); }
void TForm1::Paste2Click() { ui->RichEdit1->paste(); }
void TForm1::Delete1Click() { ui->RichEdit1->DeleteSelection(); }
void TForm1::A3Click() { ui->RichEdit1->selectAll(); }

void TForm1::RichEdit1Change() {
    // A text picked up or loaded is filled in by the program, not typed.
    if (document_.PickingUp == 0 && !EditDataBusy)
        document_.PageChanged = true;
    if (document_.PickingUp == 0)
        DrawPreviewWindow();
}

void TForm1::RichEdit1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point) {
    if (button != Qt::RightButton)
        return;
    // Image1's bounds equal the box's: the point goes to the screen through it.
    ui->PopupMenu3->popup(ui->Image1->mapToGlobal(point));
}

// ---------------------------------------------------------------------------------------
// Alignment and vertical writing

void TForm1::SyncAlignmentButtons() {
    QToolButton* down = ui->LeftBtn;
    if (document_.Layers[0].Text.Vertical == 1)
        down = ui->TateBtn;
    else if (ui->RichEdit1->alignment() & Qt::AlignHCenter)
        down = ui->CenterBtn;
    else if (ui->RichEdit1->alignment() & Qt::AlignRight)
        down = ui->RightBtn;
    const QSignalBlocker blocker(down);
    down->setChecked(true);
}

void TForm1::AlignText(int alignment) {
    document_.PageChanged = true;
    SetTextAlignment(ui->RichEdit1, alignment);
    SyncAlignmentButtons();
    DrawPreviewWindow();
}

void TForm1::L1Click() { AlignText(0); }

void TForm1::R4Click() { AlignText(1); }

void TForm1::C1Click() { AlignText(2); }

void TForm1::SwitchToVerticalWriting() {
    TRichEdit* box = ui->RichEdit1;
    box->hide();
    box->setAlignment(Qt::AlignLeft);
    box->SetCaretPosition(0);
    SetRichEditOptions(document_.VerticalEditOptions);
    box->show();
}

void TForm1::TateBtnClick() {
    document_.Layers[0].Text.Vertical = 1;
    document_.PageChanged = true;
    SwitchToVerticalWriting();
    SyncAlignmentButtons();
}

// ---------------------------------------------------------------------------------------
// Edit background

void TForm1::SetEditBackColor(std::int32_t backColor) {
    QPalette palette = ui->RichEdit1->palette();
    palette.setColor(QPalette::Base, backColor == 0 ? LightEditBack : DarkEditBack);
    ui->RichEdit1->setPalette(palette);
}

void TForm1::BackBtnClick() {
    TLayer& working = document_.Layers[0];
    if (working.LayerType == lkFigure) {
        D3Click();
        return;
    }
    // The page file stores the edit background: a switch is a change to save.
    working.Text.EditBackColor = working.Text.EditBackColor == 0 ? 1 : 0;
    document_.PageChanged = true;
    SetEditBackColor(working.Text.EditBackColor);
}

// ---------------------------------------------------------------------------------------
// Font

void TForm1::F2Click() {
    TRichEdit* box = ui->RichEdit1;
    const QFont kept = box->font();
    const QColor keptColour = box->textColor();
    TFontDialog dialog(this);
    dialog.SetFont(box->font(), unscaledFontHeight_, box->textColor());
    box->setFocus();
    if (dialog.exec() == QDialog::Accepted && !FontHeightWithinLimit(dialog.SelectedHeight())) {
        ShowError(FontHeightTooLargeMessage);
        box->setFont(kept);
        box->setTextColor(keptColour);
    } else if (dialog.result() == QDialog::Accepted) {
        document_.PageChanged = true;
        box->hide();
        // The dialog's size is at view scale 1; the box shows it at the view's.
        const std::int32_t height = dialog.SelectedHeight();
        if (height != 0)
            unscaledFontHeight_ = height;
        QFont chosen = dialog.SelectedFont();
        chosen.setPixelSize(std::max(1, std::abs(Trunc(unscaledFontHeight_ * page_.ViewScale))));
        box->setFont(chosen);
        box->setTextColor(dialog.SelectedColor());
        box->show();
    } else {
        box->setFont(kept);
        box->setTextColor(keptColour);
    }
    box->SetCaretPosition(0);
    DrawPreviewWindow();
}
