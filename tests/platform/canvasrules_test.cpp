/*
 * Tests the GDI-style drawing rules of the canvas layer by painting onto small white images and
 * comparing each pixel with expected text rows. Draw turns the painted image into strings, so
 * shape, rectangle and line rules can be written as pictures of '#', 'o' and '.' marks. Other
 * tests check the raster-operation byte functions against their Boolean formulas and the bitmap
 * blit helpers on direct pixel views. The last test checks the conversion from millimetres to page
 * pixels. The suite creates an application object once before any test paints.
 */
#include "platform/canvasrules.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace {

// '#' for the pen (black), 'o' for the brush (red), '.' for untouched white.
std::vector<std::string> Draw(int w, int h, const std::function<void(QPainter&)>& draw) {
    // Any colour other than the three listed maps to '?', so an antialiased or blended pixel makes
    // the comparison fail instead of passing unnoticed.
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(Qt::white);
    {
        // The painter lives only inside this block, so painting has finished before the pixels are
        // read back.
        QPainter painter(&image);
        draw(painter);
    }
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            row += c == qRgb(0, 0, 0) ? '#' : c == qRgb(255, 0, 0) ? 'o' : c == qRgb(255, 255, 255) ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Pen(width) builds a black pen of that width; kNoPen differs from it in its last field, and the
// rectangle test shows a shape drawn with it has no outline.
const TGdiPen kNoPen{0, 1, true};
const TGdiBrush kBlack{Rgb(0, 0, 0), false};
const TGdiBrush kRed{Rgb(255, 0, 0), false};
const TGdiBrush kClear{0, true};
TGdiPen Pen(int width) { return TGdiPen{Rgb(0, 0, 0), width, false}; }

class CanvasRules : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any test creates a painter.
    static void SetUpTestSuite() {
        EnsureApplication<QGuiApplication>();
    }
};

}  // namespace

// Every named operation against its Boolean formula, over a spread of byte triples.
TEST_F(CanvasRules, TernaryRasterOperationsMatchTheirFormulas) {
    struct Case { std::uint32_t rop; std::function<unsigned(unsigned, unsigned, unsigned)> f; const char* name; };
    const Case cases[] = {
        {rop::BLACKNESS, [](unsigned, unsigned, unsigned) { return 0u; }, "BLACKNESS"},
        {rop::NOTSRCERASE, [](unsigned, unsigned s, unsigned d) { return ~(s | d); }, "NOTSRCERASE"},
        {rop::NOTSRCCOPY, [](unsigned, unsigned s, unsigned) { return ~s; }, "NOTSRCCOPY"},
        {rop::SRCERASE, [](unsigned, unsigned s, unsigned d) { return s & ~d; }, "SRCERASE"},
        {rop::DSTINVERT, [](unsigned, unsigned, unsigned d) { return ~d; }, "DSTINVERT"},
        {rop::PATINVERT, [](unsigned p, unsigned, unsigned d) { return p ^ d; }, "PATINVERT"},
        {rop::SRCINVERT, [](unsigned, unsigned s, unsigned d) { return s ^ d; }, "SRCINVERT"},
        {rop::SRCAND, [](unsigned, unsigned s, unsigned d) { return s & d; }, "SRCAND"},
        {rop::MERGEPAINT, [](unsigned, unsigned s, unsigned d) { return ~s | d; }, "MERGEPAINT"},
        {rop::MERGECOPY, [](unsigned p, unsigned s, unsigned) { return p & s; }, "MERGECOPY"},
        {rop::SRCCOPY, [](unsigned, unsigned s, unsigned) { return s; }, "SRCCOPY"},
        {rop::SRCPAINT, [](unsigned, unsigned s, unsigned d) { return s | d; }, "SRCPAINT"},
        {rop::PATCOPY, [](unsigned p, unsigned, unsigned) { return p; }, "PATCOPY"},
        {rop::PATPAINT, [](unsigned p, unsigned s, unsigned d) { return p | ~s | d; }, "PATPAINT"},
        {rop::WHITENESS, [](unsigned, unsigned, unsigned) { return 255u; }, "WHITENESS"},
        {0x00B8074A, [](unsigned p, unsigned s, unsigned d) { return ((p ^ d) & s) ^ p; }, "PSDPxax"},
    };
    // The steps 51, 17 and 15 divide 255 exactly, so 0 and 255 are both tested for every input.
    // Each result is cast to a byte because ~ on an unsigned sets bits above the low eight.
    for (const Case& c : cases)
        for (unsigned p = 0; p < 256; p += 51)
            for (unsigned s = 0; s < 256; s += 17)
                for (unsigned d = 0; d < 256; d += 15)
                    ASSERT_EQ(Rop3Byte(c.rop, p, s, d), static_cast<std::uint8_t>(c.f(p, s, d)))
                        << c.name << " p " << p << " s " << s << " d " << d;
}

TEST_F(CanvasRules, PenMixModes) {
    // Entry mix-1 holds the formula for mix mode mix, so modes run from 1 to 16 with pen value p
    // and destination value d.
    const std::function<unsigned(unsigned, unsigned)> modes[16] = {
        [](unsigned, unsigned) { return 0u; },             [](unsigned p, unsigned d) { return ~(p | d); },
        [](unsigned p, unsigned d) { return ~p & d; },     [](unsigned p, unsigned) { return ~p; },
        [](unsigned p, unsigned d) { return p & ~d; },     [](unsigned, unsigned d) { return ~d; },
        [](unsigned p, unsigned d) { return p ^ d; },      [](unsigned p, unsigned d) { return ~(p & d); },
        [](unsigned p, unsigned d) { return p & d; },      [](unsigned p, unsigned d) { return ~(p ^ d); },
        [](unsigned, unsigned d) { return d; },            [](unsigned p, unsigned d) { return ~p | d; },
        [](unsigned p, unsigned) { return p; },            [](unsigned p, unsigned d) { return p | ~d; },
        [](unsigned p, unsigned d) { return p | d; },      [](unsigned, unsigned) { return 255u; },
    };
    for (int mix = 1; mix <= 16; ++mix)
        for (unsigned p = 0; p < 256; p += 17)
            for (unsigned d = 0; d < 256; d += 15)
                ASSERT_EQ(Rop2Byte(mix, p, d), static_cast<std::uint8_t>(modes[mix - 1](p, d))) << "R2 mode " << mix;
    // A mix of 0 is outside 1 to 16 and returns the destination unchanged.
    EXPECT_EQ(Rop2Byte(0, 1, 42), 42);
}

TEST_F(CanvasRules, BlitAndStretchCopy) {
    QImage src(2, 2, QImage::Format_BGR888);
    src.setPixelColor(0, 0, QColor(10, 0, 0));
    src.setPixelColor(1, 0, QColor(20, 0, 0));
    src.setPixelColor(0, 1, QColor(30, 0, 0));
    src.setPixelColor(1, 1, QColor(40, 0, 0));
    QImage dst(5, 4, QImage::Format_BGR888);
    dst.fill(QColor(255, 255, 255));
    // A 2 by 2 source is stretched onto a 4 by 4 area starting at column 1, so each source pixel
    // covers a 2 by 2 block. For example, destination (3,1) maps to source column (3-1)/2 = 1, row
    // 0, which has red 20. Column 0 stays white.
    StretchBltBgr(BgrViewOf(dst), QRect(1, 0, 4, 4), BgrViewOf(std::as_const(src)), QRect(0, 0, 2, 2));
    EXPECT_EQ(dst.pixelColor(0, 0).red(), 255);
    EXPECT_EQ(dst.pixelColor(1, 0).red(), 10);
    EXPECT_EQ(dst.pixelColor(2, 1).red(), 10);
    EXPECT_EQ(dst.pixelColor(3, 1).red(), 20);
    EXPECT_EQ(dst.pixelColor(4, 3).red(), 40);
    // Off the edge: only the part inside is drawn.
    BitBltBgr(BgrViewOf(dst), 4, 3, 2, 2, BgrViewOf(std::as_const(src)), 0, 0, 0, rop::DSTINVERT);
    EXPECT_EQ(dst.pixelColor(4, 3).red(), 255 - 40);
}

// A rectangle excludes its right and bottom edge; without a pen it is one pixel
// smaller; a pen's band lies along the edge pixels.
TEST_F(CanvasRules, RectangleRules) {
    EXPECT_EQ(Draw(6, 5, [](QPainter& p) { GdiDrawShape(p, TGdiShape::Rectangle, 1, 1, 5, 4, 0, Pen(1), kRed); }),
              (std::vector<std::string>{"......", ".####.", ".#oo#.", ".####.", "......"}));
    EXPECT_EQ(Draw(6, 5, [](QPainter& p) { GdiDrawShape(p, TGdiShape::Rectangle, 1, 1, 5, 4, 0, kNoPen, kBlack); }),
              (std::vector<std::string>{"......", ".###..", ".###..", "......", "......"}));
    // Pen 3 after the half-pen inset stays inside the original rectangle.
    EXPECT_EQ(Draw(9, 9, [](QPainter& p) { GdiDrawShape(p, TGdiShape::Rectangle, 1 + 1, 1 + 1, 9 - 1, 9 - 1, 0, Pen(3), kRed); }),
              (std::vector<std::string>{".........", ".########", ".########", ".########", ".###oo###",
                                        ".###oo###", ".########", ".########", ".########"}));
    // The frame below covers columns 0 to 3 and rows 0 to 2, so FrameRectOnCanvas draws its given
    // right and bottom lines, unlike GdiDrawShape's rectangle.
    EXPECT_EQ(Draw(5, 4, [](QPainter& p) { FillRectOnCanvas(p, 1, 1, 2, 2, Rgb(0, 0, 0)); }),
              (std::vector<std::string>{".....", ".##..", ".##..", "....."}));
    EXPECT_EQ(Draw(5, 4, [](QPainter& p) { FrameRectOnCanvas(p, 0, 0, 3, 2, Rgb(0, 0, 0)); }),
              (std::vector<std::string>{"####.", "#..#.", "####.", "....."}));
}

// Masks as the blended fill draws them: filled black with no pen, no antialiasing.
TEST_F(CanvasRules, ShapeMasksWithoutPen) {
    EXPECT_EQ(Draw(9, 9, [](QPainter& p) { GdiDrawShape(p, TGdiShape::Ellipse, 1, 1, 8, 8, 0, kNoPen, kBlack); }),
              (std::vector<std::string>{".........", "..####...", ".######..", ".######..", ".######..",
                                        ".######..", "..####...", ".........", "........."}));
    // A corner size of 4 cuts only one pixel from each corner of the 9 by 7 fill.
    EXPECT_EQ(Draw(11, 9, [](QPainter& p) { GdiDrawShape(p, TGdiShape::RoundRect, 1, 1, 10, 8, 4, kNoPen, kBlack); }),
              (std::vector<std::string>{"...........", "..######...", ".########..", ".########..", ".########..",
                                        ".########..", "..######...", "...........", "..........."}));
    // A round rectangle without corner size is a rectangle.
    EXPECT_EQ(Draw(5, 4, [](QPainter& p) { GdiDrawShape(p, TGdiShape::RoundRect, 0, 0, 4, 3, 0, kNoPen, kBlack); }),
              (std::vector<std::string>{"###..", "###..", ".....", "....."}));
}

TEST_F(CanvasRules, EllipseWithPenStaysInItsRectangle) {
    // The outline lies on columns 1 to 9 and rows 1 to 7, all inside the half-open rectangle from
    // (1,1) to (10,8).
    const auto rows = Draw(11, 9, [](QPainter& p) { GdiDrawShape(p, TGdiShape::Ellipse, 1, 1, 10, 8, 0, Pen(1), kRed); });
    EXPECT_EQ(rows, (std::vector<std::string>{"...........", "...#####...", "..#ooooo#..", ".#ooooooo#.", ".#ooooooo#.",
                                              ".#ooooooo#.", "..#ooooo#..", "...#####...", "..........."}));
}

TEST_F(CanvasRules, LinesLeaveOutTheirEndPoint) {
    EXPECT_EQ(Draw(5, 3, [](QPainter& p) { DrawLineOnCanvas(p, 0, 1, 4, 1, Rgb(0, 0, 0)); }),
              (std::vector<std::string>{".....", "####.", "....."}));
    // Drawn backwards from (3,3), the line includes its start and stops before (0,0), which stays
    // white.
    EXPECT_EQ(Draw(4, 4, [](QPainter& p) { DrawLineOnCanvas(p, 3, 3, 0, 0, Rgb(0, 0, 0)); }),
              (std::vector<std::string>{"....", ".#..", "..#.", "...#"}));
}

TEST_F(CanvasRules, MillimetresToPagePixels) {
    // The expected values fit about 3.78 pixels per millimetre with the fraction dropped toward
    // zero. So 100 mm gives 378, 2 mm gives 7 rather than 8, and -10 mm gives -37.
    EXPECT_EQ(MmToPixels(10), 37);
    EXPECT_EQ(MmToPixels(-10), -37);
    EXPECT_EQ(RealMmToPixels(0.1f), 0);
    EXPECT_EQ(RealMmToPixels(0.5f), 1);
    EXPECT_EQ(RealMmToPixels(2.0f), 7);
    EXPECT_EQ(RealMmToPixels(100.0f), 378);
}
