#include "imaging/resample.h"

#include "settings/appoptions.h"
#include "imaging/smoothstretch.h"
#include "platform/bigbitmap.h"
#include "platform/jpegimage.h"

#include <gtest/gtest.h>

TEST(ResampleBitmap, DecisionLadder) {
    using P = TResamplePath;
    struct Case { int sw, sh, w, h; bool smooth, zoom; P path; };
    const Case cases[] = {
        {500, 375, 1, 1, true, true, P::GreyPixel},
        {500, 375, 1, 5, true, false, P::StretchCopy},   // 1 wide: not a smooth reduction
        {500, 375, 1, 5, true, true, P::SmoothZoom},
        {500, 375, 500, 375, true, true, P::Copy},
        {1, 1, 1, 1, false, false, P::GreyPixel},         // below 2 x 2 before "same size"
        {500, 375, 400, 300, true, false, P::SmoothReduce},
        {500, 375, 400, 300, false, false, P::StretchCopy},
        {500, 375, 400, 300, false, true, P::SmoothZoom},
        {500, 375, 500, 300, true, false, P::SmoothReduce},  // one side unchanged
        {100, 75, 400, 300, true, false, P::StretchCopy},    // enlargement, SmoothZoom 0
        {100, 75, 400, 300, true, true, P::SmoothZoom},
        {4000, 3000, 1800, 1350, true, false, P::SmoothReduce},
        {4000, 3000, 1801, 1350, true, false, P::StretchCopy},  // above the smooth range
        {4000, 3000, 1801, 1350, true, true, P::SmoothZoom},
        {400, 300, 200, 301, true, false, P::StretchCopy},      // reduced one way, enlarged the other
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseResamplePath(c.sw, c.sh, c.w, c.h, c.smooth, c.zoom), c.path)
            << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " smooth " << c.smooth << " zoom " << c.zoom;
}

TEST(ResampleBitmap, PreReductionAndJpegScale) {
    struct Case { int sw, sh, w, h; bool needed; int factor, pw, ph; bool straight; };
    const Case cases[] = {
        {4000, 3000, 400, 300, true, 8, 500, 375, false},
        {4000, 3000, 2000, 1500, true, 1, 2000, 1500, true},  // 4000 x 3000 passes 1800, ratio 2 > 1
        {800, 600, 100, 75, true, 4, 200, 150, false},        // ratio 8 is not above 8
        {799, 600, 100, 75, false, 4, 199, 150, false},
        {1000, 800, 1000, 800, true, 1, 1000, 800, false},    // ratio 1: no straight stretch
        {4000, 3000, 4000, 3000, true, 1, 4000, 3000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeedsPreReduction(c.sw, c.sh), c.needed) << c.sw;
        const TPreReduction pre = ChoosePreReduction(c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(pre.Factor, c.factor) << c.sw << "x" << c.sh << " -> " << c.w;
        EXPECT_EQ(pre.Width, c.pw);
        EXPECT_EQ(pre.Height, c.ph);
        EXPECT_EQ(pre.Straight, c.straight);
    }
    EXPECT_EQ(ChooseJpegScale(3200, 2400, 500, 375), 4);  // ratio 6.4
    EXPECT_EQ(ChooseJpegScale(6000, 4000, 794, 529), 4);
    EXPECT_EQ(ChooseJpegScale(1600, 1200, 100, 75), 8);
    EXPECT_EQ(ChooseJpegScale(800, 600, 400, 300), 1);
}

namespace {
QImage Gradient(int w, int h) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            image.scanLine(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) & 255);
    return image;
}
}  // namespace

TEST(ResampleBitmap, PathsProduceTheirPictures) {
    const QImage source = Gradient(40, 30);
    QImage target;
    ResampleBitmap(target, 1, 1, source, true, true);
    ASSERT_EQ(target.size(), QSize(1, 1));
    EXPECT_EQ(target.pixel(0, 0), qRgb(128, 128, 128));

    ResampleBitmap(target, 40, 30, source, true, true);
    EXPECT_EQ(target, source);

    ResampleBitmap(target, 20, 15, source, true, false);
    QImage smooth = source;
    SmoothStretch(smooth, 20, 15);
    EXPECT_EQ(target, smooth);

    // An enlargement with SmoothZoom 0 is a plain stretch: every pixel is a source pixel.
    ResampleBitmap(target, 80, 60, source, true, false);
    ASSERT_EQ(target.size(), QSize(80, 60));
    EXPECT_EQ(target.pixel(1, 1), source.pixel(0, 0));
    EXPECT_EQ(target.pixel(79, 59), source.pixel(39, 29));
    ResampleBitmap(target, 80, 60, source, true, true);
    QImage zoomed = source;
    SmoothStretch(zoomed, 80, 60);
    EXPECT_EQ(target, zoomed);

    EXPECT_THROW(ResampleBitmap(target, 0, 10, source, true, true), EInvalidDrawSize);
    EXPECT_THROW(ResampleBitmap(target, 10, -1, source, true, true), EInvalidDrawSize);
}

// Without a SmoothZoom argument the setting in force decides enlargements.
TEST(ResampleBitmap, SmoothZoomSettingInForce) {
    const QImage source = Gradient(40, 30);
    const std::int32_t kept = AppOptions().SmoothZoom;
    for (std::int32_t setting : {0, 1}) {
        AppOptions().SmoothZoom = setting;
        QImage bySetting, byArgument;
        ResampleBitmap(bySetting, 80, 60, source, true);
        ResampleBitmap(byArgument, 80, 60, source, true, setting == 1);
        EXPECT_EQ(bySetting, byArgument) << setting;
    }
    AppOptions().SmoothZoom = kept;
}

TEST(ResampleBitmap, StretchGraphicPlacesTheResult) {
    QImage page(50, 40, QImage::Format_BGR888);
    page.fill(Qt::white);
    QImage source(10, 10, QImage::Format_BGR888);
    source.fill(QColor(10, 20, 30));
    StretchGraphic(page, 5, 6, 20, 10, source, rop::SRCCOPY, true, true);
    EXPECT_EQ(page.pixel(5, 6), qRgb(10, 20, 30));
    EXPECT_EQ(page.pixel(24, 15), qRgb(10, 20, 30));
    EXPECT_EQ(page.pixel(25, 15), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(4, 6), qRgb(255, 255, 255));
    // Large source through the pre-reduction: a uniform picture stays uniform.
    QImage big(1600, 1200, QImage::Format_BGR888);
    big.fill(QColor(200, 100, 50));
    StretchGraphic(page, 0, 0, 30, 20, big, rop::SRCCOPY, true, true);
    EXPECT_EQ(page.pixel(29, 19), qRgb(200, 100, 50));
    EXPECT_THROW(StretchGraphic(page, 0, 0, 0, 20, big, rop::SRCCOPY, true, true), EInvalidDrawSize);
}

// The big-bitmap form reads the bitmap in place and gives the same picture.
TEST(ResampleBitmap, StretchGraphicOfABigBitmap) {
    const QImage source = Gradient(900, 700);
    TBigBitmap big;
    big.Assign(source);
    for (bool smooth : {true, false}) {
        QImage fromImage(120, 100, QImage::Format_BGR888), fromBig(120, 100, QImage::Format_BGR888);
        fromImage.fill(Qt::white);
        fromBig.fill(Qt::white);
        StretchGraphic(fromImage, 3, 4, 110, 90, source, rop::SRCCOPY, smooth, true);
        StretchGraphic(fromBig, 3, 4, 110, 90, big, rop::SRCCOPY, smooth, true);
        EXPECT_EQ(fromBig, fromImage) << smooth;
    }
    EXPECT_EQ(big.View(), source);  // the source is left as it was
}

// A 1600 x 1200 JPEG at 200 x 150 (ratio 8, not above 8) is decoded at one quarter and
// then resampled; the JPEG is at full size again afterwards.
TEST(ResampleBitmap, StretchJpegDecodesReduced) {
    const QByteArray bytes = EncodeJpeg(Gradient(1600, 1200), 90);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(bytes);
    QImage page(220, 170, QImage::Format_BGR888);
    page.fill(Qt::white);
    StretchJpeg(page, 10, 20, 200, 150, jpeg, rop::SRCCOPY, true, true);
    EXPECT_EQ(jpeg.Scale(), TJPEGScale::jsFullSize);
    EXPECT_EQ(jpeg.Width(), 1600);

    QImage expected;
    ResampleBitmap(expected, 200, 150, DecodeJpeg(bytes, 4, false), true, true);
    EXPECT_EQ(page.copy(10, 20, 200, 150), expected);
    EXPECT_EQ(page.pixel(9, 20), qRgb(255, 255, 255));

    // Without smoothing: a colour-on-colour stretch of the reduced decode.
    const QImage quarter = DecodeJpeg(bytes, 4, false);
    StretchJpeg(page, 10, 20, 200, 150, jpeg, rop::SRCCOPY, false, true);
    EXPECT_EQ(page.copy(10, 20, 200, 150), StretchCopy(quarter, 200, 150));
    EXPECT_THROW(StretchJpeg(page, 0, 0, -1, 10, jpeg, rop::SRCCOPY, true, true), EInvalidDrawSize);
}

// Drawn at size on a picture of its own, a source gives the pixels a stretch into a new
// target of that size gives, and never a picture sharing the source's pixels (a source
// left at its size would otherwise hand back a view of the caller's memory).
TEST(ResampleBitmap, AtSizeAsItsOwnPicture) {
    const QImage source = Gradient(900, 700);
    const QByteArray bytes = EncodeJpeg(source, 90);
    struct Case { int w, h; bool zoom; };
    const Case cases[] = {
        {900, 700, true},   // the same size: a copy
        {100, 75, false},   // pre-reduced, then smooth
        {400, 300, false},  // a smooth reduction
        {1000, 800, true},  // enlarged smooth
        {1000, 800, false}, // enlarged by a plain stretch
        {1, 1, true},       // one grey pixel
    };
    for (const Case& c : cases) {
        QImage expected(c.w, c.h, QImage::Format_BGR888);
        StretchGraphic(expected, 0, 0, c.w, c.h, source, rop::SRCCOPY, true, c.zoom);
        const QImage drawn = SmoothGraphicAtSize(source, c.w, c.h, c.zoom);
        EXPECT_EQ(drawn, expected) << c.w << "x" << c.h;
        EXPECT_NE(drawn.constBits(), source.constBits()) << c.w << "x" << c.h;

        TJPEGImage jpeg;
        jpeg.LoadFromStream(bytes);
        StretchJpeg(expected, 0, 0, c.w, c.h, jpeg, rop::SRCCOPY, true, c.zoom);
        const QImage fromJpeg = SmoothJpegAtSize(jpeg, c.w, c.h, c.zoom);
        EXPECT_EQ(fromJpeg, expected) << c.w << "x" << c.h;
        EXPECT_EQ(fromJpeg.format(), QImage::Format_BGR888);
        EXPECT_EQ(jpeg.Scale(), TJPEGScale::jsFullSize);
    }
    TJPEGImage jpeg;
    jpeg.LoadFromStream(bytes);
    EXPECT_THROW(SmoothJpegAtSize(jpeg, 0, 10, true), EInvalidDrawSize);
    EXPECT_THROW(SmoothGraphicAtSize(source, 10, -1, true), EInvalidDrawSize);
}
