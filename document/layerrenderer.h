#pragma once
// The program's drawing of layer sources for the recomposition: transparent images from
// their work files, texts in their fonts, figures with their outline and fill.

#include "document/recompose.h"

#include <QSize>

class TPageLayerRenderer final : public TLayerRenderer {
public:
    // pagePixels: the page model's pixel size, which texts are laid out against.
    TPageLayerRenderer(Real viewScale, QSize pagePixels) : viewScale_(viewScale), pagePixels_(pagePixels) {}

    void DrawTransparentLayer(TDocument& doc, int n, QImage& b) override;
    void RenderTextLayer(TDocument& doc, int n, QImage& b, const QImage& page) override;
    void DrawFigure(TDocument& doc, int n, QImage& b, const QImage& page, Real viewScale) override;
    // Rebuilding a plain image from its source comes with opening files; until then
    // the layer keeps its cached picture.
    void ReloadPlainImage(TDocument& doc, int n) override;

private:
    Real viewScale_;
    QSize pagePixels_;
};
