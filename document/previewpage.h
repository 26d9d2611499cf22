#pragma once
// The preview window's picture: the whole page reduced to fit the window, every stored
// layer and the working element drawn into it. Image layers are held at preview size in
// the document's PreviewBitmap and rebuilt only when marked stale; while the working
// element is dragged the stored layers are composed once into a cache and the element is
// drawn over a copy of it at each step.

#include "document/layertable.h"
#include "document/textrender.h"
#include "platform/numeric.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the page lies in the preview window's client area and at what size.
struct TPreviewFit {
    QSize Page;
    QPoint Offset;
};

// The page fitted into a client area of `client`, 4 pixels kept free on every side.
// pageModel is the page model's pixel size at the current view scale; the preview
// always fits the page at view scale 1 and never shows it larger than that.
TPreviewFit FitPreviewPage(QSize client, QSize pageModel, Real viewScale);

enum TPreviewDragState : int {
    pdsNormal = 0,
    pdsCacheLayers = 1, // compose the stored layers into the cache, draw nothing else
    pdsDragging = 2,    // start from the cache: only the working element is drawn
};

// The preview's pictures, which live from one redraw to the next.
struct TPreviewState {
    QImage PreviewPage;
    QPoint Offset;
    QImage PreviewLayersCache;
    int PreviewDragState = pdsNormal;
    // 1 while the wizard applies its layout: the pictures are drawn, the window is not.
    int PreviewNoRefresh = 0;
};

// What the main window tells of the working element and the page.
struct TPreviewInputs {
    QSize PageModel;           // the page model's pixel size (at the view scale)
    Real ViewScale = 1;
    QString WorkFolder;
    bool SmoothZoom = false;
    QRect Image1;              // the working element's view on the page
    QRect Shape4;              // the line figure's frame (figures beyond the four shapes)
    TTextBoxState TextBox;     // the text box, when the working element is a text
};

// Draws the page into state.PreviewPage (sized by FitPreviewPage beforehand). Returns
// false when only the layer cache was to be made (drag state 1): nothing new to show.
// A layer whose source cannot be read is left out; the page's own composition reports it.
bool DrawPreviewPage(TDocument& doc, TPreviewState& state, const TPreviewInputs& in);

// The window's picture: client size, silver, the page copied in at the offset.
QImage AssemblePreviewBuffer(const TPreviewState& state, QSize client);
