// The combined preview: the finished page shown as one picture in place of the page,
// printed from there as it stands, left by the open button or a double click.

#include "form1.h"

#include "app/toolicons.h"
#include "document/pagerender.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "platform/richedit.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

#include <QLabel>

void TForm1::ConnectCombinedPreviewCommands() {
    for (QAction* item : {ui->V3, ui->V4})
        connect(item, &QAction::triggered, this, &TForm1::V3Click);
}

// This gathers what page rendering needs. The working element is included only while V3 is
// enabled, using Image1's bounds and the text box context for those bounds.
TPageRenderInput TForm1::PageRenderInput() const {
    TPageRenderInput input;
    input.WorkFolder = AppFolders().WorkFolder;
    input.PagePixels = QSize(QuickRep1.PixelWidth(), QuickRep1.PixelHeight());
    input.ViewScale = page_.ViewScale;
    input.SmoothZoom = AppOptions().SmoothZoom == 1;
    input.WithWorkingElement = ui->V3->isEnabled();
    input.WorkingBounds = ui->Image1->geometry();
    input.WorkingText = TextBoxContext(input.WorkingBounds).Box;
    return input;
}

void TForm1::V3Click() {
    // CombinedPreviewMode being in the guard stops the preview from being entered again while it
    // is already showing.
    if (!::StartupDone || CombinedPreviewMode || PrintRunning || ResizeMode || BringingUpLayers)
        return;
    CombinedPreviewMode = true;
    SetBusyCursor(true);
    // Text layers take their scale from KwdSaveZoom while the page is rendered.
    const QString zoomKey = QStringLiteral("KwdSaveZoom");
    const std::int32_t savedZoom = ReadIniInteger(SettingsSection, zoomKey, 100);
    // A ViewScale of exactly 1.0 writes 100, and any other scale writes 50. The saved value, or
    // 100 if none is stored, is written back after the render, whether it succeeded or one of the
    // caught errors ended it.
    WriteIniInteger(SettingsSection, zoomKey, page_.ViewScale == 1.0L ? 100 : 50);
    const QString sample = PageSampleFileName(AppFolders().WorkFolder);
    QImage picture;
    QString failure;
    try {
        RenderPageToFile(document_, PageRenderInput(), float(page_.ViewScale));
        picture = LoadImageFileAsBitmap(sample);
    } catch (const EInvalidGraphic&) {
        // The page picture cannot be read back: told as any picture that cannot be opened.
    } catch (const Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    WriteIniInteger(SettingsSection, zoomKey, savedZoom);
    if (picture.isNull()) {
        // The page stays as it is for editing.
        CombinedPreviewMode = false;
        SetBusyCursor(false);
        // A null picture with no message, such as after EInvalidGraphic, is reported as the sample
        // file not opening.
        ShowError(failure.isEmpty() ? CannotOpenMessage(sample) : failure);
        return;
    }

    // The editing widgets are hidden and the page paint box shows the rendered picture in their
    // place.
    ui->Image1->hide();
    ui->RichEdit1->hide();
    ui->Panel3->hide();
    ui->E6->setVisible(false);
    ui->W4->setVisible(false);
    page_.Bitmaps.PageDisplay = std::move(picture);
    ui->PaintBox1->repaint();

    SetBusyCursor(false);
    EnableMainControls(false);
    ui->BitBtn4->setText(QStringLiteral("OK"));
    ui->BitBtn4->setIcon(ToolIcon(QStringLiteral("ok")));
    SetDocumentCaption(QStringLiteral("結合プレビュー"));
    ClearStatusPanels();
    ui->StatusBar1->showMessage(QStringLiteral("OKボタンで戻る／印刷ボタンでこのまま全て印刷"));
    // While the preview is showing, these two layer menu items are rebound to returning to editing
    // and to printing.
    BindLayerMenuItem(ui->F1, QStringLiteral("編集に戻る(&R)"), &TForm1::BitBtn4Click);
    BindLayerMenuItem(ui->Delete2, QStringLiteral("印刷(&P)"), &TForm1::BitBtn1Click);
    IgnoreNextPageClick = false;
}

void TForm1::PaintBox1DblClick(QPoint at) {
    if (PrintRunning || BringingUpLayers)
        return;
    if (CombinedPreviewMode) {
        BitBtn4Click();
        // Leaving the preview by double click raises IgnoreNextPageClick, while entering the
        // preview lowers it.
        IgnoreNextPageClick = true;
        return;
    }
    const QRect r = ui->Image1->geometry();
    // The comparisons are strict, so a point on the border counts as outside. For a rectangle at
    // (10,10) that is 100 wide, x=10 is outside, x=109 is inside and x=110 is outside.
    const bool inside = at.x() > r.left() && at.y() > r.top() && at.x() < r.left() + r.width() &&
                        at.y() < r.top() + r.height();
    if (!inside)
        V3Click();
}
