#include "document/layerrenderer.h"

// Placeholders until the drawing of layer sources at size, figures and texts is in:
// a transparent image keeps the page beneath it (and its frame), a text or figure
// layer shows as white, a plain image keeps its cached picture.
void TPageLayerRenderer::DrawTransparentLayer(TDocument&, int, QImage&) {}
void TPageLayerRenderer::RenderTextLayer(TDocument&, int, QImage&, const QImage&) {}
void TPageLayerRenderer::DrawFigure(TDocument&, int, QImage&, const QImage&, Real) {}
void TPageLayerRenderer::ReloadPlainImage(TDocument&, int) {}
