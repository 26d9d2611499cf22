#pragma once
// The page as the main window holds it: the page pictures, the view scale, the printable
// area and the values that steer the next recomposition and working-element rendering.
// Mode flags that other handlers test as well (BringingUpLayers, CombinedPreviewMode...)
// are the program-wide ones of app/modeflags.h.

#include "document/pagebitmaps.h"
#include "platform/numeric.h"

#include <QRect>
#include <cstdint>

// The flags around a reopening (PickUpOpening, UndoRestoring, SuppressRecomposePaint...)
// are the document's (TDocument), since opening files reads them too.
struct TPageState {
    TPageBitmaps Bitmaps;
    // 1.0, or 0.5 in reduced mode; layer geometry is held at this scale.
    Real ViewScale = 1;
    // The printable area (Shape1) in page pixels at the view scale, set by ApplyPaperSize.
    QRect Shape1;
    // Layers below this z-position are taken from their caches (set around a pick-up).
    std::int32_t RecomposeThreshold = 0;
    // Plain image layers are rebuilt from their sources in the next recomposition.
    bool ReloadSourcesOnRecompose = false;
    // The next recomposition refreshes the text box (a text layer was picked up).
    bool RefreshTextBoxAfterRecompose = false;
    // The working element is being dragged by a handle or the resize frame is moving:
    // the page box shows PageDisplay.
    bool HandleDragging = false;
    bool FrameMoving = false;
    // The working element is dragged with the mouse: its view is hidden and the page box
    // shows PageDisplay, into which each step draws the element, so that any repaint
    // during the drag shows it where it is.
    bool ElementDragging = false;
    // The next paint of the page box shows PageDisplay once (the element just drawn
    // into it), whatever the flags above say.
    bool PaintDisplayOnce = false;
};
