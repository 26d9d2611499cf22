#include "document/layerrenderer.h"

#include "document/figuredraw.h"
#include "document/layersources.h"
#include "document/textrender.h"

#include <QPainter>

void TPageLayerRenderer::DrawTransparentLayer(TDocument& doc, int n, QImage& b) {
    QPainter painter(&b);
    ::DrawTransparentLayer(doc, painter, n, 0, 0, b.width(), b.height());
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

void TPageLayerRenderer::ReloadPlainImage(TDocument&, int) {}
