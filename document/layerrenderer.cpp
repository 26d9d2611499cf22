/*
 * Draws each kind of stored layer for the recomposition through the TLayerRenderer hooks, each
 * time onto the whole of the given bitmap. Texts use the renderer's view scale and page pixel
 * size; texts and figures also see the page picture. A plain image is read again from its work
 * file and stored back in rebuild mode. Reload failures are only logged, so the layer keeps its
 * cached picture.
 */
#include "document/layerrenderer.h"

#include "document/figuredraw.h"
#include "document/layersources.h"
#include "document/putdown.h"
#include "document/textrender.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "platform/errors.h"

#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcLayerRenderer, "tovren.recompose.reload", QtWarningMsg)

void TPageLayerRenderer::DrawTransparentLayer(TDocument& doc, int n, QImage& b) {
    // The painter ends its work on b when the method returns.
    QPainter painter(&b);
    DrawStoredTransparentLayer(doc, painter, n, 0, 0, b.width(), b.height());
}

void TPageLayerRenderer::RenderTextLayer(TDocument& doc, int n, QImage& b, const QImage& page) {
    TTextRenderContext context;
    context.ViewScale = viewScale_;
    context.PagePixels = pagePixels_;
    ::RenderTextLayer(doc, context, b, &page, b.width(), b.height(), n, true, trmPage);
}

void TPageLayerRenderer::DrawFigure(TDocument& doc, int n, QImage& b, const QImage& page, Real viewScale) {
    const TLayer& l = doc.Layers[n];
    TFigureSources sources;
    sources.PageImage = &page;
    ::DrawFigure(doc, b, 0, 0, b.width(), b.height(), n, 1.0, double(viewScale), fkStoredLayer, l.ImgX, l.ImgY,
                 sources);
}

void TPageLayerRenderer::ReloadPlainImage(TDocument& doc, int n) {
    // Without a window there are no settings to find the work folder with.
    if (!ui_)
        return;
    TLayer& layer = doc.Layers[n];
    const QString file = ReopenSourceFileName(ui_->Settings().WorkFolder, n, layer);
    TBigBitmap bmp;
    TJPEGImage jpeg;
    // A work file that went missing is no news for the user: the page still shows the
    // layer as it was.
    QString failure;
    // Keeps the loader's message for the log rather than showing it.
    const auto keep = [&failure](const QString& message) { failure = message; };
    try {
        if (!LoadImageFile(&bmp, &jpeg, nullptr, nullptr, nullptr, file, keep)) {
            qCWarning(lcLayerRenderer) << "layer" << n << "not reloaded:" << failure;
            return;
        }
        // Rebuilt at the layer's own width and height.
        StoreLayerImage(doc, *ui_, &bmp, &jpeg, nullptr, nullptr, nullptr, n, layer.ImgW, layer.ImgH, lkImage, false,
                        TStoreMode::Rebuild);
    } catch (const Exception& e) {
        // A throw from loading or storing is logged like a failed load.
        qCWarning(lcLayerRenderer) << "layer" << n << "not reloaded:" << e.Message();
    }
}
