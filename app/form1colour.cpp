// Colour operations, flips and rotation, the colour-correction dialog and the undo items.

#include "form1.h"

#include "app/pageview.h"
#include "app/previewwindow.h"
#include "document/imageoperation.h"
#include "document/pagebitmaps.h"
#include "document/undohistory.h"
#include "document/workfiles.h"
#include "imaging/colourpreview.h"
#include "imaging/formcl.h"
#include "imaging/imagefiles.h"
#include "platform/bmpcodec.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>

namespace {

// The page takes the keys again once start-up is over.
void FocusPageWhenStarted(TForm1& form) {
    if (::StartupDone)
        form.FocusPage();
}

} // namespace

// Each command is reached from a pair of menu items, and the helper wires both to one handler. The
// two rotations can also be started from toolbar buttons.
void TForm1::ConnectColourCommands() {
    const auto each = [this](std::initializer_list<QAction*> items, void (TForm1::*handler)()) {
        for (QAction* item : items)
            connect(item, &QAction::triggered, this, handler);
    };
    each({ui->H1, ui->H3}, &TForm1::H1Click);
    each({ui->V1, ui->V2}, &TForm1::V1Click);
    each({ui->N9091, ui->N9092}, &TForm1::N9091Click);
    each({ui->N27021, ui->N27022}, &TForm1::N27021Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TForm1::N9091Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::N27021Click);
    each({ui->G1, ui->G4}, &TForm1::G1Click);
    each({ui->N5, ui->I3}, &TForm1::N5Click);
    each({ui->C2, ui->C4}, &TForm1::C2Click);
    each({ui->B1, ui->B2}, &TForm1::B1Click);
    each({ui->N6, ui->H2}, &TForm1::N6Click);
    each({ui->M1, ui->M3}, &TForm1::M1Click);
    each({ui->O2, ui->O3}, &TForm1::O2Click);
    each({ui->UndoFile, ui->UndoFile2}, &TForm1::UndoFileClick);
    // The step items are made at start-up, after this: they are reached through their
    // submenus.
    for (QMenu* menu : {ui->U1, ui->U2})
        connect(menu, &QMenu::triggered, this, [this](QAction* item) {
            // Only actions listed in undoItems_ restore a step, and the step number is read from
            // the item's data. Any other action triggered in these submenus is ignored here.
            if (undoItems_.contains(item))
                Undo1Click(item->data().toInt());
        });
}

// These thin adaptors let the document code reach the window caption and the global refresh
// through the form.
QString TForm1::WindowCaption() const { return windowTitle(); }
void TForm1::SetWindowCaption(const QString& caption) { setWindowTitle(caption); }
void TForm1::RefreshWorkingElement() { ::RefreshWorkingElement(); }

// ---------------------------------------------------------------------------------------
// Mirror, flip, rotation, grayscale, inversion

void TForm1::H1Click() {
    // Mirror, flip and both rotations go through TurnWorkingImage with their operation. Unlike
    // grayscale and inversion, these handlers add no undo step themselves.
    TurnWorkingImage(document_, *this, ioMirror);
    FocusPageWhenStarted(*this);
}

void TForm1::V1Click() {
    TurnWorkingImage(document_, *this, ioFlip);
    FocusPageWhenStarted(*this);
}

void TForm1::N9091Click() {
    TurnWorkingImage(document_, *this, ioRotate90);
    FocusPageWhenStarted(*this);
}

void TForm1::N27021Click() {
    TurnWorkingImage(document_, *this, ioRotate270);
    FocusPageWhenStarted(*this);
}

void TForm1::G1Click() {
    // An undo step is recorded only when the operation reports success, so a refused or failed
    // grayscale leaves the history as it was.
    if (ApplyImageOperation(document_, *this, ioGrayscale))
        AddUndoStep(document_, *this, ukGrayscale);
    FocusPageWhenStarted(*this);
}

void TForm1::N5Click() {
    if (ApplyImageOperation(document_, *this, ioInvert))
        AddUndoStep(document_, *this, ukInvert);
    FocusPageWhenStarted(*this);
}

// ---------------------------------------------------------------------------------------
// The colour-correction dialog

void TForm1::C2Click() { RunCorrection(ioBrightnessContrast); }
// The five correction commands differ only in the operation they hand to RunCorrection.
void TForm1::B1Click() { RunCorrection(ioColourBalance); }
void TForm1::N6Click() { RunCorrection(ioHueSaturation); }
void TForm1::M1Click() { RunCorrection(ioGamma); }
void TForm1::O2Click() { RunCorrection(ioRasterOperation); }

void TForm1::RunCorrection(TImageOperation mode) {
    // A UsesColorTL of 1 selects the separate colour window, which takes the correction kind
    // number. Any other value selects the tool dialog over the page, which takes the operation
    // itself.
    if (AppOptions().UsesColorTL == 1)
        RunColourWindow(CorrectionKind(mode));
    else
        RunColourTool(mode);
    FocusPageWhenStarted(*this);
}

int TForm1::ExecColourDialog(TFormCL& form) {
    // When ColourDialogOverride is set, it replaces the modal run and its return value stands as
    // the dialog result.
    return ColourDialogOverride ? ColourDialogOverride(form) : form.exec();
}

void TForm1::ShowToolPreview() {
    const QRect place = ui->Image1->geometry();
    // The edited WorkBitmap is painted into PageImage over the rectangle of Image1. repaint() then
    // draws it at once, so each preview callback shows straight away.
    CopyRect24(page_.Bitmaps.PageImage, place.x(), place.y(), place.width(), place.height(), document_.WorkBitmap, 0,
               0);
    ui->PaintBox1->repaint();
}

void TForm1::RunColourTool(TImageOperation mode) {
    const int kind = CorrectionKind(mode);
    // A kind of 0 means the operation has no correction kind, so nothing is shown and nothing
    // changes.
    if (kind == 0)
        return;
    TPageBitmaps& pages = page_.Bitmaps;
    // PageDisplay keeps a copy of the untouched page. The scope guard writes it back into
    // PageImage, which removes every preview drawn meanwhile.
    pages.PageDisplay = pages.PageImage.copy();
    // The element as the page shows it, without its frame, previewed in the page's place.
    try {
        // The element's view file is read from the work folder and held in 24-bit BGR form. If it
        // cannot be read, WorkBitmap is left null and the page is not previewed.
        document_.WorkBitmap =
            ReadBmpFile(WorkingViewFileName(AppFolders().WorkFolder)).convertToFormat(QImage::Format_BGR888);
    } catch (const std::exception&) {
        document_.WorkBitmap = QImage(); // no picture to preview; OK still applies
    }
    // The result starts as Rejected, so any path that never reaches an accepted, applied dialog
    // adds no undo step.
    int result = QDialog::Rejected;
    {
        // The page and the element's view come back however the dialog ends.
        const auto restore = qScopeGuard([this, &pages] {
            ui->Image1->show();
            ui->Image1->update();
            // It describes a shown element only: the refresh after OK left it empty.
            UpdateStatusBar();
            pages.PageImage = pages.PageDisplay;
            ui->PaintBox1->update();
            ::DrawPreviewWindow();
        });
        if (!document_.WorkBitmap.isNull())
            ShowToolPreview();
        ui->Image1->hide();
        // colourParams_ is a member shared with ApplyImageOperation, so the values chosen in the
        // dialog are the ones applied and are kept for the next run.
        TFormCL form(colourParams_, this);
        form.SetUpToolWindow(mode, &document_.WorkBitmap, [this] { ShowToolPreview(); });
        result = ExecColourDialog(form);
        if (result == QDialog::Accepted) {
            // Pending events, such as repaints left behind by the closed dialog, are handled
            // before the operation runs.
            QCoreApplication::processEvents();
            // A failed apply turns the result back to Rejected, so no undo step is recorded for
            // it.
            if (!ApplyImageOperation(document_, *this, mode, colourParams_))
                result = QDialog::Rejected;
        }
    }
    // The step is added after the guard has already restored the page. The kind number doubles as
    // the undo kind.
    if (result == QDialog::Accepted)
        AddUndoStep(document_, *this, TUndoKind(kind));
}

QSize TForm1::ColourWindowArea() const {
    // 1024 by 768 is used when there is no primary screen. For example, with a frame 16 px wider
    // than the client, a frame 800 high, a client of 769, a menu bar of 21 and a status bar of 22,
    // the area is 1008 by 768-(800-748)-22 = 694.
    QRect work(0, 0, 1024, 768);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        work = screen->availableGeometry();
    // The window's frame, caption and menu bar, and its status bar, are not free.
    const int clientHeight = height() - menuBar()->height();
    const int frameWidth = frameGeometry().width() - width();
    const int frameHeight = frameGeometry().height() - clientHeight;
    return {work.width() - frameWidth, work.height() - frameHeight - ui->StatusBar1->height()};
}

void TForm1::RunColourWindow(int kind) {
    const TImageOperation mode = CorrectionMode(kind);
    // The kind is mapped to an operation and back. A result of 0 means the kind has no operation,
    // so nothing is done.
    if (CorrectionKind(mode) == 0)
        return;
    const TLayer& working = document_.Layers[0];
    TWorkingImage& image = document_.WorkingImage;
    int result = QDialog::Rejected;
    try {
        // For JPEG layers the held JPEG is passed along too. The copy is sized to fit
        // ColourWindowArea and is smoothed when SmoothZoom is 1.
        document_.WorkBitmap = CopyWorkingImageToFit(image.Bmp, working.CgType == fkJpeg ? &image.Jpeg : nullptr,
                                                     ColourWindowArea(), AppOptions().SmoothZoom == 1);
        // Unlike the tool dialog, this window has no parent and no preview callback, so the page
        // is never drawn over.
        TFormCL form(colourParams_);
        form.SetUpColourWindow(kind, document_.WorkBitmap);
        result = ExecColourDialog(form);
    } catch (const EInvalidGraphic&) {
        // The held JPEG stopped decoding: told as a picture that cannot be opened.
        ShowError(CannotOpenMessage(working.FileNameL));
        // Either error ends the command before any apply, redraw or undo step.
        return;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    QCoreApplication::processEvents();
    // The operation is applied only on OK, and the preview window is redrawn and the step recorded
    // only when the apply succeeds.
    if (result != QDialog::Accepted || !ApplyImageOperation(document_, *this, mode, colourParams_))
        return;
    ::DrawPreviewWindow();
    AddUndoStep(document_, *this, TUndoKind(kind));
}

// ---------------------------------------------------------------------------------------
// The undo items

void TForm1::Undo1Click(int k) {
    RestoreUndoStep(document_, *this, k);
    // The item the user clicked is ticked already; the ticks follow the history.
    ShowUndoRow(document_, *this);
    FocusPageWhenStarted(*this);
}

void TForm1::UndoFileClick() {
    // ReLoad1Click is handed over as the way to reload the picture, and its result is passed back
    // through the callback.
    RestoreLoadedPicture(document_, *this, [this] { return ReLoad1Click(); });
    ShowUndoRow(document_, *this);
    FocusPageWhenStarted(*this);
}
