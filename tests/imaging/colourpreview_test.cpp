#include "imaging/colourpreview.h"
#include "imaging/smoothstretch.h"
#include "platform/bigbitmap.h"
#include "platform/canvasrules.h"
#include "platform/jpegimage.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <random>

namespace {

QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 random(9);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            image.scanLine(y)[x] = std::uint8_t(random());
    return image;
}

QImage Applied(QImage image, TImageOperation op, const TColourParams& params) {
    ApplyColourOperation(BgrViewOf(image), op, params);
    return image;
}

// Each change recomputes the preview from the kept pixels: after any number of changes
// it shows what the operation would make of the picture with the last parameters.
TEST(ColourPreview, ChannelModesRecomputeFromTheKeptPixels) {
    const QImage picture = Noise(40, 30);
    TKeptValues kept;
    BackupRgbValues(kept, picture);
    QImage preview = picture.copy();
    for (TImageOperation mode : {ioBrightnessContrast, ioGamma, ioColourBalance}) {
        TColourParams params;
        for (int step : {80, -40, 25}) {
            params.Amount1 = step / 100.0;
            params.Amount2 = -step / 200.0;
            params.Level1 = step, params.Level2 = -step, params.Level3 = step / 2;
            PreviewColourOperation(preview, 0, 0, preview.width(), preview.height(), mode, params, kept);
        }
        EXPECT_EQ(preview, Applied(picture, mode, params)) << mode;
    }
}

TEST(ColourPreview, HueFromTheKeptHsvValues) {
    const QImage picture = Noise(40, 30);
    TKeptValues kept;
    BackupHsvValues(kept, picture);
    QImage preview = picture.copy();
    TColourParams params;
    params.Level2 = 360;
    // Neutral shifts give the picture back within the rounding of the kept values.
    PreviewColourOperation(preview, 0, 0, 40, 30, ioHueSaturation, params, kept);
    params.Amount1 = 50, params.Amount2 = 0.3, params.Amount3 = -0.2;
    QImage shifted = picture.copy();
    PreviewColourOperation(shifted, 0, 0, 40, 30, ioHueSaturation, params, kept);
    const QImage full = Applied(picture, ioHueSaturation, params);
    int off = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            off = std::max(off, std::abs(preview.scanLine(y)[x] - picture.constScanLine(y)[x]));
            off = std::max(off, std::abs(shifted.scanLine(y)[x] - full.constScanLine(y)[x]));
        }
    EXPECT_LE(off, 2);
}

// The dialog's preview uses the ternary raster operations with a white brush; the
// operation on the picture the pen mixes. Both must give the same pixels.
TEST(ColourPreview, RasterPreviewEqualsTheOperation) {
    const QImage picture = Noise(16, 16);
    TKeptValues kept;
    BackupRopBase(kept, picture);
    for (std::uint32_t code : {rop::SRCPAINT, rop::SRCAND, rop::SRCINVERT, rop::SRCERASE, rop::MERGECOPY,
                               rop::MERGEPAINT, rop::DSTINVERT, rop::BLACKNESS, rop::WHITENESS}) {
        TColourParams params;
        params.Level1 = 0x3C, params.Level2 = 0xA5, params.Level3 = 0x0F;
        params.RopCode = code;
        QImage preview = picture.copy();
        PreviewRasterOperation(preview, 0, 0, 16, 16, code, params, kept);
        PreviewRasterOperation(preview, 0, 0, 16, 16, code, params, kept); // not on top of itself
        EXPECT_EQ(preview, Applied(picture, ioRasterOperation, params)) << std::hex << code;
    }
}

TEST(ColourPreview, ARegionPastTheBitmapChangesNothing) {
    const QImage picture = Noise(10, 10);
    TKeptValues kept;
    BackupRgbValues(kept, picture);
    TColourParams invert;
    invert.Level1 = 50;
    QImage preview = picture.copy();
    PreviewColourOperation(preview, 10, 0, 5, 5, ioColourBalance, invert, kept);
    EXPECT_EQ(preview, picture);
    // A region reaching past the edge is cut to the bitmap.
    PreviewColourOperation(preview, 5, 5, 100, 100, ioColourBalance, invert, kept);
    EXPECT_EQ(preview.copy(0, 0, 10, 5), picture.copy(0, 0, 10, 5));
    EXPECT_NE(preview.copy(5, 5, 5, 5), picture.copy(5, 5, 5, 5));
}

TEST(ColourWindow, TheReductionThatFitsTheScreen) {
    const QSize screen(1000, 700);
    const struct {
        QSize picture;
        int percent;
    } cases[] = {{{800, 600}, 100},  {{1100, 600}, 75}, {{999, 699}, 100}, {{1000, 600}, 75},
                 {{1333, 933}, 75},  {{1334, 600}, 50}, {{10000, 200}, 8}, {{6000, 4000}, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(FitPercent(c.picture.width(), c.picture.height(), screen), c.percent) << c.picture.width();

    TBigBitmap bitmap;
    bitmap.Assign(Noise(1100, 400));
    const QImage fit = CopyWorkingImageToFit(bitmap, nullptr, screen, true);
    EXPECT_EQ(fit.size(), QSize(825, 300));
    TJPEGImage jpeg;
    jpeg.LoadFromStream(EncodeJpeg(Noise(300, 200), 90));
    EXPECT_EQ(CopyWorkingImageToFit(bitmap, &jpeg, screen, true).size(), QSize(300, 200));
}

TEST(ColourWindow, TheSampleShowsTheCentreAtTheMagnification) {
    QImage source(400, 200, QImage::Format_BGR888);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            std::uint8_t* p = source.scanLine(y) + 3 * x;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x >> 8);
        }
    // 100 %: the centre, cut to the space given.
    const QImage centre = BuildColourSample(source, 100, 50, 100);
    ASSERT_EQ(centre.size(), QSize(100, 50));
    EXPECT_EQ(centre, source.copy(150, 75, 100, 50));
    // 400 %: a region a quarter of the sample's size from the centre, magnified four
    // times by the plain stretch.
    const QImage magnified = BuildColourSample(source, 200, 100, 400);
    ASSERT_EQ(magnified.size(), QSize(200, 100));
    EXPECT_EQ(magnified.pixelColor(0, 0), source.pixelColor(175, 87));
    EXPECT_EQ(magnified.pixelColor(199, 99), source.pixelColor(224, 111));
    EXPECT_EQ(magnified.pixelColor(4, 4), source.pixelColor(176, 88));
    // 50 %: the smooth reduction, whole when it fits.
    QImage half = source.copy();
    SmoothStretch(half, 200, 100);
    EXPECT_EQ(BuildColourSample(source, 1000, 1000, 50), half);
    EXPECT_EQ(BuildColourSample(source, 300, 1000, 100).size(), QSize(300, 200));
}

} // namespace
