/*
 * Builds page backgrounds through BuildPageBackground with a fixed A4 frame and checks them pixel
 * by pixel: grid, half lines and numbers at full scale, lines only at half scale, the frame, reuse
 * of the page picture and refusal of unallocatable sizes. The build helper passes one callback
 * that counts frame requests and returns kA4Frame, and one that collects error messages.
 */
#include "printing/pagebackground.h"
#include "testapp.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using Rgb = std::array<int, 3>;

// Reads three bytes per pixel, stored blue first, and returns them as red, green, blue.
Rgb rgbAt(const QImage& image, int x, int y) {
    const std::uint8_t* p = image.constScanLine(y) + x * 3;
    return {p[2], p[1], p[0]};
}

// Colours of the paper, a grid line, a half line and the frame.
const Rgb kWhite{255, 255, 255}, kGrid{240, 240, 240}, kHalf{249, 249, 249}, kFrame{160, 160, 255};

// The frame of an A4 page for the printer geometry used without a printer.
const QRect kA4Frame(13, 11, 767, 1081);

class PageBackgroundTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApplication<QGuiApplication>();
    }

    bool build(QSize pixels, Real scale, bool line) {
        return BuildPageBackground(background, pageImage, {pixels, scale, line},
                                   [this] { ++applied; return kA4Frame; },
                                   [this](const QString& m) { errors << m; });
    }

    QImage background, pageImage;
    int applied = 0;
    QStringList errors;
};

TEST_F(PageBackgroundTest, A4AtFullScale) {
    ASSERT_TRUE(build({794, 1123}, 1, true));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(background.size(), QSize(794, 1123));
    EXPECT_EQ(pageImage, background);

    // Rows and columns share one sequence of positions. At a crossing the column lines, drawn
    // later, keep their colour. The frame's right and bottom edges lie at left plus width and top
    // plus height.
    struct Probe { int x, y; Rgb want; const char* what; };
    const Probe probes[] = {
        {500, 0, kGrid, "top row line"},
        {600, 37, kGrid, "first centimetre after the 37-pixel step"},
        {600, 56, kHalf, "half line of the first centimetre"},
        {600, 227, kGrid, "six centimetres are 227 pixels"},
        {600, 1097, kGrid, "last row line"},
        {600, 1116, kHalf, "its half line"},
        {605, 600, kGrid, "column line"},
        {624, 600, kHalf, "column half line"},
        {605, 605, kGrid, "crossing lines"},
        {624, 605, kHalf, "a column half line crosses the earlier row line"},
        {605, 624, kGrid, "a column line crosses the earlier row half line"},
        {600, 600, kWhite, "paper"},
        {13, 600, kFrame, "frame left"},
        {780, 600, kFrame, "frame right: left + width, included"},
        {600, 11, kFrame, "frame top"},
        {600, 1092, kFrame, "frame bottom: top + height, included"},
        {780, 1092, kFrame, "frame corner"},
        {12, 600, kWhite, "left of the frame"},
        {781, 600, kWhite, "right of the frame"},
        {14, 600, kWhite, "inside the frame"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(rgbAt(background, p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;

    // The numbers: "1" below the first row line at the left edge, "1" right of the
    // first column line at the top edge; drawn in grey 112, antialiased at most.
    auto hasNumberInk = [&](QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (rgbAt(background, x, y)[0] < 200)
                    return true;
        return false;
    };
    // The squares stop short of the frame at x 13 and y 11, whose red of 160 would pass the ink
    // test; grid greys of 240 and 249 do not.
    EXPECT_TRUE(hasNumberInk(QRect(2, 39, 10, 10)));
    EXPECT_TRUE(hasNumberInk(QRect(40, 1, 10, 10)));
    EXPECT_FALSE(hasNumberInk(QRect(2, 1, 10, 10))); // no number at 0
}

TEST_F(PageBackgroundTest, ReducedScaleHasLinesOnly) {
    ASSERT_TRUE(build({397, 561}, 0.5L, true));
    EXPECT_EQ(rgbAt(background, 100, 18), kGrid);
    EXPECT_EQ(rgbAt(background, 100, 227), kGrid);
    // At half scale lines fall every half centimetre, so 227 is the twelfth line, and no half
    // lines or numbers are drawn.
    EXPECT_EQ(rgbAt(background, 100, 28), kWhite); // where a half line would be
    for (int y = 20; y < 36; ++y)
        for (int x = 20; x < 36; ++x)
            ASSERT_EQ(rgbAt(background, x, y), kWhite) << x << "," << y; // no numbers
}

TEST_F(PageBackgroundTest, NoFrameWithoutPrinterLineAndLineOnTheLastPixel) {
    ASSERT_TRUE(build({100, 75}, 1, false));
    // The frame is still asked for once with the printer line off; only its drawing is skipped.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(rgbAt(background, 13, 50), kWhite);
    EXPECT_EQ(rgbAt(background, 50, 75 - 1), kWhite);
    // A line is drawn only where its position is a pixel of the page: the row line at 75 falls
    // outside a height of 75.
    ASSERT_TRUE(build({100, 76}, 1, false)); // a row line falls exactly on 75
    EXPECT_EQ(rgbAt(background, 50, 75), kGrid);
}

TEST_F(PageBackgroundTest, ThePagePictureIsDrawnIntoWhenItIsTheOnlyOneOfThePageSize) {
    ASSERT_TRUE(build({100, 75}, 1, true));
    pageImage.setPixel(50, 50, qRgb(1, 2, 3)); // a layer drawn on the page
    const uchar* pixels = pageImage.constBits();
    ASSERT_TRUE(build({100, 75}, 1, true));
    // Same size and unshared: the background is drawn into the existing buffer, over the layer
    // pixel.
    EXPECT_EQ(pageImage.constBits(), pixels);
    EXPECT_EQ(pageImage, background);

    // A picture someone else holds as well keeps what it shows.
    pageImage.setPixel(50, 50, qRgb(1, 2, 3));
    const QImage held = pageImage;
    // The copy shares the buffer, so the rebuild writes to a separate picture.
    ASSERT_TRUE(build({100, 75}, 1, true));
    EXPECT_EQ(pageImage, background);
    EXPECT_EQ(held.pixel(50, 50), qRgb(1, 2, 3));

    // Another paper size, another picture.
    ASSERT_TRUE(build({80, 60}, 1, true));
    EXPECT_EQ(pageImage.size(), QSize(80, 60));
    EXPECT_EQ(pageImage, background);
}

TEST_F(PageBackgroundTest, UnallocatablePageIsReportedAndKeepsThePreviousPictures) {
    ASSERT_TRUE(build({100, 75}, 1, true));
    const QImage before = background;
    applied = 0;
    // Both sizes fail without asking for the frame, each reporting PageSizeRefusedMessage once and
    // leaving both images as they were.
    EXPECT_FALSE(build({2000000000, 2000000000}, 1, true));
    EXPECT_FALSE(build({0, 0}, 1, true));
    EXPECT_EQ(errors, (QStringList{PageSizeRefusedMessage, PageSizeRefusedMessage}));
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(background, before);
    EXPECT_EQ(pageImage, before);
}

} // namespace
