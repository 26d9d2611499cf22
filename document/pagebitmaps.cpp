/*
 * Builds the 24-bit page bitmaps and copies clipped rectangles of 3-byte pixels between TBigBitmap
 * and QImage pictures. Every CopyRect24 form wraps its two pictures in Rows24, a size plus a
 * row-fetch function, and hands them to the one copyRect routine, so clipping and overlap handling
 * live in one place. The QImage forms skip any image that is not Format_BGR888, since copyRect
 * assumes 3 bytes per pixel. NewPageBitmap and NewPageBitmapUnfilled differ only in the white
 * fill.
 */
#include "document/pagebitmaps.h"

#include "document/layertable.h"
#include "platform/canvasrules.h"
#include "platform/pixelmemory.h"
#include "platform/systemerror.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Row access common to both picture kinds.
struct Rows24 {
    // Size of the picture in pixels, and a captureless function that returns the start of row y of
    // Picture.
    std::int64_t Width, Height;
    std::uint8_t* (*Row)(void* picture, std::int64_t y);
    void* Picture;
    std::uint8_t* operator()(std::int64_t y) const { return Row(Picture, y); }
};

// The lambda captures nothing, so it converts to the plain function pointer Rows24 stores.
Rows24 rowsOf(TBigBitmap& b) {
    return {b.Width(), b.Height(),
            [](void* p, std::int64_t y) { return static_cast<TBigBitmap*>(p)->GetScanline(std::int32_t(y)); }, &b};
}

Rows24 rowsOf(QImage& b) {
    return {b.width(), b.height(),
            [](void* p, std::int64_t y) { return static_cast<QImage*>(p)->scanLine(int(y)); }, &b};
}

// copyRect's offsets of x * 3 bytes hold only for this format.
bool is24(const QImage& image) { return image.format() == QImage::Format_BGR888; }

void copyRect(const Rows24& dst, std::int64_t dstX, std::int64_t dstY, std::int64_t width, std::int64_t height,
              const Rows24& src, std::int64_t srcX, std::int64_t srcY) {
    // First clips against the destination's top-left corner, moving the source start by the same
    // amount. For example dstX = -5, width = 20, srcX = 0 becomes dstX = 0, width = 15, srcX = 5.
    if (dstX < 0) {
        width += dstX;
        srcX -= dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        height += dstY;
        srcY -= dstY;
        dstY = 0;
    }
    if (dstX >= dst.Width || dstY >= dst.Height)
        return;
    width = std::min(width, dst.Width - dstX);
    height = std::min(height, dst.Height - dstY);
    // A source start past the source's right or bottom edge leaves nothing to copy.
    if (srcX >= src.Width || srcY >= src.Height)
        return;
    // A negative source start is clipped the same way, pushing the destination start right or
    // down.
    if (srcX < 0) {
        width += srcX;
        dstX -= srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        height += srcY;
        dstY -= srcY;
        srcY = 0;
    }
    width = std::min(width, src.Width - srcX);
    height = std::min(height, src.Height - srcY);
    // Empty or fully clipped rectangles end here, before any row is touched.
    if (width <= 0 || height <= 0)
        return;
    // Source and destination may be one picture (a page copied onto itself): memmove.
    const bool upwards = src.Picture == dst.Picture && srcY < dstY;
    for (std::int64_t i = 0; i < height; ++i) {
        // When the source rows lie above the destination rows in one picture, rows are copied
        // bottom-up so no source row is overwritten before it is read. memmove covers overlap
        // within a row.
        const std::int64_t r = upwards ? height - 1 - i : i;
        std::memmove(dst(dstY + r) + dstX * 3, src(srcY + r) + srcX * 3, size_t(width) * 3);
    }
}

} // namespace

QImage NewPageBitmap(std::int32_t width, std::int32_t height) {
    // Negative sizes throw. Zero sizes give a null QImage, which every routine here then skips.
    if (width < 0 || height < 0)
        throw EInvalidGraphicOperation(PictureSizeText(width, height));
    if (width == 0 || height == 0)
        return QImage();
    QImage image = NewBgrImage(width, height);
    FillWhite(image);
    return image;
}

void FillWhite(QImage& bitmap) {
    if (bitmap.isNull())
        return;
    // Other formats have no fixed byte layout to fill, so QImage::fill does the work.
    if (!is24(bitmap)) {
        bitmap.fill(Qt::white);
        return;
    }
    // White is every byte 0xFF, and the rows' padding is never read.
    std::memset(bitmap.bits(), 0xFF, static_cast<std::size_t>(bitmap.sizeInBytes()));
}

QImage NewPageBitmapUnfilled(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0)
        throw EInvalidGraphicOperation(PictureSizeText(width, height));
    if (width == 0 || height == 0)
        return QImage();
    return NewBgrImage(width, height);
}

void CopyRect24(TBigBitmap& dst, int dstX, int dstY, int width, int height, const TBigBitmap& src, int srcX,
                int srcY) {
    // The const_cast only satisfies Rows24's non-const pointer: copyRect reads the source rows and
    // never writes them.
    copyRect(rowsOf(dst), dstX, dstY, width, height, rowsOf(const_cast<TBigBitmap&>(src)), srcX, srcY);
}

void CopyRect24(TBigBitmap& dst, int dstX, int dstY, int width, int height, const QImage& src, int srcX, int srcY) {
    if (!is24(src))
        return;
    // The source is only read; its rows are taken through the const scanline so that a
    // shared QImage is never detached.
    QImage& s = const_cast<QImage&>(src);
    Rows24 rows{s.width(), s.height(),
                [](void* p, std::int64_t y) {
                    return const_cast<std::uint8_t*>(static_cast<const QImage*>(p)->constScanLine(int(y)));
                },
                &s};
    copyRect(rowsOf(dst), dstX, dstY, width, height, rows, srcX, srcY);
}

void CopyRect24(QImage& dst, int dstX, int dstY, int width, int height, const TBigBitmap& src, int srcX, int srcY) {
    if (!is24(dst))
        return;
    copyRect(rowsOf(dst), dstX, dstY, width, height, rowsOf(const_cast<TBigBitmap&>(src)), srcX, srcY);
}

void CopyRect24(QImage& dst, int dstX, int dstY, int width, int height, const QImage& src, int srcX, int srcY) {
    // All four conditions must hold, or nothing is copied.
    if (!is24(dst) || !is24(src) || dst.isNull() || src.isNull())
        return;
    QImage& s = const_cast<QImage&>(src);
    Rows24 rows{s.width(), s.height(),
                [](void* p, std::int64_t y) {
                    return const_cast<std::uint8_t*>(static_cast<const QImage*>(p)->constScanLine(int(y)));
                },
                &s};
    // Detach the destination first: when it shares its pixels with the source, the copy
    // must not write into the source's buffer.
    dst.scanLine(0);
    copyRect(rowsOf(dst), dstX, dstY, width, height, rows, srcX, srcY);
}

void DrawLayerFrame(QImage& bitmap) {
    if (!is24(bitmap))
        return;
    const int w = bitmap.width(), h = bitmap.height();
    // The white inner ring is drawn first, then the outer ring in LayerFrameColour, matching the
    // header's description.
    FrameRectOnBitmap(bitmap, 1, 1, w - 2, h - 2, 0x00FFFFFF);
    FrameRectOnBitmap(bitmap, 0, 0, w - 1, h - 1, LayerFrameColour);
}
