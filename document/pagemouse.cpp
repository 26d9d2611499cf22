/*
 * Turns mouse positions and wheel steps on the page into layer and frame changes, each routine
 * taking plain values and returning a result, with TWheelState the only state kept between calls.
 * A resize step runs in order: HoldsAspectRatio decides whether the ratio is held,
 * DragResizeHandle moves the dragged edge or corner (its sizes may come out at zero or below), and
 * LimitResizeFrame then clamps them against MaxElementSide. A wheel step runs WheelOverElement,
 * then WheelStepPixels, then WheelResizedSize. A drag step erases the old rectangle of PageDisplay
 * from PageImage before placing the element's picture at its new corner.
 */
#include "document/pagemouse.h"

#include "settings/layerlimits.h"
#include "document/workfiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Toward zero. The pointer may lie far off the page and a source may be very thin, so
// the value is first kept within what a frame can hold.
int truncLimited(Real value) {
    // Trunc receives only values inside int's range. For example, scaled(100000, 100000, 1) gives
    // 1e10, which comes out as 1e9.
    constexpr Real limit = 1.0e9L;
    return Trunc(std::clamp(value, -limit, limit));
}

// a·b/c in floating point, truncated toward zero.
int scaled(std::int64_t a, std::int64_t b, std::int64_t c) { return truncLimited(Real(a) * Real(b) / Real(c)); }

// Handles 1, 4 and 6 (top-left, left, bottom-left) move the left edge, so the right edge has to be
// kept fixed.
bool movesLeftEdge(int handle) { return handle == 1 || handle == 4 || handle == 6; }
// Handles 1, 2 and 3 (the top row) move the top edge, so the bottom edge has to be kept fixed.
bool movesTopEdge(int handle) { return handle == 1 || handle == 2 || handle == 3; }

} // namespace

// Keeps the hit with the highest ImgPosition over slots 1..LastLayer, so slot 0 never takes part.
int HitTestLayers(const TLayerTable& layers, QPoint p) {
    int hit = 0;
    for (int n = 1; n <= LastLayer; ++n) {
        const TLayer& l = layers[n];
        if (l.Existence != 1 || l.ImgPosition <= 0)
            continue;
        // The right and bottom ends are summed in 64 bits, so ImgX + ImgW cannot overflow. With
        // ImgX 10 and ImgW 5, only x values 11..14 count as inside.
        const bool inside = l.ImgX < p.x() && std::int64_t(p.x()) < std::int64_t(l.ImgX) + l.ImgW &&
                            l.ImgY < p.y() && std::int64_t(p.y()) < std::int64_t(l.ImgY) + l.ImgH;
        // Ascending slots: an equal position never displaces the lower slot.
        if (inside && (hit == 0 || l.ImgPosition > layers[hit].ImgPosition))
            hit = n;
    }
    return hit;
}

TLayerMenuItems LayerMenuItemsFor(TLayerKind kind) {
    switch (kind) {
    case lkImage: return {false, true};
    case lkFigure: return {true, false};
    default: return {false, false};
    }
}

void RemoveLayerFromPage(TDocument& doc, int n) {
    // Any n outside 1..LastLayer is ignored, slot 0 included, so the working element is never
    // removed here.
    if (n < 1 || n > LastLayer)
        return;
    doc.Layers[n].Existence = 0;
    doc.Layers[n].PreviewValid = 0;
    ChangeZOrder(doc.Layers, 2, n);
    doc.PageChanged = true;
}

QString CopyLayerForWindow(const QString& workFolder, int n, const TLayer& layer, QString* source) {
    // source is set before either failure return, so a caller can name the file in its message.
    const QString from = ReopenSourceFileName(workFolder, n, layer);
    if (source)
        *source = from;
    const QString to = WindowCopyFileName(workFolder, QLatin1Char('.') + QFileInfo(from).suffix());
    // QFile::copy does not overwrite an existing file, so the old copy must go first. If it cannot
    // be removed, nothing is copied.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return {};
    if (!QFileInfo(from).isFile() || !QFile::copy(from, to))
        return {};
    return to;
}

QRect EraseDraggedElement(TPageBitmaps& page, const QRect& from) {
    // Call this before PlaceDraggedElement. The other way round, the restore would wipe the new
    // picture wherever the old and new rectangles overlap.
    CopyRect24(page.PageDisplay, from.x(), from.y(), from.width(), from.height(), page.PageImage, from.x(), from.y());
    return from & page.PageDisplay.rect();
}

QRect PlaceDraggedElement(TPageBitmaps& page, const QRect& to) {
    const QImage& element = page.ElementDragBitmap;
    CopyRect24(page.PageDisplay, to.x(), to.y(), element.width(), element.height(), element, 0, 0);
    return QRect(to.topLeft(), element.size()) & page.PageDisplay.rect();
}

QPoint ResizeHandlePosition(const TFrame& frame, int handle, QSize handleSize) {
    // Example: with L 100, W 40 and a handle 6 wide, handle 2 gets left 100 + 20 - 3 = 117 and
    // handle 3 gets 137. Handles 4 and 5 sit at the middle height, 6..8 at the bottom.
    const Real w = handleSize.width(), h = handleSize.height();
    const Real l = frame.L, t = frame.T, fw = frame.W, fh = frame.H;
    Real left = l - w / 2;
    if (handle == 2 || handle == 7)
        left = l + fw / 2 - w / 2;
    else if (handle == 3 || handle == 5 || handle == 8)
        left = l + fw - w / 2;
    Real top = t - h / 2;
    if (handle == 4 || handle == 5)
        top = t + fh / 2 - h / 2;
    else if (handle >= 6)
        top = t + fh - h / 2;
    return QPoint(Trunc(left), Trunc(top));
}

bool HoldsAspectRatio(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, bool diagonalMoveFixRatio,
                      QSize grabSize) {
    // The keypad flag only says where a key came from.
    const bool shiftAndLeftOnly = (shift & ~Qt::KeypadModifier) == Qt::ShiftModifier && buttons == Qt::LeftButton;
    // The != means Shift with the left button reverses the setting: it holds the ratio when the
    // setting is off and frees it when the setting is on.
    return grabSize.width() != 0 && grabSize.height() != 0 && shiftAndLeftOnly != diagonalMoveFixRatio;
}

TFrame DragResizeHandle(const TFrame& frame, int handle, QPoint centre, QPoint pointer, QSize grabSize,
                        bool holdRatio) {
    // R and B are the right and bottom edges at the start. Left- and top-moving handles keep them
    // fixed.
    const int R = frame.L + frame.W, B = frame.T + frame.H;
    const int hx = centre.x(), hy = centre.y();
    const std::int64_t W0 = grabSize.width(), H0 = grabSize.height();
    // A zero grab side turns the ratio off, so scaled never divides by zero.
    const bool ratio = holdRatio && W0 != 0 && H0 != 0;
    TFrame f = frame;
    switch (handle) {
    case 1:
        if (!ratio) {
            f.L = hx, f.W = R - hx, f.T = hy, f.H = B - hy;
        } else if (const int v = scaled(W0, B - hy, H0); pointer.x() < R - v) {
            f.L = hx, f.W = R - hx, f.H = scaled(H0, f.W, W0), f.T = B - f.H;
        } else {
            f.T = hy, f.H = B - hy, f.W = v, f.L = R - v;
        }
        break;
    case 2:
        f.T = hy, f.H = B - hy;
        break;
    case 3:
        if (!ratio) {
            f.T = hy, f.H = B - hy, f.W = hx - frame.L;
        } else if (const int v = scaled(W0, B - hy, H0); frame.L + v < pointer.x()) {
            f.W = hx - frame.L, f.H = scaled(H0, f.W, W0), f.T = B - f.H;
        } else {
            f.T = hy, f.H = B - hy, f.W = v;
        }
        break;
    case 4:
        f.L = hx, f.W = R - hx;
        break;
    case 5:
        f.W = hx - frame.L;
        break;
    case 6:
        if (!ratio) {
            f.L = hx, f.W = R - hx, f.H = hy - frame.T;
        } else if (const int v = scaled(H0, R - hx, W0); frame.T + v < pointer.y()) {
            f.H = hy - frame.T, f.W = scaled(W0, f.H, H0), f.L = R - f.W;
        } else {
            f.L = hx, f.W = R - hx, f.H = v;
        }
        break;
    case 7:
        f.H = hy - frame.T;
        break;
    case 8:
        // Example: grab 200x100, frame at 0,0, centre and pointer (300,120). Then v = 100·300/200
        // = 150, and 120 < 150, so the result is W 300, H 150. At (300,200) the height leads: H
        // 200, W 400.
        if (!ratio) {
            f.W = hx - frame.L, f.H = hy - frame.T;
        } else if (const int v = scaled(H0, hx - frame.L, W0); frame.T + v < pointer.y()) {
            f.H = hy - frame.T, f.W = scaled(W0, f.H, H0);
        } else {
            f.W = hx - frame.L, f.H = v;
        }
        break;
    default:
        break;
    }
    return f;
}

int MaxElementSide(Real viewScale) { return viewScale == 1.0L ? MaxHandleSide : MaxHandleSide / 2; }

TFrame LimitResizeFrame(const TFrame& previous, const TFrame& proposed, int handle, int maxSide) {
    // Only a frame with both sides at zero or below is rejected. If just one side went negative,
    // that side is clamped to 1.
    if (proposed.W <= 0 && proposed.H <= 0)
        return previous;
    TFrame f = proposed;
    // Only a side the handle changed is limited: an element placed larger through the
    // size list keeps its other side.
    if (f.W != previous.W)
        f.W = std::clamp(f.W, 1, std::max(maxSide, 1));
    if (f.H != previous.H)
        f.H = std::clamp(f.H, 1, std::max(maxSide, 1));
    // Re-anchors the opposite edge after clamping. Example: previous L 100, W 50 and a proposed W
    // of 3000 with maxSide 2046 give W 2046 and L = 150 - 2046 = -1896.
    if (movesLeftEdge(handle))
        f.L = previous.L + previous.W - f.W;
    if (movesTopEdge(handle))
        f.T = previous.T + previous.H - f.H;
    return f;
}

int WheelStepPixels(std::int32_t setting, Real viewScale) {
    if (setting <= 0)
        return 0;
    const int value = std::min(setting, 999);
    // Example: a setting of 15 at view scale 0.5 gives 15 / 2 + 1 = 8 pixels.
    return viewScale == 0.5L ? value / 2 + 1 : value;
}

QSize WheelResizedSize(TLayerKind kind, QSize current, int a, QSize sourceSize, Real viewScale) {
    int h = current.height() + a;
    int w = current.width() + a;
    if (kind == lkImage && sourceSize.width() > 0 && sourceSize.height() > 0) {
        const Real r = Real(sourceSize.width()) / Real(sourceSize.height());
        // The width comes from the current height, not the current width. Example: source 400x200
        // (r 2), current 100x50, a 10: h = 60, w = 100 + 20 = 120.
        w = truncLimited(truncLimited(current.height() * r) + Real(truncLimited(a * r)));
    }
    const int most = MaxElementSide(viewScale);
    // Each side is clamped on its own, so at the limits an image's ratio is not kept.
    return QSize(std::clamp(w, 10, most), std::clamp(h, 10, most));
}

bool WheelOverElement(TWheelState& state, const QRect& element, QPoint p) {
    // The comparisons use >, so x = element.x() + width(), one past QRect::right(), still counts
    // as inside.
    const bool outside = p.x() < element.x() || p.y() < element.y() || p.x() > element.x() + element.width() ||
                         p.y() > element.y() + element.height();
    if (outside && p != state.LastWheelPoint)
        return false;
    state.LastWheelPoint = p;
    return true;
}
