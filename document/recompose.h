#pragma once
// Composing the page: PageBackground with every layer on it bottom to top, into
// PageImage. Layers are taken from the previous page picture (ReusePixels), from their
// cached pictures Hs<n>.bmp, or drawn again, whichever is cheapest and still right.
// Drawing the layer sources is not done here but through a TLayerRenderer, so the
// z-walk and the choice between cache and redraw can be tested on their own.

#include "document/layertable.h"
#include "document/pagebitmaps.h"
#include "platform/numeric.h"

#include <QImage>
#include <QString>
#include <vector>

class TLayerRenderer {
public:
    virtual ~TLayerRenderer() = default;
    // An image layer with a metafile, PNG or GIF source drawn into b at (0, 0) and b's
    // size; b already holds the page beneath the layer's rectangle.
    virtual void DrawTransparentLayer(TDocument& doc, int n, QImage& b) = 0;
    // A text layer rendered into b (the layer's size) over page, the page composed so
    // far, with its frame.
    virtual void RenderTextLayer(TDocument& doc, int n, QImage& b, const QImage& page) = 0;
    // A figure layer (BoxType 0..3) drawn into b as a framed stored layer at the view
    // scale; page is the page composed so far, on which it lies at (ImgX, ImgY).
    virtual void DrawFigure(TDocument& doc, int n, QImage& b, const QImage& page, Real viewScale) = 0;
    // A plain image layer's pictures (Hs<n>.bmp among them) rebuilt from its source file.
    virtual void ReloadPlainImage(TDocument& doc, int n) = 0;
};

struct TRecomposeSettings {
    std::int32_t RecomposeThreshold = 0; // layers below this z-position come from their cache
    bool ReloadSourcesOnRecompose = false;
    Real ViewScale = 1;
};

// Where a layer's pixels came from in one recomposition.
enum class TLayerSource {
    Reused,  // copied from the previous page picture
    Cache,   // Hs<n>.bmp copied
    Redrawn, // drawn again over the page beneath it (and cached)
    Skipped, // nothing drawn: an empty rectangle, a figure of unknown type, a missing cache
};

struct TRecomposeStep {
    int Slot = 0;
    TLayerSource Source = TLayerSource::Skipped;
    friend bool operator==(const TRecomposeStep&, const TRecomposeStep&) = default;
};

// Rebuilds page.PageImage from page.PageBackground and the used layers in z-order
// (z = 1, 2, ... until no slot holds the next position). Every ReusePixels is 0
// afterwards. A layer is reused only when no layer above it that is drawn again with
// transparency overlaps it; otherwise that layer would be drawn over its own old pixels.
// Throws EOutOfMemory (PageImage unchanged) when the new page cannot be allocated.
// Returns the layers composed, bottom first.
std::vector<TRecomposeStep> RecomposePage(TDocument& doc, TPageBitmaps& page, TLayerRenderer& renderer,
                                          const TRecomposeSettings& settings);

// The used slot that holds z-position z, or 0 when none does; -1 when no slot at all
// holds it (the walk ends there).
int SlotAtPosition(const TLayerTable& layers, int z);
// The used layers bottom to top: the z-walk every drawing of the whole page makes,
// ending at the first position that no slot holds.
std::vector<int> LayersBottomToTop(const TLayerTable& layers);
