// The preview window: created hidden at start-up, shown and hidden by the user, redrawn
// after every change of the page and while the working element is dragged.

#include "form1.h"

#include "app/previewwindow.h"
#include "document/forms/formpv.h"
#include "platform/formborder.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

namespace {

const QString ShowPreviewCaption = QStringLiteral("プレビューを表示(&P)");
const QString HidePreviewCaption = QStringLiteral("プレビューを隠す(&P)");

// The kept geometry: where the window is and its client size.
void keepPreviewGeometry(const TFormPv& window) {
    TAppOptions& options = AppOptions();
    options.PreviewTop = window.y();
    options.PreviewLeft = window.x();
    options.PreviewWidth = window.width();
    options.PreviewHeight = window.height();
}

} // namespace

void TForm1::ConnectPreviewCommands() {
    connect(ui->P1, &QAction::triggered, this, &TForm1::P1Click);
    connect(ui->SpeedButton4, &QAbstractButton::clicked, this, &TForm1::P1Click);
    ui->S1->setCheckable(true);
    ui->M4->setCheckable(true);
    connect(ui->S1, &QAction::triggered, this, &TForm1::S1Click);
    connect(ui->M4, &QAction::triggered, this, &TForm1::S1Click);
    connect(ui->SpeedButton3, &QAbstractButton::clicked, this, &TForm1::S1Click);
}

void CreatePreviewWindow() {
    if (!Form1 || Form1->FormPv)
        return;
    TForm1& form = *Form1;
    auto* window = new TFormPv(&form);
    window->setObjectName(QStringLiteral("FormPv"));
    window->FormPaint = [] { DrawPreviewWindow(); };
    window->FormResize = [&form] { form.PvFormResize(); };
    window->FormShow = [&form] { form.PvFormShow(); };
    window->FormClose = [&form] { form.PvFormClose(); };
    form.FormPv = window;
}

void ShowPreviewWindow() {
    if (Form1 && Form1->PreviewWindow())
        Form1->PreviewWindow()->show();
}

void ReleasePreviewWindow() {
    if (!Form1 || !Form1->FormPv)
        return;
    TFormPv* window = Form1->FormPv;
    Form1->FormPv = nullptr;
    // What the window's destroy handler writes: where it is and its client size.
    WriteIniInteger(SettingsSection, QStringLiteral("PreviewLeft"), window->x());
    WriteIniInteger(SettingsSection, QStringLiteral("PreviewTop"), window->y());
    WriteIniInteger(SettingsSection, QStringLiteral("PreviewWidth"), window->width());
    WriteIniInteger(SettingsSection, QStringLiteral("PreviewHeight"), window->height());
    delete window;
}

void FitPreviewToWindow() {
    if (!Form1 || !Form1->PreviewWindow())
        return;
    TForm1& form = *Form1;
    TPreviewState& preview = form.Preview();
    const TPreviewFit fit = FitPreviewPage(form.PreviewWindow()->size(),
                                           QSize(form.PageModel().PixelWidth(), form.PageModel().PixelHeight()),
                                           form.Page().ViewScale);
    preview.PreviewPage = fit.Page.isEmpty() ? QImage() : QImage(fit.Page, QImage::Format_BGR888);
    preview.Offset = fit.Offset;
    DrawPreviewWindow();
}

void DrawPreviewWindow() {
    if (!Form1 || !::StartupDone || Form1->Document().UndoRestoring == 1)
        return;
    TForm1& form = *Form1;
    TFormPv* window = form.PreviewWindow();
    // A hidden window shows nothing: its picture is made when it is shown again, and
    // no drag waits for its layer cache meanwhile.
    if (!window || !window->isVisible())
        return;
    TPreviewState& preview = form.Preview();
    const Ui::TForm1& ui = form.Controls();
    TPreviewInputs in;
    in.PageModel = QSize(form.PageModel().PixelWidth(), form.PageModel().PixelHeight());
    in.ViewScale = form.Page().ViewScale;
    in.WorkFolder = AppFolders().WorkFolder;
    in.SmoothZoom = AppOptions().SmoothZoom == 1;
    in.Image1 = ui.Image1->geometry();
    in.Shape4 = ui.Shape4->geometry();
    if (form.Document().Layers[0].LayerType == lkText)
        in.TextBox = form.TextBoxContext(ui.Image1->geometry()).Box;
    if (!DrawPreviewPage(form.Document(), preview, in) || preview.PreviewNoRefresh == 1)
        return;
    window->ShowBuffer(AssemblePreviewBuffer(preview, window->size()));
}

void TForm1::DrawPreviewWindow() { ::DrawPreviewWindow(); }

void TForm1::PvFormShow() { SetEmptyCaption(*FormPv); }

void TForm1::PlacePreviewWindow() {
    // The kept place is the frame's, as the window manager draws it, and is given before
    // the window is shown: the first time, before it has a native window, since a window
    // that has one but whose frame is not known yet takes a position as its client
    // area's, and each start would lift it by the title bar. A top or left of 0 is a
    // place like any other; a size of 0 means none was kept.
    if (!FormPv)
        return;
    const TAppOptions& options = AppOptions();
    PlaceWindow(*FormPv, {options.PreviewLeft, options.PreviewTop,
                          options.PreviewWidth != 0 ? options.PreviewWidth : FormPv->width(),
                          options.PreviewHeight != 0 ? options.PreviewHeight : FormPv->height()});
}

void TForm1::PvFormResize() {
    if (!PageReady)
        return;
    for (int n = 1; n <= LastLayer; ++n)
        document_.Layers[n].PreviewValid = 0;
    FitPreviewToWindow();
}

void TForm1::PvFormClose() {
    ui->P1->setText(ShowPreviewCaption);
    WriteIniInteger(SettingsSection, QStringLiteral("PreviewLeft"), FormPv->x());
    WriteIniInteger(SettingsSection, QStringLiteral("PreviewTop"), FormPv->y());
    keepPreviewGeometry(*FormPv);
    if (isVisible())
        WriteIniInteger(SettingsSection, QStringLiteral("PreviewOn"), 0);
}

void TForm1::P1Click() {
    if (!FormPv)
        return;
    if (FormPv->isVisible()) {
        keepPreviewGeometry(*FormPv);
        FormPv->hide();
        ui->P1->setText(ShowPreviewCaption);
        WriteIniInteger(SettingsSection, QStringLiteral("PreviewOn"), 0);
    } else {
        PreviewOffAtStart = false;
        PlacePreviewWindow();
        FormPv->show();
        PvFormResize();
        ui->P1->setText(HidePreviewCaption);
        WriteIniInteger(SettingsSection, QStringLiteral("PreviewOn"), 1);
    }
}
