/*
 * Checks the colour operations on 24-bit BGR pictures against their per-pixel formulas. Small
 * helpers build one-row or noise pictures in the blue, green, red byte order of Format_BGR888 and
 * read pixels back as red, green, blue. Applied runs one operation through ApplyColourOperation on
 * a view of the picture and returns the result for comparison. The tests go from the scalar pieces
 * (clamping, HSV conversion, the value formulas) to whole pictures, where the operation must match
 * the formula for every pixel. They end with rotation, mirroring and the thread count, none of
 * which may change a byte.
 */
#include "imaging/colourops.h"
#include "imaging/colourspace.h"
#include "imaging/rowblocks.h"
#include "platform/bigbitmap.h"
#include "platform/canvasrules.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using Rgb = std::array<int, 3>; // red, green, blue

// Builds a picture one pixel high; Format_BGR888 stores blue first, so each Rgb is written in
// reverse.
QImage Row(const std::vector<Rgb>& pixels) {
    QImage image(int(pixels.size()), 1, QImage::Format_BGR888);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::uint8_t* p = image.scanLine(0) + 3 * i;
        p[0] = std::uint8_t(pixels[i][2]);
        p[1] = std::uint8_t(pixels[i][1]);
        p[2] = std::uint8_t(pixels[i][0]);
    }
    return image;
}

// Reads the three bytes back in reverse, so At(Row({c}), 0) gives c again.
Rgb At(const QImage& image, int x, int y = 0) {
    const std::uint8_t* p = image.constScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

// Noise over the whole range, with a row of every grey and the corners of the cube, so
// that every code path of the operations meets a pixel.
QImage Noise(int width, int height, unsigned seed = 7) {
    // Rows are reached through scanLine, never one flat offset, because QImage pads each row to a
    // multiple of four bytes.
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            image.scanLine(y)[x] = std::uint8_t(random());
    // Row 0 gets the greys 0, 1, 2 and so on, one per pixel, but only as many as the width allows.
    for (int x = 0; x < std::min(width, 256); ++x)
        std::fill_n(image.scanLine(0) + 3 * x, 3, std::uint8_t(x));
    for (int corner = 0; corner < 8 && corner < width; ++corner) {
        // The corners go on row 1, or on row 0 when the picture is one row high, where they
        // replace the first eight greys.
        std::uint8_t* p = image.scanLine(std::min(1, height - 1)) + 3 * corner;
        // Bit 1 of the corner index sets blue, bit 2 green and bit 4 red, so indices 0 to 7 give
        // all eight corners of the cube.
        p[0] = corner & 1 ? 255 : 0;
        p[1] = corner & 2 ? 255 : 0;
        p[2] = corner & 4 ? 255 : 0;
    }
    return image;
}

// The picture arrives by value and comes back changed, so a test can compare the input with the
// output.
QImage Applied(QImage image, TImageOperation op, const TColourParams& params = {}) {
    ApplyColourOperation(BgrViewOf(image), op, params);
    return image;
}

// Level1 and Level2 set the hue range 0 to 360, the whole circle, so every hue is shifted unless a
// test narrows the range.
TColourParams HueParams(double hue, double saturation, double value) {
    TColourParams p;
    p.Amount1 = hue;
    p.Amount2 = saturation;
    p.Amount3 = value;
    p.Level1 = 0;
    p.Level2 = 360;
    return p;
}

TEST(ClampToByte, LimitsAndRoundsHalvesToEven) {
    const struct {
        double in;
        int out;
    } cases[] = {{255.5, 255}, {300, 255}, {-0.5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {NaN(), 0},
                 {254.5, 254}, {2.5, 2}, {3.5, 4}, {-1e300, 0}, {127.49, 127}, {0.5, 0}, {1.5, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampToByte(c.in), c.out) << c.in;
}

TEST(ColourSpace, TheUndefinedHueIsTheOneQuietNaN) {
    // The test pins NaN() to this exact bit pattern, and IsNaN must still accept the library's own
    // quiet NaN.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(NaN()), 0x7FFFFFFFFFFFFFFFu);
    EXPECT_TRUE(IsNaN(NaN()));
    EXPECT_TRUE(IsNaN(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(IsNaN(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsNaN(360.0));
}

TEST(ColourSpace, HsvOfColoursAndGreys) {
    const struct {
        Rgb rgb;
        double h, s, v;
    } cases[] = {{{255, 0, 0}, 0, 1, 1},        {{0, 255, 0}, 120, 1, 1},   {{0, 0, 255}, 240, 1, 1},
                 {{255, 0, 255}, 300, 1, 1},    {{255, 0, 128}, 329.882352941176, 1, 1},
                 {{100, 50, 50}, 0, 0.5, 100 / 255.0}};
    for (const auto& c : cases) {
        double h = 0, s = 0, v = 0;
        RGBtoHSV(c.rgb[0] / 255.0, c.rgb[1] / 255.0, c.rgb[2] / 255.0, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-9) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
        // Starting at -1 shows that HSVtoRGB writes every output. The round trip must give each
        // byte back within 1e-9.
        double r = -1, g = -1, b = -1;
        HSVtoRGB(h, s, v, r, g, b);
        EXPECT_NEAR(r * 255, c.rgb[0], 1e-9);
        EXPECT_NEAR(g * 255, c.rgb[1], 1e-9);
        EXPECT_NEAR(b * 255, c.rgb[2], 1e-9);
    }
    // s starts at 1 so the test shows that a grey really sets the saturation to 0, not merely
    // leaves it unset.
    double h = 0, s = 1, v = 0;
    RGBtoHSV(0.5, 0.5, 0.5, h, s, v);
    EXPECT_TRUE(IsNaN(h));
    EXPECT_EQ(s, 0);
    RGBtoHSV(0, 0, 0, h, s, v);
    EXPECT_TRUE(IsNaN(h));
    EXPECT_EQ(v, 0);
}

TEST(ColourSpace, HsvToRgbRefusesAHueWithoutSaturation) {
    double r = 0, g = 0, b = 0;
    try {
        HSVtoRGB(10, 0, 0.5, r, g, b);
        FAIL() << "no EColorError";
    } catch (const EColorError& e) {
        EXPECT_EQ(e.Message(), "HSVtoRGB:  S = 0 and H has a value");
    }
    // A NaN hue with saturation 0 is the grey case, and every channel takes the value V.
    HSVtoRGB(NaN(), 0, 0.25, r, g, b);
    EXPECT_EQ(r, 0.25);
    EXPECT_EQ(b, 0.25);
    // 360 is the hue 0.
    double r2 = 0, g2 = 0, b2 = 0;
    HSVtoRGB(360, 0.5, 1, r, g, b);
    HSVtoRGB(0, 0.5, 1, r2, g2, b2);
    EXPECT_EQ(r, r2);
    EXPECT_EQ(g, g2);
    EXPECT_EQ(b, b2);
}

TEST(Grayscale, WeightsOfTheChannels) {
    const QImage out = Applied(Row({{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}), ioGrayscale);
    EXPECT_EQ(At(out, 0), (Rgb{255, 255, 255}));
    // Each channel weight times 255 shows here: white still comes out as 255, so the three weights
    // add up to 1 after rounding.
    EXPECT_EQ(At(out, 1), (Rgb{76, 76, 76})); // 76.22
    EXPECT_EQ(At(out, 2), (Rgb{150, 150, 150})); // 149.59
    EXPECT_EQ(At(out, 3), (Rgb{29, 29, 29})); // 29.19
    EXPECT_EQ(At(out, 4), (Rgb{0, 0, 0}));
}

// The integer form of the weighted sum must round every colour as the formula does,
// the exact halves among them.
TEST(Grayscale, EveryColourAsTheFormula) {
    // 4096 x 4096 is 2^24 pixels, one for each 24-bit colour.
    QImage all(4096, 4096, QImage::Format_BGR888);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const std::uint32_t c = std::uint32_t(y) * 4096 + std::uint32_t(x);
            std::uint8_t* p = all.scanLine(y) + 3 * x;
            // The index c spreads over the bytes: its low byte is blue, the next green and the top
            // byte red.
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
        }
    const QImage grey = Applied(all, ioGrayscale);
    int wrong = 0;
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const std::uint8_t* in = all.constScanLine(y) + 3 * x;
            const std::uint8_t* out = grey.constScanLine(y) + 3 * x;
            // GrayValue takes red, green, blue, hence in[2], in[1], in[0].
            const std::uint8_t expected = GrayValue(in[2], in[1], in[0]);
            wrong += out[0] != expected || out[1] != expected || out[2] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(ChannelOperations, NeutralParametersLeaveEveryPixel) {
    const QImage picture = Noise(300, 40);
    // Only the code is set. The test counts on the default levels being black, where OR leaves
    // each byte as it was.
    TColourParams srcPaintBlack;
    srcPaintBlack.RopCode = rop::SRCPAINT;
    const struct {
        const char* name;
        TImageOperation op;
        TColourParams params;
    } cases[] = {{"brightness and contrast", ioBrightnessContrast, {}},
                 {"gamma", ioGamma, {}},
                 {"colour balance", ioColourBalance, {}},
                 {"hue and saturation", ioHueSaturation, HueParams(0, 0, 0)},
                 {"SrcPaint with black", ioRasterOperation, srcPaintBlack}};
    for (const auto& c : cases)
        EXPECT_EQ(Applied(picture, c.op, c.params), picture) << c.name;
}

TEST(ChannelOperations, FormulaValues) {
    // (v - 127.5) x contrast + v, then plus itself times the brightness.
    EXPECT_EQ(BrightnessContrastValue(100, 0.5, 0), 150);
    EXPECT_EQ(BrightnessContrastValue(200, 0, 1), 255);   // 272.5
    EXPECT_EQ(BrightnessContrastValue(100, 0, 1), 72);    // 72.5, half to even
    // (100 - 127.5) x -1 + 100 = 127.5, which rounds to the even 128.
    EXPECT_EQ(BrightnessContrastValue(100, 0, -1), 128);  // 127.5
    EXPECT_EQ(BrightnessContrastValue(10, -1, 0), 0);
    // Gamma: the distance to 255 sqrt(v / 255), times the strength.
    EXPECT_EQ(GammaValue(64, 1), 128);  // d = 63.75 -> 64
    // With strength -1 the result is 64 - 63.75 = 0.25, which rounds to 0. With 0.5 it is 64 +
    // 31.875 = 95.875, which rounds to 96.
    EXPECT_EQ(GammaValue(64, -1), 0);
    EXPECT_EQ(GammaValue(64, 0.5), 96);
    EXPECT_EQ(GammaValue(128, 2.55), 255);
    // The distance is 255 x sqrt(v/255) - v, which is 0 at both 0 and 255, so every strength
    // leaves the ends fixed.
    for (int b = -255; b <= 255; b += 5) {
        EXPECT_EQ(GammaValue(0, b / 100.0), 0) << b;
        EXPECT_EQ(GammaValue(255, b / 100.0), 255) << b;
    }
    // Balance: red, green and blue each by their own level.
    TColourParams balance;
    balance.Level1 = 100, balance.Level2 = -50, balance.Level3 = 10;
    // Red 200 + 100 clamps to 255, green 30 - 50 clamps to 0 and blue 250 + 10 clamps to 255. The
    // next pixel, 20, 130, 5, stays inside the range.
    EXPECT_EQ(At(Applied(Row({{200, 30, 250}}), ioColourBalance, balance), 0), (Rgb{255, 0, 255}));
    EXPECT_EQ(At(Applied(Row({{20, 130, 5}}), ioColourBalance, balance), 0), (Rgb{120, 80, 15}));
    EXPECT_EQ(At(Applied(Row({{20, 130, 5}}), ioInvert), 0), (Rgb{235, 125, 250}));
}

TEST(RasterOperation, EveryCodeCombinesThePixelWithTheColour) {
    // Colour P (red 0xF0, green 0x0F, blue 0x3C) on pixel D (red 0xAA, green 0x55, blue 0xFF).
    const int P[3] = {0xF0, 0x0F, 0x3C}, D[3] = {0xAA, 0x55, 0xFF};
    const struct {
        const char* item;
        std::uint32_t code;
        int (*result)(int p, int d);
    } cases[] = {
        {"SrcPaint", 0xEE0086, [](int p, int d) { return p | d; }},
        {"SrcAnd", 0x8800C6, [](int p, int d) { return p & d; }},
        {"SrcInvert", 0x660046, [](int p, int d) { return p ^ d; }},
        {"SrcErase", 0x440328, [](int p, int d) { return p & ~d & 255; }},
        {"MergeCopy", 0xC000CA, [](int p, int) { return p; }},
        {"MergePaint", 0xBB0226, [](int p, int d) { return (~p | d) & 255; }},
        {"DstInvert", 0x550009, [](int, int d) { return 255 - d; }},
        {"Blackness", 0x000042, [](int, int) { return 0; }},
        {"Whiteness", 0xFF0062, [](int, int) { return 255; }},
    };
    for (const auto& c : cases) {
        TColourParams params;
        // Bit 0x100 would change the result if it were not dropped, so the expected red still uses
        // P[0].
        params.Level1 = P[0] | 0x100; // only the low byte counts
        params.Level2 = P[1];
        params.Level3 = P[2];
        params.RopCode = c.code;
        const Rgb out = At(Applied(Row({{D[0], D[1], D[2]}}), ioRasterOperation, params), 0);
        // Each lambda gives the expected value for one channel, applied separately to red, green
        // and blue.
        EXPECT_EQ(out, (Rgb{c.result(P[0], D[0]), c.result(P[1], D[1]), c.result(P[2], D[2])})) << c.item;
    }
    const QImage picture = Noise(64, 8);
    TColourParams dstInvert;
    dstInvert.RopCode = rop::DSTINVERT;
    // DstInvert ignores the colour, so it must agree byte for byte with ioInvert on noise.
    EXPECT_EQ(Applied(picture, ioRasterOperation, dstInvert), Applied(picture, ioInvert));
    TColourParams blackness;
    blackness.RopCode = rop::BLACKNESS;
    QImage black(64, 8, QImage::Format_BGR888);
    black.fill(Qt::black);
    EXPECT_EQ(Applied(picture, ioRasterOperation, blackness), black);
}

TEST(HueSaturation, GreysAndWrapsTheHue) {
    // A grey keeps its grey; only its lightness moves.
    EXPECT_EQ(At(Applied(Row({{100, 100, 100}}), ioHueSaturation, HueParams(90, 0.5, 0.2)), 0), (Rgb{151, 151, 151}));
    // A saturation brought to 0 or below gives a grey of lightness V.
    EXPECT_EQ(At(Applied(Row({{200, 100, 50}}), ioHueSaturation, HueParams(0, -1, 0)), 0), (Rgb{200, 200, 200}));
    const auto hueOf = [](const QImage& image) {
        const Rgb c = At(image, 0);
        double h = 0, s = 0, v = 0;
        RGBtoHSV(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, h, s, v);
        return h;
    };
    // Hue 350 (255, 0, 42.5) shifted by +20 is 10; hue 10 shifted by -20 is 350.
    EXPECT_NEAR(hueOf(Applied(Row({{255, 0, 43}}), ioHueSaturation, HueParams(20, 0, 0))), 10, 0.3);
    EXPECT_NEAR(hueOf(Applied(Row({{255, 43, 0}}), ioHueSaturation, HueParams(-20, 0, 0))), 350, 0.3);
    // A whole turn leaves every pixel.
    const QImage picture = Noise(80, 20);
    // Exact equality here means a shift of 360 must round back to the very same bytes.
    EXPECT_EQ(Applied(picture, ioHueSaturation, HueParams(360, 0, 0)), picture);
    // Only the hues of the range change.
    TColourParams reds = HueParams(120, 0, 0);
    // The range 0 to 30 holds red (hue 0) but not blue (hue 240). So red turns 120 degrees into
    // green, and blue is untouched.
    reds.Level2 = 30;
    const QImage out = Applied(Row({{255, 0, 0}, {0, 0, 255}}), ioHueSaturation, reds);
    EXPECT_EQ(At(out, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(At(out, 1), (Rgb{0, 0, 255}));
}

// The picture is done in doubles with the doubtful pixels in extended precision; every
// pixel must come out as the per-pixel formula gives it, the halves that shifts such as
// a value of +0.1 (255 x 0.1 = 25.5) produce among them.
TEST(HueSaturation, ThePictureMatchesTheFormulaPixelByPixel) {
    const QImage picture = Noise(512, 256, 11);
    // The range 60 to 200 leaves part of the noise outside the change, so the test checks both the
    // changed and the unchanged pixels.
    TColourParams narrow = HueParams(45, 0.3, -0.3);
    narrow.Level1 = 60;
    narrow.Level2 = 200;
    const TColourParams cases[] = {HueParams(30, 0.2, 0.1),  HueParams(-180, -0.2, 0.3), HueParams(180, 0.5, -0.5),
                                   HueParams(1, -0.5, 0.9),  HueParams(0, 1, 1),         HueParams(-90, -1, -0.1),
                                   HueParams(17, 0.37, 0.7), narrow};
    for (const TColourParams& params : cases) {
        const QImage out = Applied(picture, ioHueSaturation, params);
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                std::uint8_t expected[3];
                std::copy_n(picture.constScanLine(y) + 3 * x, 3, expected);
                // HueSaturationPixel works in place on blue, green, red bytes and is the reference
                // for each pixel.
                HueSaturationPixel(expected, params);
                wrong += !std::equal(expected, expected + 3, out.constScanLine(y) + 3 * x);
            }
        EXPECT_EQ(wrong, 0) << params.Amount1 << " " << params.Amount2 << " " << params.Amount3;
    }
}

TEST(Orientation, TwiceGivesThePictureBackAndRotationTurnsClockwise) {
    for (const QSize size : {QSize(5, 3), QSize(4, 4), QSize(1, 7), QSize(6, 1)}) {
        const QImage picture = Noise(size.width(), size.height(), 3);
        EXPECT_EQ(Applied(Applied(picture, ioMirror), ioMirror), picture);
        EXPECT_EQ(Applied(Applied(picture, ioFlip), ioFlip), picture);
        // A one-pixel-wide picture is its own mirror, so only wider pictures must change.
        if (size.width() > 1) {
            EXPECT_NE(Applied(picture, ioMirror), picture);
        }
        TBigBitmap big;
        big.Assign(picture);
        // A turn of 90 and then of 270 is a whole turn, so the bitmap must come back unchanged,
        // including non-square sizes.
        RotateWorkingImage(big, 90);
        RotateWorkingImage(big, 270);
        EXPECT_EQ(big.ToImage(), picture);
    }
    // A 3 x 2 picture: a b c / d e f.
    const QImage abc = [] {
        // The first three pixels of the six-pixel row form row 0. Row 1 is overwritten next with
        // d, e, f, 9 bytes for 3 pixels.
        QImage image = Row({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}).copy(0, 0, 3, 2);
        const QImage row = Row({{4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
        std::copy_n(row.constScanLine(0), 9, image.scanLine(1));
        return image;
    }();
    // Lists the red byte of each pixel row by row, which is the letter index used in the expected
    // vectors.
    const auto reds = [](const QImage& image) {
        std::vector<int> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                out.push_back(At(image, x, y)[0]);
        return out;
    };
    TBigBitmap big;
    big.Assign(abc);
    RotateWorkingImage(big, 90);
    ASSERT_EQ(QSize(big.Width(), big.Height()), QSize(2, 3));
    // Clockwise the 2 x 3 result has the rows d a, e b, f c.
    EXPECT_EQ(reds(big.ToImage()), (std::vector<int>{4, 1, 5, 2, 6, 3})); // top right is a
    big.Assign(abc);
    RotateWorkingImage(big, 270);
    // Anticlockwise the rows are c f, b e, a d.
    EXPECT_EQ(reds(big.ToImage()), (std::vector<int>{3, 6, 2, 5, 1, 4})); // bottom left is a
    EXPECT_EQ(reds(Applied(abc, ioMirror)), (std::vector<int>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(reds(Applied(abc, ioFlip)), (std::vector<int>{4, 5, 6, 1, 2, 3}));
}

TEST(RowBlocks, TheNumberOfThreadsNeverChangesAByte) {
    // Over a megabyte, so that the blocks really are split.
    const QImage picture = Noise(1003, 700, 5);
    TColourParams params = HueParams(33, 0.25, 0.1);
    params.Level1 = 40, params.Level2 = 100, params.Level3 = -20;
    params.RopCode = rop::SRCINVERT;
    // Amount1 replaces the hue shift of 33, so brightness, gamma and hue all see 0.4. Level1 to
    // Level3 serve as both the balance levels and the raster colour.
    params.Amount1 = 0.4;
    for (TImageOperation op : {ioGrayscale, ioInvert, ioBrightnessContrast, ioGamma, ioColourBalance, ioHueSaturation,
                               ioRasterOperation, ioMirror, ioFlip, ioRotate90, ioRotate270}) {
        std::vector<QImage> results;
        for (int threads : {1, 3, 8}) {
            // Each thread count starts from a fresh copy of the picture, so the three results
            // differ only in how the rows were split.
            SetPixelThreads(threads);
            TBigBitmap big;
            big.Assign(picture);
            if (op == ioRotate90 || op == ioRotate270)
                RotateWorkingImage(big, op == ioRotate90 ? 90 : 270);
            else
                ApplyColourOperation(BgrViewOf(big), op, params);
            results.push_back(big.ToImage());
        }
        // The count is set back before the comparisons, so a failing expectation does not leave
        // eight threads set for later tests.
        SetPixelThreads(0);
        EXPECT_EQ(results[0], results[1]) << op;
        EXPECT_EQ(results[0], results[2]) << op;
    }
}

} // namespace
