// Layer commands: new text and figure layers, duplicate, delete, hidden layers, and the
// figure dialog.

#include "form1.h"

#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "settings/layerlimits.h"
#include "document/forms/formbx2.h"
#include "document/layercommands.h"
#include "document/putdown.h"
#include "imaging/imagefiles.h"
#include "platform/canvasrules.h"
#include "platform/richedit.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>

namespace {

// The figure dialog's window: the error box, the colour dialog and the page.
class TFigureDialogWindow final : public TFigureDialogHost {
public:
    explicit TFigureDialogWindow(std::function<void()> redraw) : redraw_(std::move(redraw)) {}
    void ShowError(const QString& message) override { ::ShowError(message); }
    // Opens the colour dialog without the native dialog, over the active modal widget, which is
    // the figure dialog while it runs. A cancel gives an invalid QColor and so nullopt, and the
    // caller keeps its colour; any other choice comes back in the colour-reference form.
    std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) override {
        const QColor chosen = QColorDialog::getColor(ToQColor(initial), QApplication::activeModalWidget(), QString(),
                                                     QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid())
            return std::nullopt;
        return ToColorRef(chosen);
    }
    void RedrawFigureArea() override { redraw_(); }

private:
    std::function<void()> redraw_;
};

} // namespace

// Several menu items, popup items and toolbar buttons share each handler here, so a change to a
// handler reaches every one of them. The text-layer commands are connected last through
// ConnectTextCommands.
void TForm1::ConnectLayerCommands() {
    for (QAction* item : {ui->N10, ui->N25, ui->N16})
        connect(item, &QAction::triggered, this, &TForm1::N10Click);
    for (QAction* item : {ui->K1, ui->K2, ui->K3})
        connect(item, &QAction::triggered, this, &TForm1::K1Click);
    connect(ui->NewBtn, &QToolButton::clicked, this, &TForm1::NewBtnClick);
    for (QAction* item : {ui->R8, ui->S2, ui->R9})
        connect(item, &QAction::triggered, this, &TForm1::R8Click);
    connect(ui->CopyBtn, &QToolButton::clicked, this, &TForm1::R8Click);
    for (QAction* item : {ui->Delete3, ui->Delete5, ui->E4, ui->E2})
        connect(item, &QAction::triggered, this, &TForm1::Delete3Click);
    connect(ui->DelBtn, &QToolButton::clicked, this, &TForm1::Delete3Click);
    for (QAction* item : {ui->D3, ui->D4, ui->D5})
        connect(item, &QAction::triggered, this, &TForm1::D3Click);
    for (QAction* item : {ui->E3, ui->E5})
        connect(item, &QAction::triggered, this, &TForm1::E3Click);
    connect(ui->ZukeiBtn, &QToolButton::clicked, this, &TForm1::E3Click);
    ConnectTextCommands();
}

// ---------------------------------------------------------------------------------------
// The hidden-layer items

void UpdateHiddenLayerMenus() {
    // Lets code outside the window update the hidden-layer items; it does nothing while Form1 is
    // null.
    if (Form1)
        Form1->UpdateHiddenLayerMenus();
}

void TForm1::UpdateHiddenLayerMenus() {
    // A text layer shows the rich edit, not Image1, so Image1 first takes the box's geometry. The
    // hidden-layer search then tests the area the text really covers.
    if (document_.Layers[0].LayerType == lkText)
        ui->Image1->setGeometry(ui->RichEdit1->geometry());
    // A non-zero result from FirstHiddenLayer means the working area hides some layer under the
    // option's mode. All three bring-up items are enabled or disabled together.
    const bool found = FirstHiddenLayer(document_.Layers, ui->Image1->geometry(), AppOptions().DownLayerUpMode) != 0;
    for (QAction* item : {ui->D3, ui->D4, ui->D5})
        item->setEnabled(found);
}

// ---------------------------------------------------------------------------------------
// New layers

void TForm1::N10Click() {
    // The limit is tested before anything is put down, so at the limit the current working element
    // stays as it is.
    if (GetLayerCount(document_) >= MaxLayerCount) {
        ShowError(LayerLimitMessage);
        return;
    }
    // The current working element is stored as a layer before layer 0 is reused. Its JPEG and
    // bitmap are released, so the new text starts without the old picture.
    PutDownWorkingElement(document_, *this);
    ReleaseJpegImage(document_.WorkingImage.Jpeg);
    document_.WorkingImage.Bmp.SetSize(0, 0);
    TLayer& working = document_.Layers[0];
    StartNewElement(working);
    working.LayerType = lkText;

    // The default font of a new text, written back as read. Its height is kept as stored
    // (view scale 1); only the box shows it scaled, so reduced mode never changes it.
    const QString name = ReadIniString(SettingsSection, QStringLiteral("DefaultFontName"), DefaultFigureFontName);
    // -16 is used when the key is missing, and also when the stored value fails
    // FontHeightWithinLimit.
    std::int32_t height = ReadIniInteger(SettingsSection, QStringLiteral("DefaultFontHeight"), -16);
    // A height no editor gives (the settings file edited by hand) is the default's.
    if (!FontHeightWithinLimit(height))
        height = -16;
    const std::int32_t colour = ReadIniInteger(SettingsSection, QStringLiteral("DefaultFontColor"), 0);
    const std::int32_t style = ReadIniInteger(SettingsSection, QStringLiteral("DefaultFontStyle"), 0);
    TTextAttrs text;
    text.Font.Name = name;
    text.Font.Style = std::uint8_t(style);
    text.Font.Height = height;
    text.Font.Color = std::uint32_t(colour);
    // Writing the values back puts them into the settings file when they were missing. The style
    // is written as its low byte, the same truncation as Font.Style: a stored 257 is written and
    // used as 1.
    WriteIniString(SettingsSection, QStringLiteral("DefaultFontName"), name);
    WriteIniInteger(SettingsSection, QStringLiteral("DefaultFontHeight"), height);
    WriteIniInteger(SettingsSection, QStringLiteral("DefaultFontColor"), colour);
    WriteIniInteger(SettingsSection, QStringLiteral("DefaultFontStyle"), std::uint8_t(style));

    TRichEdit* box = ui->RichEdit1;
    {
        // Signals are blocked so that clearing the box does not run its change handlers.
        const QSignalBlocker blocker(box);
        box->setPlainText(QString());
    }
    // Only the box's font is scaled. Height -16 at view scale 0.5 gives Trunc(-8.0) = -8 in the
    // box, while unscaledFontHeight_ and the layer keep -16.
    box->setFont(RichEditFontOf(text.Font, Trunc(height * page_.ViewScale)));
    box->setTextColor(ToQColor(text.Font.Color));
    unscaledFontHeight_ = height;
    working.Text.EditBackColor = 0;
    SetEditBackColor(0);
    ui->Image1->hide();
    SelectFirstPosition();
    ResetFigureAttrs(document_, 0);

    // Image1 shrinks to nothing and moves to the printable area's top left. It then takes a
    // 200-unit square at the view scale: 0.75 gives a side of 150 pixels.
    ui->Image1->resize(0, 0);
    ui->Image1->move(Settings().PrintableArea.topLeft());
    // The work bitmap stays at 200 by 200, the stored scale, whatever size Image1 is shown at.
    document_.WorkBitmap = WhiteBitmap(200, 200);
    const int side = Trunc(200 * page_.ViewScale);
    ui->Image1->resize(side, side);

    SelectFirstSize();
    ComboBox2Change();

    SetDocumentCaption(QStringLiteral("文字入力中"));
    document_.ElementCaption = QStringLiteral("文字レイヤー");
    working.Text.Vertical = 0;
    SetTextAlignment(box, 0);

    {
        // The placeholder text is set with signals blocked as well. The box then takes Image1's
        // geometry and is raised above it.
        const QSignalBlocker blocker(box);
        box->setPlainText(QStringLiteral("文字レイヤー"));
    }
    box->setEnabled(true);
    box->setGeometry(ui->Image1->geometry());
    box->show();
    box->raise();
    working.LayerType = lkText;
    document_.PageChanged = true;

    UpdateStatusBar();
    SetEditModeMenus(EditModeText);
    DrawPreviewWindow();
    UpdateHiddenLayerMenus();
    ShowLayerToolbar(true);
}

void TForm1::K1Click() {
    if (GetLayerCount(document_) >= MaxLayerCount) {
        ShowError(LayerLimitMessage);
        return;
    }
    // As for a new text, the current element is put down first and its picture is released. Both
    // the box and Image1 are hidden while layer 0 becomes a figure.
    PutDownWorkingElement(document_, *this);
    ui->Image1->hide();
    ui->RichEdit1->hide();
    ReleaseJpegImage(document_.WorkingImage.Jpeg);
    document_.WorkingImage.Bmp.SetSize(0, 0);
    StartNewElement(document_.Layers[0]);
    document_.Layers[0].LayerType = lkFigure;

    SelectFirstPosition();
    ui->Image1->resize(0, 0);
    ui->Image1->move(Settings().PrintableArea.topLeft());
    // The same 200-unit square as a new text: view scale 0.5 gives a side of 100 pixels.
    const int side = Trunc(page_.ViewScale * 200);
    ui->Image1->resize(side, side);

    // The figure attributes are reset before rendering, so the new figure is drawn with the
    // defaults and not with the previous element's.
    ResetFigureAttrs(document_, 0);
    ::RenderWorkingElement();
    ui->Image1->show();
    SelectFirstSize();
    ui->Image1->raise();

    SetDocumentCaption(QStringLiteral("図形編集中"));
    document_.ElementCaption = QStringLiteral("図形レイヤー");
    document_.PageChanged = true;
    UpdateStatusBar();
    SetEditModeMenus(EditModeFigure);
    DrawPreviewWindow();
    UpdateHiddenLayerMenus();
    ShowLayerToolbar(true);
    FocusPage();
}

void TForm1::NewBtnClick() {
    // A new layer of the working element's own kind. For an image or any other kind the button
    // does nothing.
    const TLayerKind kind = document_.Layers[0].LayerType;
    if (kind == lkText)
        N10Click();
    else if (kind == lkFigure)
        K1Click();
}

// ---------------------------------------------------------------------------------------
// Duplicate

void TForm1::R8Click() {
    // An empty caption means there is no working element to copy.
    if (document_.ElementCaption.isEmpty())
        return;
    if (GetLayerCount(document_) >= MaxLayerCount) {
        ShowError(LayerLimitMessage);
        return;
    }
    TLayer& working = document_.Layers[0];
    const bool image = working.LayerType == lkImage;
    // Only an image copy shows the busy cursor. It is set and cleared around the put-down and the
    // copying of the source files.
    if (image)
        SetBusyCursor(true);
    // n is the index at which the working element was stored; at 0 or below nothing was stored,
    // and nothing is duplicated. The working slot is then refilled from layer n.
    const int n = PutDownWorkingElement(document_, *this);
    if (n > 0) {
        const TLayer& original = document_.Layers[n];
        const int offset = DuplicateOffset(page_.ViewScale);
        // The copy is offset by DuplicateOffset in both directions and then limited by
        // LimitedPlacedPoint.
        ui->Image1->move(LimitedPlacedPoint(std::int64_t(ui->Image1->x()) + offset,
                                            std::int64_t(ui->Image1->y()) + offset, page_.ViewScale));
        working.LayerType = original.LayerType;
        if (working.LayerType == lkText) {
            if (working.Text.Vertical == 1)
                SwitchToVerticalWriting();
            ui->RichEdit1->move(ui->Image1->pos());
            ui->RichEdit1->show();
        } else if (working.LayerType == lkFigure) {
            ::RenderWorkingElement();
        } else {
            // An image's kind, metadata and PNG and GIF flags are copied from layer n, and WzPrint
            // is set to -1. Its source files are copied from the work folder for layer n.
            working.CgType = original.CgType;
            working.MetaData = original.MetaData;
            working.HsPng = original.HsPng;
            working.HsGif = original.HsGif;
            working.WzPrint = -1;
            CopyLayerSourcesToWorkingElement(AppFolders().WorkFolder, n);
        }
        document_.PageChanged = true;
    }
    if (image)
        SetBusyCursor(false);
    ShowLayerToolbar(true);
    // The page, preview and menus are redrawn whether or not anything was duplicated.
    RecomposePage();
    DrawPreviewWindow();
    UpdateHiddenLayerMenus();
}

// ---------------------------------------------------------------------------------------
// Delete

void TForm1::Delete3Click() {
    // Nothing is deleted while hidden layers are being brought up, because that job walks the
    // layer table.
    if (BringingUpLayers)
        return;
    if (!AnyLayerStored(document_)) {
        // With no stored layers, deleting the working element clears the whole page through
        // D1Click.
        D1Click();
        return;
    }
    // The index that ChangeZOrder returns is the one passed to ReplaceWorkingElementByLayer.
    const int n = ChangeZOrder(document_.Layers, 2, 0);
    if (document_.Layers[0].LayerType == lkText) {
        ui->RichEdit1->hide();
        ui->RichEdit1->setEnabled(false);
        // The hidden, disabled text box is also moved far above the page, to y -9999.
        ui->RichEdit1->move(ui->RichEdit1->x(), -9999);
    }
    ReplaceWorkingElementByLayer(document_, *this, n);
    UpdateHiddenLayerMenus();
}

// ---------------------------------------------------------------------------------------
// Bring hidden layers up

void TForm1::D3Click() {
    if (BringingUpLayers || PrintRunning)
        return;
    // Shift is read from the live keyboard state, because a menu trigger carries no modifiers.
    // HiddenLayerMode combines it with the option.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    BringUpHiddenLayers(HiddenLayerMode(AppOptions().DownLayerUpMode, shift));
}

void TForm1::BringUpHiddenLayers(int mode) {
    if (document_.Layers[0].LayerType == lkText)
        ui->Image1->setGeometry(ui->RichEdit1->geometry());
    const QRect working = ui->Image1->geometry();
    // While the flag is set and the controls are disabled, Delete3Click, D3Click and the Delete
    // key refuse to run. The flag is cleared before the page is recomposed.
    BringingUpLayers = true;
    EnableMainControls(false);
    SetDocumentCaption(QString());
    BringHiddenLayersUp(document_, *this, working, mode);
    BringingUpLayers = false;

    SetBusyCursor(true);
    RecomposePage();
    SetBusyCursor(false);
    const TLayer& element = document_.Layers[0];
    // A text element is not rendered, because the rich edit shows it itself.
    if (element.LayerType != lkText)
        ::RenderWorkingElement();
    SetDocumentCaption(WorkingElementCaptionName(element));
    ShowLayerToolbar(true);
    UpdateHiddenLayerMenus();
    EnableMainControls(true);
}

// ---------------------------------------------------------------------------------------
// The figure dialog

void TForm1::E3Click() {
    const int t = FigureDialogTarget;
    // The target must lie in 0..LastLayer and hold a figure. At 0 it also needs a working element
    // (a non-empty caption), and above 0 it needs Existence 1. Any other target is reset to 0 and
    // no dialog opens.
    if (t < 0 || t > LastLayer || document_.Layers[t].LayerType != lkFigure ||
        (t == 0 && document_.ElementCaption.isEmpty()) || (t > 0 && document_.Layers[t].Existence != 1)) {
        FigureDialogTarget = 0;
        return;
    }
    // The attributes are saved first so that a cancel can restore them.
    SaveFigureAttrs(document_, t);
    // While the value is 1, RedrawFigureArea returns at once, so filling the controls draws
    // nothing. It is cleared before exec, so edits in the dialog redraw live.
    FigureDialogLoading = 1;
    TFigureDialogWindow host([this] { RedrawFigureArea(); });
    {
        TFormBx2 dialog(document_, t, host, this);
        dialog.FillControls();
        FigureDialogLoading = 0;
        if (dialog.exec() == QDialog::Accepted) {
            document_.PageChanged = true;
            QCoreApplication::processEvents();
        } else {
            // On cancel the saved attributes come back. A stored layer needs the page recomposed,
            // and the working element is re-rendered in both cases.
            RestoreFigureAttrs(document_, t);
            if (t != 0)
                RecomposePage();
            ::RenderWorkingElement();
        }
        DrawPreviewWindow();
    }
    // The target goes back to 0, so the next call works on the working element unless a target is
    // set again.
    FigureDialogTarget = 0;
}

void TForm1::RedrawFigureArea() {
    if (FigureDialogLoading == 1)
        return;
    const int t = FigureDialogTarget;
    // Target 0 is the working element, and rendering it is enough.
    if (t == 0) {
        ::RenderWorkingElement();
        return;
    }
    const TLayer& figure = document_.Layers[t];
    // For a stored figure, the layers around it are flagged and its ImgPosition serves as the
    // recompose threshold. The threshold is then reset to 0 so it holds for this recompose alone.
    FlagLayersAroundFigure(document_.Layers, t);
    page_.RecomposeThreshold = figure.ImgPosition;
    RecomposePage();
    page_.RecomposeThreshold = 0;
    // The working element may show the figure beneath it.
    if (!RectsClear(ui->Image1->geometry(), QRect(figure.ImgX, figure.ImgY, figure.ImgW, figure.ImgH)))
        ::RenderWorkingElement();
}
