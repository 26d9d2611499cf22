#pragma once
// The program's drawing of layer sources for the recomposition: transparent images from
// their work files, texts in their fonts, figures with their outline and fill.

#include "document/recompose.h"

#include <QSize>

class TElementUi;

class TPageLayerRenderer final : public TLayerRenderer {
public:
    // pagePixels: the page model's pixel size, which texts are laid out against. ui: the
    // window whose settings and page picture a plain image is rebuilt with; without one
    // (a picture drawn apart from the window) plain images keep their cached pictures.
    TPageLayerRenderer(Real viewScale, QSize pagePixels, TElementUi* ui = nullptr)
        : viewScale_(viewScale), pagePixels_(pagePixels), ui_(ui) {}

    void DrawTransparentLayer(TDocument& doc, int n, QImage& b) override;
    void RenderTextLayer(TDocument& doc, int n, QImage& b, const QImage& page) override;
    void DrawFigure(TDocument& doc, int n, QImage& b, const QImage& page, Real viewScale) override;
    // The source Img<n>.jpg (an unchanged JPEG) or Img<n>.bmp read again and the layer's
    // pictures drawn from it under the settings in force. A source that cannot be read
    // leaves the layer its cached picture.
    void ReloadPlainImage(TDocument& doc, int n) override;

private:
    Real viewScale_;
    QSize pagePixels_;
    TElementUi* ui_;
};
