/*
 * Tests the helpers behind the layer size and position lists: the size text of a placed picture,
 * typed free entries, the input box default, applying a chosen size within its limits, and placing
 * or fitting bounds inside an area.
 */
#include "settings/sizecombo.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeCombo, PlacedSizeText) {
    // Percent is placed width over source width divided by the view scale, so 48 of 96 at scale
    // 0.5 is 100 % and 100 of 96 is 104 %. Dpi is 96 times source over placed, so 144 for 96 gives
    // 64 dpi. Unequal width and height ratios, a zero source or a zero placed size give "----".
    struct Case {
        int w, h, sw, sh;
        Real scale;
        TSizeUnits units;
        const char* text;
    } cases[] = {
        {96, 48, 96, 48, 1, TSizeUnits::Percent, "100%"},
        {96, 48, 96, 48, 1, TSizeUnits::Dpi, "96dpi"},
        {48, 24, 96, 48, 0.5L, TSizeUnits::Percent, "100%"},
        {144, 72, 96, 48, 1, TSizeUnits::Dpi, "64dpi"},
        {100, 50, 96, 48, 1, TSizeUnits::Percent, "104%"},
        {96, 96, 96, 48, 1, TSizeUnits::Percent, "----"}, // stretched unevenly
        {96, 48, 0, 48, 1, TSizeUnits::Percent, "----"},  // no source
        {0, 0, 96, 48, 1, TSizeUnits::Dpi, "----"},       // no placed size: no dpi either
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacedSizeText(c.w, c.h, c.sw, c.sh, c.scale, c.units), QString::fromUtf8(c.text)) << c.text;
}

TEST(SizeCombo, FreeEntryIsTotal) {
    // Only the leading integer of the typed text counts; a percent must be 1 to 999 and a dpi must
    // be positive.
    struct Case {
        const char* typed;
        TSizeUnits units;
        std::optional<QString> text;
    } cases[] = {
        {"150", TSizeUnits::Percent, "150%"},
        {" 33abc", TSizeUnits::Percent, "33%"},
        {"999", TSizeUnits::Percent, "999%"},
        {"1000", TSizeUnits::Percent, std::nullopt},
        {"0", TSizeUnits::Percent, std::nullopt},
        {"abc", TSizeUnits::Percent, std::nullopt},
        {"-5", TSizeUnits::Percent, std::nullopt},
        {"300", TSizeUnits::Dpi, "300dpi"},
        {"0", TSizeUnits::Dpi, std::nullopt},
        {"-96", TSizeUnits::Dpi, std::nullopt},
        {"99999999999", TSizeUnits::Dpi, std::nullopt}, // would print below one percent
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeEntrySizeText(QString::fromUtf8(c.typed), c.units), c.text) << c.typed;
    EXPECT_EQ(LeadingInteger("12x3"), 12);
}

// Only an empty size text leaves the input box without a default.
TEST(SizeCombo, FreeEntryDefault) {
    // The unit is stripped to leave the number to start from; a text without a unit is offered as
    // it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"150%", "150"}, {"96dpi", "96"}, {"----", "----"}, {"", ""}, {"%", ""}};
    for (const auto& [text, start] : cases)
        EXPECT_EQ(FreeEntryDefault(QString::fromUtf8(text)), QString::fromUtf8(start)) << text;
}

TEST(SizeCombo, SizeChoiceLimits) {
    // 2000 pixels at 150 %: 3000 passes the transparent kinds' 2047, not the 3590.
    EXPECT_EQ(SizeChoice("150%", 2000, 100, 1, true).Result, TSizeChoiceResult::TooLarge);
    const TSizeChoiceResult bitmap = SizeChoice("150%", 2000, 100, 1, false);
    EXPECT_EQ(bitmap.Result, TSizeChoiceResult::Apply);
    EXPECT_EQ(bitmap.Width, 3000);
    EXPECT_EQ(bitmap.Height, 150);
    // Dots per inch place by the real percentage, at the view scale.
    const TSizeChoiceResult dpi = SizeChoice("96dpi", 1000, 500, 0.5L, false);
    // 1000 by 500 pixels at 96 dpi and view scale 0.5 come out 500 by 250.
    EXPECT_EQ(dpi.Width, 500);
    EXPECT_EQ(dpi.Height, 250);
    for (const char* ignored : {"----", "自由", "0%", "0dpi", "-3dpi", "x%"})
        EXPECT_EQ(SizeChoice(QString::fromUtf8(ignored), 100, 100, 1, false).Result, TSizeChoiceResult::Ignored)
            << ignored;
    // A zero source width is ignored even with a valid size text.
    EXPECT_EQ(SizeChoice("100%", 0, 100, 1, false).Result, TSizeChoiceResult::Ignored);
}

TEST(SizeCombo, Positions) {
    const QRect s(10, 20, 700, 1000);
    const QRect b(50, 60, 100, 40);
    // Free leaves the bounds alone; the other choices keep the size and move it: top right puts x
    // at 10 + 700 - 100 = 610, and the centres at 10 + (700 - 100) / 2 = 310 and 20 + (1000 - 40)
    // / 2 = 500.
    EXPECT_EQ(PositionedBounds(TPositionChoice::Free, s, b, {}), b);
    EXPECT_EQ(PositionedBounds(TPositionChoice::TopLeft, s, b, {}), QRect(10, 20, 100, 40));
    EXPECT_EQ(PositionedBounds(TPositionChoice::TopRight, s, b, {}), QRect(610, 20, 100, 40));
    EXPECT_EQ(PositionedBounds(TPositionChoice::TopCentre, s, b, {}), QRect(310, 20, 100, 40));
    EXPECT_EQ(PositionedBounds(TPositionChoice::PaperCentre, s, b, {}), QRect(310, 500, 100, 40));
    // A square on a portrait area becomes as wide as the area.
    EXPECT_EQ(PositionedBounds(TPositionChoice::Fit, s, b, QSize(300, 300)), QRect(10, 170, 700, 700));
    // Fit scales the picture size by the smaller side ratio, centres it and drops fractions:
    // 300x100 becomes 700x233 at y = 20 + (1000 - 233) / 2 = 403. A zero side leaves the bounds
    // unchanged.
    EXPECT_EQ(PositionedBounds(TPositionChoice::Fit, s, b, QSize(300, 100)), QRect(10, 403, 700, 233));
    EXPECT_EQ(PositionedBounds(TPositionChoice::Fit, s, b, QSize(100, 300)), QRect(193, 20, 333, 1000));
    EXPECT_EQ(PositionedBounds(TPositionChoice::Fit, s, b, QSize(0, 300)), b);
    // As text, the fit of 700 over 300 is 233 %, about 41 dpi.
    EXPECT_EQ(FitSizeText(700, 300, 1, TSizeUnits::Percent), "233%");
    EXPECT_EQ(FitSizeText(700, 300, 1, TSizeUnits::Dpi), "41dpi");
    EXPECT_EQ(FitSizeText(700, 0, 1, TSizeUnits::Dpi), "----");
    EXPECT_EQ(PositionListItems().front(), "自由座標");
}

} // namespace
