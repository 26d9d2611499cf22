/*
 * Turns the wizard's page-pixel rectangles into view-scale layer geometry, then redraws each layer
 * at its new place into the page image and its cache files.
 */
#include "wizard/wizardapply.h"

#include "document/layersource.h"
#include "document/layersources.h"
#include "document/pagebitmaps.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"

#include <QPainter>
#include <algorithm>

// Each value is scaled and then truncated. For example, at scale 0.5, WzX 101 gives 50, and WzW 1
// gives Trunc(0.5) = 0, which is raised to 1.
QRect WizardPlacedRect(const TWizardElement& element, Real viewScale) {
    return QRect(Trunc(element.WzX * viewScale), Trunc(element.WzY * viewScale),
                 std::max(Trunc(element.WzW * viewScale), 1), std::max(Trunc(element.WzH * viewScale), 1));
}

void ApplyWizardRectToLayer(TDocument& doc, QImage& pageImage, const TWizardElement& element, int n,
                            const QString& stretchText, const TWizardApplySettings& settings,
                            const TReportError& report) {
    TLayer& layer = doc.Layers[n];
    const Real s = settings.ViewScale;
    const QRect placed = WizardPlacedRect(element, s);
    layer.ImgX = placed.x();
    layer.ImgY = placed.y();
    layer.ImgW = placed.width();
    layer.ImgH = placed.height();
    // The size the layer was loaded with is not its size any more.
    layer.LoadedImgW = layer.LoadedImgH = 0;
    layer.ImgSize = stretchText;

    QImage b;
    // A plain image is loaded at its unscaled size, ImgW / s by ImgH / s, so the placed bitmap
    // file keeps full resolution. For example, ImgW 200 at scale 0.5 loads 400 wide, which is then
    // resampled to 200 for the page.
    if (layer.MetaData == 0 && layer.HsPng == 0 && layer.HsGif == 0) {
        QSize source;
        LoadLayerSource(doc, settings.WorkFolder, settings.SmoothZoom, b, n, Trunc(layer.ImgW / s),
                        Trunc(layer.ImgH / s), source, report);
        WriteCacheBitmap(PlacedBitmapFileName(settings.WorkFolder, n), b);
        if (b.size() != placed.size()) {
            QImage reduced;
            ResampleBitmap(reduced, layer.ImgW, layer.ImgH, b, true, settings.SmoothZoom);
            b = std::move(reduced);
        }
    } else {
        // These sources start from white plus the page pixels already under the new place, so
        // their transparent parts show what lies beneath.
        b = QImage(placed.size(), QImage::Format_BGR888);
        b.fill(Qt::white);
        CopyRect24(b, 0, 0, layer.ImgW, layer.ImgH, pageImage, layer.ImgX, layer.ImgY);
        QPainter canvas(&b);
        DrawTransparentLayer(doc, canvas, n, 0, 0, layer.ImgW, layer.ImgH);
    }
    DrawLayerFrame(b);
    // The preview window draws its picture of the layer again when it next shows it.
    layer.PreviewValid = 0;
    CopyRect24(pageImage, layer.ImgX, layer.ImgY, b.width(), b.height(), b, 0, 0);
    WriteCacheBitmap(LayerCacheFileName(settings.WorkFolder, n), b);
}
