/*
 * Reproduces GDI raster results on 24-bit blue-green-red pixels and on QPainter canvases. Rop3Byte
 * and Rop2Byte evaluate a raster operation's truth table on whole bytes, and BitBltBgr and
 * StretchBltBgr copy between pixel views through them, skipping pixels outside either view.
 * GdiDrawShape fills and outlines rectangles, ellipses and rounded rectangles with antialiasing
 * off. The frame, fill and line helpers build on it or on a Bresenham walk, each opening its own
 * QPainter on the target image.
 */
#include "platform/canvasrules.h"

#include "platform/bigbitmap.h"
#include "platform/numeric.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cstdlib>

std::uint8_t Rop3Byte(std::uint32_t rop, std::uint8_t pattern, std::uint8_t source, std::uint8_t destination) {
    // Bit i of this table is the result for pattern, source and destination bits equal to bits 2,
    // 1 and 0 of i. For example a table of 0xCC sets i = 2, 3, 6 and 7, exactly the terms with the
    // source bit on, so the result is the source.
    const unsigned table = (rop >> 16) & 0xFF;
    const unsigned p = pattern, s = source, d = destination;
    unsigned result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(table & (1u << i)))
            continue;
        // Each set bit adds its minterm, worked on whole bytes, so all eight bit positions are
        // done at once.
        result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return static_cast<std::uint8_t>(result);
}

std::uint8_t Rop2Byte(int mix, std::uint8_t pen, std::uint8_t destination) {
    // Mix modes run from 1 to 16; any other value leaves the destination as it is.
    if (mix < 1 || mix > 16)
        return destination;
    // Bit i of mix - 1 is the result for pen bit i>>1 and destination bit i&1. For example mix 13
    // gives table 12, bits 2 and 3, the terms with the pen bit on, so the result is the pen.
    const unsigned table = static_cast<unsigned>(mix - 1);
    const unsigned p = pen, d = destination;
    unsigned result = 0;
    for (unsigned i = 0; i < 4; ++i) {
        if (!(table & (1u << i)))
            continue;
        result |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    }
    return static_cast<std::uint8_t>(result);
}

namespace {

// One pixel through the raster operation; SRCCOPY, the one the page uses, is a copy.
inline void RopPixel(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* pattern, std::uint32_t rop) {
    if (rop == rop::SRCCOPY) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        return;
    }
    // Every other operation goes through Rop3Byte channel by channel, each with the brush's
    // matching channel as the pattern.
    for (int c = 0; c < 3; ++c)
        d[c] = Rop3Byte(rop, pattern[c], s[c], d[c]);
}

}  // namespace

void BitBltBgr(const TBgrView& destination, int dx, int dy, int width, int height, const TBgrConstView& source,
               int sx, int sy, COLORREF brush, std::uint32_t rop) {
    // Pattern bytes in blue, green, red order to match the pixel layout.
    const std::uint8_t pattern[3] = {BlueOf(brush), GreenOf(brush), RedOf(brush)};
    for (int y = 0; y < height; ++y) {
        const int ty = dy + y, fy = sy + y;
        // Each pixel is tested on its own: it is written only when both its target and its source
        // lie inside their views, so a partly outside blit copies the overlap and leaves the rest.
        if (ty < 0 || ty >= destination.Height || fy < 0 || fy >= source.Height)
            continue;
        std::uint8_t* drow = destination.Row(ty);
        const std::uint8_t* srow = source.Row(fy);
        for (int x = 0; x < width; ++x) {
            const int tx = dx + x, fx = sx + x;
            if (tx < 0 || tx >= destination.Width || fx < 0 || fx >= source.Width)
                continue;
            RopPixel(drow + 3 * static_cast<std::int64_t>(tx), srow + 3 * static_cast<std::int64_t>(fx), pattern, rop);
        }
    }
}

void StretchBltBgr(const TBgrView& destination, QRect dr, const TBgrConstView& source, QRect sr,
                   std::uint32_t rop) {
    if (dr.width() <= 0 || dr.height() <= 0 || sr.width() <= 0 || sr.height() <= 0)
        return;
    // No brush is taken, so operations that use the pattern see black.
    const std::uint8_t pattern[3] = {0, 0, 0};
    // The loops cover only the part of the destination rectangle inside the view; sampling still
    // measures from the full rectangle.
    const int x0 = std::max(dr.left(), 0), x1 = std::min(dr.left() + dr.width(), destination.Width);
    const int y0 = std::max(dr.top(), 0), y1 = std::min(dr.top() + dr.height(), destination.Height);
    // The source pixel under each destination pixel's centre.
    const auto sample = [](int i, int start, int from, int sourceSize, int targetSize) {
        // For example a destination 4 wide from 0 taking a source 2 wide from 10 gives 10, 10, 11
        // and 11.
        return from + static_cast<int>((2 * static_cast<std::int64_t>(i - start) + 1) * sourceSize /
                                       (2 * static_cast<std::int64_t>(targetSize)));
    };
    for (int y = y0; y < y1; ++y) {
        const int fy = sample(y, dr.top(), sr.top(), sr.height(), dr.height());
        // Source rows or columns outside the source view leave the destination pixel untouched.
        if (fy < 0 || fy >= source.Height)
            continue;
        const std::uint8_t* srow = source.Row(fy);
        std::uint8_t* drow = destination.Row(y);
        for (int x = x0; x < x1; ++x) {
            const int fx = sample(x, dr.left(), sr.left(), sr.width(), dr.width());
            if (fx < 0 || fx >= source.Width)
                continue;
            RopPixel(drow + 3 * static_cast<std::int64_t>(x), srow + 3 * static_cast<std::int64_t>(fx), pattern, rop);
        }
    }
}

namespace {

// The band of a pen of width p along the pixel line `edge`: p pixels, the extra one of
// an even width on the outer (left or top) side.
inline int BandStart(int edge, int p) {
    // For example p = 3 at edge 10 covers pixels 9 to 11, and p = 2 covers 9 and 10.
    return edge - p / 2;
}

QPainterPath ShapePath(TGdiShape shape, const QRectF& rect, int corner) {
    QPainterPath path;
    // For a rounded rectangle the corner size is a diameter, so each radius is half of it.
    if (shape == TGdiShape::Ellipse)
        path.addEllipse(rect);
    else if (shape == TGdiShape::RoundRect && corner > 0)
        path.addRoundedRect(rect, corner / 2.0, corner / 2.0);
    else
        path.addRect(rect);
    return path;
}

}  // namespace

void GdiDrawShape(QPainter& painter, TGdiShape shape, int l, int t, int r, int b, int corner, const TGdiPen& pen,
                  const TGdiBrush& brush) {
    // Corners given in either order are put into left, top, right, bottom order first.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    // A clear pen has width 0; any width below 1 draws as 1.
    const int p = pen.Clear ? 0 : std::max(1, pen.Width);
    // Without a pen the shape is one pixel smaller in width and height.
    const int w = r - l - (p == 0 ? 1 : 0), h = b - t - (p == 0 ? 1 : 0);
    const bool plainRect = shape == TGdiShape::Rectangle || (shape == TGdiShape::RoundRect && corner <= 0);
    if (w > 0 && h > 0) {
        if (plainRect) {
            if (!brush.Clear)
                painter.fillRect(QRect(l, t, w, h), ToQColor(brush.Color));
            if (p > 0) {
                const QColor c = ToQColor(pen.Color);
                // The right and bottom bands centre on the last pixel inside, r - 1 and b - 1. For
                // example a width-3 pen with l = 10 and r = 20 covers columns 9 to 11 and 18 to
                // 20, spilling one pixel past each side.
                const int left = BandStart(l, p), right = BandStart(r - 1, p);
                const int top = BandStart(t, p), bottom = BandStart(b - 1, p);
                // Spans run across both bands, so the four strips meet and fill the corners.
                const int spanH = bottom + p - top, spanW = right + p - left;
                painter.fillRect(QRect(left, top, p, spanH), c);
                painter.fillRect(QRect(right, top, p, spanH), c);
                painter.fillRect(QRect(left, top, spanW, p), c);
                painter.fillRect(QRect(left, bottom, spanW, p), c);
            }
        } else {
            // The outline runs through the centres of the edge pixels; pixels whose
            // centres lie inside are filled.
            const QRectF centres(l + 0.5, t + 0.5, w - 1, h - 1);
            if (!brush.Clear) {
                painter.setBrush(ToQColor(brush.Color));
                // The fill takes the full w by h box, while the stroke below follows the pixel
                // centres.
                painter.drawPath(ShapePath(shape, QRectF(l, t, w, h), corner));
            }
            if (p > 0) {
                QPainterPathStroker stroker;
                stroker.setWidth(p);
                stroker.setJoinStyle(Qt::MiterJoin);
                // An even width is moved half a pixel up and left, so its extra pixel falls on the
                // outer side as BandStart puts it.
                const QPointF shift(p % 2 == 0 ? -0.5 : 0.0, p % 2 == 0 ? -0.5 : 0.0);
                painter.setBrush(ToQColor(pen.Color));
                painter.drawPath(stroker.createStroke(ShapePath(shape, centres.translated(shift), corner)));
            }
        }
    }
    painter.restore();
}

void FrameRectOnCanvas(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF color) {
    // The inclusive corners become the exclusive ones GdiDrawShape takes. For example x1 = 0 and
    // x2 = 9 give l = 0 and r = 10, framing columns 0 and 9.
    GdiDrawShape(painter, TGdiShape::Rectangle, x1, y1, x2 + 1, y2 + 1, 0, TGdiPen{color, 1, false},
                 TGdiBrush{0, true});
}

void FillRectOnCanvas(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF color) {
    // The pen is the fill colour, so fill and border together cover x1 to x2 and y1 to y2
    // inclusive.
    GdiDrawShape(painter, TGdiShape::Rectangle, x1, y1, x2 + 1, y2 + 1, 0, TGdiPen{color, 1, false},
                 TGdiBrush{color, false});
}

void DrawLineOnCanvas(QPainter& painter, int x1, int y1, int x2, int y2, COLORREF color, int width) {
    // A zero-length line draws nothing, whatever its width.
    if (x1 == x2 && y1 == y2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor c = ToQColor(color);
    if (width <= 1) {
        // Bresenham from the first point up to, not including, the last.
        const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
        int err = dx + dy, x = x1, y = y1;
        // The walk stops on reaching the end point without painting it. For example (0,0) to (3,1)
        // paints (0,0), (1,0) and (2,1).
        while (x != x2 || y != y2) {
            painter.fillRect(QRect(x, y, 1, 1), c);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += stepX;
            }
            if (e2 <= dx) {
                err += dx;
                y += stepY;
            }
        }
    } else {
        // Wider lines run through pixel centres with flat caps, so they stop at the end points
        // instead of extending past them.
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
    }
    painter.restore();
}

void FrameRectOnBitmap(QImage& bitmap, int x1, int y1, int x2, int y2, COLORREF color) {
    // A null image is left alone; the painter opened below ends when the function returns.
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    FrameRectOnCanvas(painter, x1, y1, x2, y2, color);
}

void FillRectOnBitmap(QImage& bitmap, int x1, int y1, int x2, int y2, COLORREF color) {
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    FillRectOnCanvas(painter, x1, y1, x2, y2, color);
}

void FillRectOnBigBitmap(TBigBitmap& bitmap, int x1, int y1, int x2, int y2, COLORREF color) {
    // Drawn through the big bitmap's View(), under the same rules as FillRectOnBitmap.
    FillRectOnBitmap(bitmap.View(), x1, y1, x2, y2, color);
}

void DrawLineOnBitmap(QImage& bitmap, int x1, int y1, int x2, int y2, COLORREF color, int width) {
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    DrawLineOnCanvas(painter, x1, y1, x2, y2, color, width);
}

std::int32_t MmToPixels(std::int32_t mm) {
    // 3.78 pixels to the millimetre. For example 10 mm gives 37.8 before Trunc.
    return Trunc(static_cast<Real>(mm) * 3.78L);
}

std::int32_t RealMmToPixels(float mm) {
    // The same scale for a fractional length in millimetres.
    return Trunc(static_cast<Real>(mm) * 3.78L);
}
