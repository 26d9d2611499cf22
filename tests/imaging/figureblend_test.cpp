/*
 * Tests the figure blending helpers. BlendFigureChannel mixes one colour byte per operation code,
 * weighted by a transparency percentage. BlendFigurePixels writes a fill colour into a BGR target
 * only where a mask pixel counts as black, reading the mask no further than its own size. The
 * geometry helpers give the pen width, a centred square inside a rectangle, and the row bands of a
 * height with their cumulative percentages.
 */
#include "imaging/figureblend.h"

#include <gtest/gtest.h>

TEST(FigureBlend, ChannelPerOperation) {
    // p is the value already in the target and is kept in proportion to trans (0 to 100). channel
    // is the figure's colour, so at trans 0 normal blending gives channel and at 100 gives p.
    struct Case { int op; int p, channel, trans; int out; };
    const Case cases[] = {
        {0, 100, 200, 0, 200},     // normal, opaque: the fill colour itself
        {0, 100, 200, 100, 100},   // fully transparent: unchanged
        {0, 100, 200, 30, 170},    // 100*30/100 + 200*70/100 = 30 + 140
        {0, 99, 201, 33, 166},     // 3267/100 + 13467/100 = 32 + 134: each division drops its remainder
        {1, 200, 100, 0, 255},     // add, capped
        {1, 100, 100, 50, 150},
        {2, 100, 255, 0, 100},     // subtract takes the complement: white subtracts nothing
        {2, 100, 0, 0, 0},         // black subtracts everything, floored at 0
        {2, 200, 55, 50, 100},     // 200 - 200*50/100
        {3, 123, 255, 0, 123},     // multiply by white, opaque: unchanged
        {3, 200, 128, 0, 100},     // 200*128/255
        {3, 200, 128, 50, 150},    // 200*64/255 + 200*50/100 = 50 + 100
        {4, 17, 255, 0, 255},      // screen with white: white
        {4, 100, 0, 0, 100},
        {4, 100, 128, 50, 139},    // k = 64: 255 - 155*191/255 = 255 - 116
        {5, 100, 200, 0, 100},     // unknown operation: unchanged
        {-1, 100, 200, 0, 100},
    };
    // Each case is checked independently; the message names its inputs, so a failing row can be
    // found among the seventeen.
    for (const Case& c : cases)
        EXPECT_EQ(BlendFigureChannel(c.op, static_cast<std::uint8_t>(c.p), static_cast<std::uint8_t>(c.channel), c.trans), c.out)
            << "op " << c.op << " p " << c.p << " channel " << c.channel << " trans " << c.trans;
}

TEST(FigureBlend, OnlyUnderTheMaskAndChannelsInPlace) {
    QImage target(3, 2, QImage::Format_BGR888);
    target.fill(QColor(100, 100, 100));
    QImage mask(3, 2, QImage::Format_BGR888);
    mask.fill(Qt::white);
    mask.setPixelColor(1, 0, Qt::black);
    mask.setPixelColor(2, 1, QColor(0, 255, 255));  // red byte 0 counts as black
    // With trans 0 the colour replaces the two black-masked pixels outright; white-masked pixels
    // keep 100,100,100.
    BlendFigurePixels(BgrViewOf(target), BgrViewOf(std::as_const(mask)), Rgb(255, 0, 10), 0, 0);
    EXPECT_EQ(target.pixelColor(1, 0), QColor(255, 0, 10));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(255, 0, 10));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(100, 100, 100));
    EXPECT_EQ(target.pixelColor(0, 1), QColor(100, 100, 100));
    // A mask smaller than the target is not read beyond its edge.
    QImage small(1, 1, QImage::Format_BGR888);
    small.fill(Qt::black);
    // Only pixel 0,0 lies under the 1 x 1 mask, so only it turns black.
    BlendFigurePixels(BgrViewOf(target), BgrViewOf(std::as_const(small)), Rgb(0, 0, 0), 0, 0);
    EXPECT_EQ(target.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(target.pixelColor(2, 0), QColor(100, 100, 100));
}

TEST(FigureGeometry, PenWidthSquareAndBands) {
    EXPECT_EQ(FigurePenWidth(false, 2.0f, 1.0), 0);
    EXPECT_EQ(FigurePenWidth(true, 0.1f, 1.0), 1);  // 0.378 truncates to 0, raised to 1
    EXPECT_EQ(FigurePenWidth(true, 0.5f, 1.0), 1);
    EXPECT_EQ(FigurePenWidth(true, 2.0f, 1.0), 7);
    // Halving the scale gives 3, not 7: the smaller width is truncated in the same way.
    EXPECT_EQ(FigurePenWidth(true, 2.0f, 0.5), 3);

    std::int32_t x = 0, y = 0, r = 100, b = 60;
    FitSquare(x, y, r, b);
    EXPECT_EQ(QRect(QPoint(x, y), QPoint(r, b)), QRect(QPoint(20, 0), QPoint(80, 60)));
    x = 10, y = 10, r = 40, b = 101;
    FitSquare(x, y, r, b);
    // A 30 x 91 box gets a 30 x 30 square moved down by 61/2 = 30, so y runs from 40 to 70.
    EXPECT_EQ(QRect(QPoint(x, y), QPoint(r, b)), QRect(QPoint(10, 40), QPoint(40, 70)));

    auto rows = [](const std::vector<TFigureBand>& v) { std::vector<int> o; for (auto& b : v) o.push_back(b.Rows); return o; };
    auto pct = [](const std::vector<TFigureBand>& v) { std::vector<int> o; for (auto& b : v) o.push_back(b.Percent); return o; };
    EXPECT_EQ(rows(FigureBands(1700, 800)), (std::vector<int>{800, 800, 100}));
    // Percentages are cumulative and truncated: 800 of 1700 gives 47, and 1600 of 1700 gives 94.
    EXPECT_EQ(pct(FigureBands(1700, 800)), (std::vector<int>{47, 94, 100}));
    // An exact multiple still ends with an empty band of 0 rows at 100 percent.
    EXPECT_EQ(rows(FigureBands(1600, 800)), (std::vector<int>{800, 800, 0}));
    EXPECT_EQ(pct(FigureBands(1600, 800)), (std::vector<int>{50, 100, 100}));
    EXPECT_TRUE(FigureBands(0, 800).empty());
}
