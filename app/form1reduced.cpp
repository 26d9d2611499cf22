// Reduced mode: the page at half scale and back. Every layer is drawn again at the new
// scale; the switch is made whole or not at all.

#include "form1.h"

#include "app/pageview.h"
#include "app/previewwindow.h"
#include "document/reducedmode.h"
#include "imaging/imagefiles.h"
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

namespace {

const QString ReducedSuffix = QStringLiteral(" [縮小モード]");

QRect scaled(const QRect& r, bool reducing) { return reducing ? ReducedGeometry(r) : RestoredGeometry(r); }

bool isLineFigure(const TLayer& l) { return l.LayerType == lkFigure && (l.Figure.BoxType == 4 || l.Figure.BoxType == 5); }

} // namespace

void TForm1::S1Click() {
    ui->RichEdit1->hide();
    ShowLayerToolbar(false);
    ui->Image1->hide();

    // The tick follows the view scale, whatever a click on the item did to it.
    const bool reducing = page_.ViewScale == 1.0L;
    const std::int32_t zoom = QuickRep1.Zoom();
    const QString caption = windowTitle();
    const QRect image1 = ui->Image1->geometry();
    const QRect shape4 = ui->Shape4->geometry();
    const bool lineFigure = isLineFigure(document_.Layers[0]);

    // Into a mode: the ticks, the page model, the background and the stored setting.
    const auto enter = [&](bool toReduced, std::int32_t newZoom) {
        ui->S1->setChecked(toReduced);
        ui->M4->setChecked(toReduced);
        QuickRep1.SetZoom(newZoom);
        page_.ViewScale = toReduced ? 0.5L : 1.0L;
        ::BuildPageBackground();
        WriteIniInteger(SettingsSection, QStringLiteral("SmallMode"), toReduced ? 1 : 0);
    };
    enter(reducing, reducing ? zoom / 2 : zoom * 2);
    if (reducing) {
        ReducedModeSuffix = ReducedSuffix;
        setWindowTitle(caption + ReducedModeSuffix);
    } else {
        setWindowTitle(caption.left(std::max<qsizetype>(0, caption.size() - ReducedModeSuffix.size())));
        ReducedModeSuffix.clear();
    }
    ui->Image1->setGeometry(scaled(image1, reducing));
    if (lineFigure)
        ui->Shape4->move(scaled(shape4, reducing).topLeft());

    TRescaleContext context;
    context.WorkFolder = AppFolders().WorkFolder;
    context.ViewScale = page_.ViewScale;
    context.PagePixels = QSize(QuickRep1.PixelWidth(), QuickRep1.PixelHeight());
    context.Reducing = reducing;
    QString failure;
    try {
        if (!SwitchLayersToScale(document_, page_.Bitmaps.PageImage, context))
            failure = QStringLiteral("作業ファイルを保存できません。\r%1").arg(context.WorkFolder);
    } catch (const ERescaleSource& e) {
        failure = CannotOpenMessage(e.FileName);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) {
        // Back to the mode the page was in, every layer at the geometry it had.
        enter(!reducing, zoom);
        ReducedModeSuffix = reducing ? QString() : ReducedSuffix;
        setWindowTitle(caption);
        ui->Image1->setGeometry(image1);
        if (lineFigure)
            ui->Shape4->move(shape4.topLeft());
        ::RecomposePage();
        ShowError(failure + QStringLiteral("\r縮小モードを切り替えられませんでした。"));
    }
    ui->PaintBox1->repaint();
    ::RenderWorkingElement(false);

    const TLayer& element = document_.Layers[0];
    if (element.LayerType == lkImage || element.LayerType == lkFigure) {
        ui->Image1->show();
        if (element.LayerType == lkFigure)
            ::RenderWorkingElement(false);
    } else if (element.LayerType == lkText) {
        ui->RichEdit1->setGeometry(ui->Image1->geometry());
        SetRichEditFontHeight(Trunc(unscaledFontHeight_ * page_.ViewScale));
        ui->RichEdit1->show();
    }
    ShowLayerToolbar(true);
    UpdateStatusBar();
    FitPreviewToWindow();
}
