#pragma once
// The arithmetic of the mouse on the page, apart from the window that feeds it: which
// stored layer a click hits, one step of a dragged element on the page display, the
// layer menu's items, the resize frame and its eight handles, and the wheel's steps.
// All coordinates are page pixels at the current view scale.

#include "document/layertable.h"
#include "document/pagebitmaps.h"
#include "platform/numeric.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// ---------------------------------------------------------------------------------------
// Clicks on the page

// The used layer (slot 1..102) that a click at p hits, from the top of the z-order down
// (equal positions: the lowest slot first), or 0. Only positions above 0 take part, and
// a point on a layer's border lines does not hit it: the inside is strictly between.
int HitTestLayers(const TLayerTable& layers, QPoint p);

// Which of the layer menu's optional items a layer of the kind offers.
struct TLayerMenuItems {
    bool EditFigure = false;   // "図形の編集(&E)"
    bool OpenInWindow = false; // "ウィンドウで開く(&W)"
};
TLayerMenuItems LayerMenuItemsFor(TLayerKind kind);

// Takes layer n off the page from its menu: the slot is freed, its preview picture
// dropped and the positions above it move down one, so the z-order stays dense. Its
// work files stay where they are.
void RemoveLayerFromPage(TDocument& doc, int n);

// The copy of layer n's source that is handed to the desktop: the source the layer's
// flags name (Img<n>.jpg, .emf, .png, .gif or .bmp) copied to TovrenKwdTemp.<ext> in the
// work folder. The previous copy is removed first, so a failed copy never leaves an older
// picture (perhaps another layer's) under that name. Returns the copy's path, or empty
// when the copy could not be made; source then names what was to be copied.
QString CopyLayerForWindow(const QString& workFolder, int n, const TLayer& layer, QString* source = nullptr);

// ---------------------------------------------------------------------------------------
// Dragging the working element

// One step of a dragged element on the page display: the element's old rectangle is
// restored from PageImage. Returns the rectangle that changed, clipped to the page.
QRect EraseDraggedElement(TPageBitmaps& page, const QRect& from);
// The element's picture (ElementDragBitmap) copied into PageDisplay at `to`'s corner.
// Returns the rectangle that changed, clipped to the page.
QRect PlaceDraggedElement(TPageBitmaps& page, const QRect& to);

// ---------------------------------------------------------------------------------------
// Resize mode

// A frame as the handles leave it: width and height may come out below 0 before
// LimitResizeFrame.
struct TFrame {
    int L = 0, T = 0, W = 0, H = 0;
    friend bool operator==(const TFrame&, const TFrame&) = default;
    QRect Rect() const { return QRect(L, T, W, H); }
    static TFrame Of(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
};

// The top-left corner of handle 1..8 (corners and edge middles, clockwise from the
// top-left: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right) of the given size, centred on its place on the frame.
QPoint ResizeHandlePosition(const TFrame& frame, int handle, QSize handleSize);

// The aspect ratio is held while exactly one of these holds: the mouse is dragged with
// Shift and the left button and nothing else, or the setting DiagonalMoveFixRatio is on.
// A frame that was 0 wide or high at the mouse-down has no ratio to hold.
bool HoldsAspectRatio(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, bool diagonalMoveFixRatio,
                      QSize grabSize);

// The frame after handle `handle` was dragged: centre is the handle's new centre (the
// new edge or corner), pointer the pointer, both on the page; grabSize the frame's size
// at the mouse-down, whose ratio is held when holdRatio is set (only the corners hold
// it: the edge handles change one side alone). The opposite edge or corner stays put.
TFrame DragResizeHandle(const TFrame& frame, int handle, QPoint centre, QPoint pointer, QSize grabSize,
                        bool holdRatio);

// The largest width or height an element takes from the handles or the wheel: 2046 at
// view scale 1, 1023 at any other.
int MaxElementSide(Real viewScale);

// The frame that proposed becomes after handle `handle` was dragged from previous: a
// frame that collapsed to nothing in both directions keeps its previous bounds;
// otherwise each side is kept between 1 and maxSide, the edge opposite the handle
// staying where previous had it.
TFrame LimitResizeFrame(const TFrame& previous, const TFrame& proposed, int handle, int maxSide);

// ---------------------------------------------------------------------------------------
// The wheel

// The pixels one wheel step adds or takes from the setting's value: 0 (nothing) for 0
// and below, values of 1000 and more count as 999; at view scale 0.5 value div 2 + 1.
int WheelStepPixels(std::int32_t setting, Real viewScale);

// The element's new size after one step of a pixels (negative: smaller). An image's
// width follows from its new height and its source's aspect (sourceSize), so the
// source's shape comes back; a text or figure grows by a on both sides. Each side is
// kept between 10 and MaxElementSide alone.
QSize WheelResizedSize(TLayerKind kind, QSize current, int a, QSize sourceSize, Real viewScale);

// Where the wheel was last turned: the pointer's screen position of the last scrolling
// step, and the page point of the last resizing step.
struct TWheelState {
    QPoint LastScrollPoint;
    QPoint LastWheelPoint;
};

// Whether a wheel step at page point p resizes the element with the given bounds (edges
// count as inside). A pointer that has not moved since the last resizing step still
// resizes, also when the element has shrunk away from under it. Remembers p when true.
bool WheelOverElement(TWheelState& state, const QRect& element, QPoint p);
