#pragma once
// The page pictures of the main window and the small picture services around them:
// the 24-bit page bitmaps, the clipped rectangle copy between big bitmaps and plain
// bitmaps, and the frame drawn around a layer's picture.
//
// Plain bitmaps are QImages of Format_BGR888: blue, green, red, rows padded to 4 bytes,
// the same bytes a TBigBitmap row holds, so rows move between the two with memcpy.

#include "platform/bigbitmap.h"

#include <QImage>
#include <cstdint>

// The main window's page pictures. Each is 24 bits and, once the page is set up, of the
// page model's pixel size (ElementDragBitmap: of the view being dragged).
struct TPageBitmaps {
    QImage PageBackground;    // white paper, grid, printable-area frame
    QImage PageImage;         // the background with every layer composed in z-order
    QImage PageDisplay;       // PageImage with the dragged element, or the combined preview
    QImage ElementDragBitmap; // the working element at the size of the view being dragged
};

// A white 24-bit bitmap. Throws EInvalidGraphicOperation for negative sizes and
// EOutOfMemory when the pixels cannot be had: a page bitmap is never used half-built.
QImage NewPageBitmap(std::int32_t width, std::int32_t height);
// The same with its pixels left as they come, on huge-page-backed memory, for a caller
// that overwrites every pixel at once: filling a page first costs as much as the copy.
QImage NewPageBitmapUnfilled(std::int32_t width, std::int32_t height);
// Makes every pixel white; for 24-bit bitmaps at the speed of memory.
void FillWhite(QImage& bitmap);

// Copies a rectangle of 24-bit pixels, clipped to both pictures: nothing is copied when
// the clipped width or height is 0 or less. The three forms are the three modes of the
// original (0 big to big, 1 bitmap to big, 2 big to bitmap); the fourth serves the page
// pictures, which are all plain bitmaps. Bitmaps not of 24 bits are left alone.
void CopyRect24(TBigBitmap& dst, int dstX, int dstY, int width, int height,
                const TBigBitmap& src, int srcX, int srcY);
void CopyRect24(TBigBitmap& dst, int dstX, int dstY, int width, int height,
                const QImage& src, int srcX, int srcY);
void CopyRect24(QImage& dst, int dstX, int dstY, int width, int height,
                const TBigBitmap& src, int srcX, int srcY);
void CopyRect24(QImage& dst, int dstX, int dstY, int width, int height,
                const QImage& src, int srcX, int srcY);

// The outermost ring of pixels in LayerFrameColour, the ring inside it white.
void DrawLayerFrame(QImage& bitmap);
