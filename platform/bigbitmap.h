#pragma once
// TBigBitmap: a 24-bit picture of any size that the page and the printer work on.
//
// The pixels are one buffer of rows from the top, each row Width pixels of blue, green,
// red padded to 4 bytes; row offsets are 64-bit, so an A4 page at 1200 dpi (about
// 420 MB) is one buffer. The buffer is a QImage of Format_BGR888 owned by this object;
// a 24-bit picture it was assigned from shares it only until either side writes (every
// way of writing detaches it first), so a painter on it draws straight into the pixels
// the scanlines give.
//
// Rectangles follow the Windows rules: (left, top) inclusive, (right, bottom) exclusive.

#include "platform/errors.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

// A size or row the bitmap cannot take (negative sizes, rows outside the picture, pixel
// formats other than 24 bits).
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

class TBigBitmap;

// Windows pen mixes used on the canvas (the others are drawn as pmCopy).
enum TPenMode : int { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
                      pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor };
enum TPenStyle : int { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle : int { bsSolid, bsClear };

struct TBigPen {
    std::uint32_t Color = 0; // COLORREF
    TPenMode Mode = pmCopy;
    TPenStyle Style = psSolid;
    int Width = 1;
};

struct TBigBrush {
    std::uint32_t Color = 0x00FFFFFF; // COLORREF
    TBrushStyle Style = bsSolid;
};

// The canvas of a big bitmap: the drawing calls of a Windows canvas, in coordinates of
// the whole bitmap. Each call paints through a QPainter on the bitmap's buffer, without
// antialiasing, as GDI draws.
class TBigCanvas {
public:
    TBigPen Pen;
    TBigBrush Brush;

    // Outline with the pen, inside with the brush. Without a pen the filled area is one
    // pixel narrower and lower, as on Windows.
    void Rectangle(int x1, int y1, int x2, int y2);
    // Corners are quarter ellipses of width x3 and height y3.
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    // Draws a picture at its size; its own alpha channel (if any) is respected.
    void Draw(int x, int y, const QImage& graphic);
    void Draw(int x, int y, const TBigBitmap& graphic);
    // Draws a picture scaled into rect (nearest pixel, as StretchBlt's default).
    void StretchDraw(const QRect& rect, const QImage& graphic);
    void StretchDraw(const QRect& rect, const TBigBitmap& graphic);
    // Copies sourceRect of source into destRect, scaled when the sizes differ. Only the
    // pixels that lie inside both bitmaps change; source may be this canvas's bitmap.
    void CopyRect(const QRect& destRect, const TBigBitmap& source, const QRect& sourceRect);

private:
    friend class TBigBitmap;
    explicit TBigCanvas(TBigBitmap& owner) : owner_(owner) {}
    void setUpPainter(QPainter& painter, bool withPen, bool withBrush) const;
    TBigBitmap& owner_;
};

class TBigBitmap {
public:
    // The pack's pixel-format numbering: 0, 1, 2, 3 = 1, 4, 8, 24 bits. Only 24 is kept.
    static constexpr int pf24bit = 3;

    TBigBitmap();
    // Throws EInvalidGraphicOperation for negative sizes, EOutOfMemory when the buffer
    // cannot be had.
    TBigBitmap(std::int32_t width, std::int32_t height);
    TBigBitmap(const TBigBitmap&) = delete;
    TBigBitmap& operator=(const TBigBitmap&) = delete;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Each rebuilds the buffer: the content is white afterwards. Negative sizes throw
    // EInvalidGraphicOperation; a buffer that cannot be allocated throws EOutOfMemory,
    // leaving the bitmap empty (0 x 0) rather than half-built.
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    void SetSize(std::int32_t width, std::int32_t height);

    int PixelFormat() const { return pf24bit; }
    // Accepts pf24bit only (every caller asks for it); anything else throws.
    void SetPixelFormat(int format);
    // Kept for the callers that set it; drawing always scales the whole picture.
    int DrawMode() const { return drawMode_; }
    void SetDrawMode(int mode) { drawMode_ = mode; }

    // Bytes from one row to the next (Width * 3 rounded up to 4).
    std::int64_t BytesPerLine() const;
    // Row (0 = top): Width pixels of blue, green, red. Rows outside 0..Height-1 throw.
    std::uint8_t* GetScanline(std::int32_t row);
    const std::uint8_t* GetScanline(std::int32_t row) const;

    // A QImage over the buffer itself (no copy). It stays valid until the size changes;
    // the const form must not be written to.
    QImage& View() { return image_; }
    const QImage& View() const { return image_; }
    // An independent copy as a 24-bit QImage.
    QImage ToImage() const;

    // Takes the picture at its size: 24 bits, transparent pixels over white. A 24-bit
    // picture is shared, not copied, until the bitmap or the picture is changed.
    void Assign(const QImage& graphic);
    void Assign(const TBigBitmap& source);

    // Windows BMP files of every kind the BMP reader knows (EInvalidGraphic otherwise).
    void LoadFromFile(const QString& fileName);
    // A 24-bit bottom-up file of the user's, written row by row from the buffer beside the
    // target and replacing it only once the whole file is written and synced, as
    // ReplaceWithWritten does (a link stays, only a regular file the user may write is
    // replaced). Throws Exception, its message in Japanese with the cause, when the file
    // cannot be written.
    void SaveToFile(const QString& fileName) const;
    // A file of the work folder, written row by row from the buffer (no second copy of
    // the picture) and not synced (platform/filereplace.h); failures as SaveToFile's.
    void SaveToScratchFile(const QString& fileName) const;

    TBigCanvas& Canvas() { return canvas_; }

    // Exchanges the pictures (pixels, size, draw mode) of two bitmaps without copying:
    // a picture loaded into a temporary is swapped in only once it loaded.
    void Swap(TBigBitmap& other) noexcept;

    // Draws the picture scaled into target on any painter (the printer's among them),
    // in strips, so that a paint engine that copies what it is given never holds a
    // second copy of a whole page.
    void StretchDrawTo(QPainter& painter, const QRect& target) const;

private:
    void rebuild(std::int32_t width, std::int32_t height);
    void checkRow(std::int32_t row) const;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    int drawMode_ = 0;
    QImage image_; // Format_BGR888, null while a side is 0
    TBigCanvas canvas_{*this};
};
