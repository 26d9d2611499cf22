#pragma once
// The drawing rules of the Windows canvas that the page's pictures depend on, kept in
// one place: the ternary raster operations and pen mix modes per byte, the
// colour-on-colour stretch copy, and the shape rules of GDI (a rectangle excludes its
// right and bottom edge; a shape without a pen is one pixel smaller in width and
// height; shapes are not antialiased).

#include "platform/bgrview.h"

#include <QPainter>
#include <QRect>

#include <cstdint>

class TBigBitmap;

using COLORREF = std::uint32_t;  // $00BBGGRR

constexpr std::uint8_t RedOf(COLORREF c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(COLORREF c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(COLORREF c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
constexpr COLORREF Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline QColor ToQColor(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline COLORREF ToColorRef(const QColor& c) {
    return Rgb(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

// Ternary raster operation codes; the operation's truth table is bits 16..23, indexed
// by (pattern << 2) | (source << 1) | destination for every bit of every byte.
namespace rop {
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
constexpr std::uint32_t SRCERASE = 0x00440328;
constexpr std::uint32_t DSTINVERT = 0x00550009;
constexpr std::uint32_t PATINVERT = 0x005A0049;
constexpr std::uint32_t SRCINVERT = 0x00660046;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
constexpr std::uint32_t MERGECOPY = 0x00C000CA;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t PATPAINT = 0x00FB0A09;
constexpr std::uint32_t WHITENESS = 0x00FF0062;
}  // namespace rop

std::uint8_t Rop3Byte(std::uint32_t rop, std::uint8_t pattern, std::uint8_t source, std::uint8_t destination);

// Pen mix modes R2_BLACK (1) .. R2_WHITE (16): the truth table is mode - 1, indexed by
// (pen << 1) | destination. Other modes leave the destination as it is.
std::uint8_t Rop2Byte(int mix, std::uint8_t pen, std::uint8_t destination);

// Ternary raster operation of Source (at sx, sy) onto Destination's rectangle, with a
// solid brush as the pattern; parts outside either picture are left out.
void BitBltBgr(const TBgrView& destination, int dx, int dy, int width, int height, const TBgrConstView& source,
               int sx, int sy, COLORREF brush, std::uint32_t rop);

// Stretch copy with stretch mode COLORONCOLOR: every destination pixel takes the
// source pixel under its centre (nearest neighbour, no blending), then the raster
// operation. Rectangles are left, top, width, height; a rectangle of no size, or one
// that leaves either picture, draws only what lies inside.
void StretchBltBgr(const TBgrView& destination, QRect destinationRect, const TBgrConstView& source,
                   QRect sourceRect, std::uint32_t rop = rop::SRCCOPY);

// ---- Shapes ------------------------------------------------------------------------

struct TGdiPen {
    COLORREF Color = 0;
    int Width = 1;        // pixels; below 1 counts as 1 unless Clear
    bool Clear = false;   // the null pen: no outline, shape one pixel smaller
};

struct TGdiBrush {
    COLORREF Color = 0xFFFFFF;
    bool Clear = false;
};

enum class TGdiShape { Rectangle, RoundRect, Ellipse };

// The shape on (l, t, r, b), right and bottom excluded, as GDI draws it: the brush
// fills the inside, the pen's line runs along the edge pixels, `corner` is the width
// and height of a round rectangle's corner ellipse. Drawn without antialiasing;
// the painter's pen, brush and render hints are restored afterwards.
void GdiDrawShape(QPainter& painter, TGdiShape shape, int l, int t, int r, int b, int corner, const TGdiPen& pen,
                  const TGdiBrush& brush);

// The small drawing routines (inclusive corners x1..x2, y1..y2).
void FrameRectOnCanvas(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF color);
void FillRectOnCanvas(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF color);
// A line from (x1, y1) to (x2, y2) in the colour, the end point not drawn (LineTo).
void DrawLineOnCanvas(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF color, int width = 1);

// The same on pictures: a 24-bit QImage (a TBitmap) or a big bitmap. Each opens its own
// painter, so none may be called while another painter is active on the picture.
void FrameRectOnBitmap(QImage& bitmap, int x1, int y1, int x2, int y2, COLORREF color);
void FillRectOnBitmap(QImage& bitmap, int x1, int y1, int x2, int y2, COLORREF color);
void FillRectOnBigBitmap(TBigBitmap& bitmap, int x1, int y1, int x2, int y2, COLORREF color);
// `width` is the pen width the bitmap's canvas holds (1 unless a caller set another).
void DrawLineOnBitmap(QImage& bitmap, int x1, int y1, int x2, int y2, COLORREF color, int width = 1);

// The page unit: 3.78 page pixels per millimetre, truncated.
std::int32_t MmToPixels(std::int32_t mm);
std::int32_t RealMmToPixels(float mm);
