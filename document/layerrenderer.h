#pragma once
// The program's drawing of layer sources for the recomposition.

#include "document/recompose.h"

class TPageLayerRenderer final : public TLayerRenderer {
public:
    void DrawTransparentLayer(TDocument& doc, int n, QImage& b) override;
    void RenderTextLayer(TDocument& doc, int n, QImage& b, const QImage& page) override;
    void DrawFigure(TDocument& doc, int n, QImage& b, const QImage& page, Real viewScale) override;
    void ReloadPlainImage(TDocument& doc, int n) override;
};
