/*
 * Tests the size texts ending in % or dpi: conversion between the units, keeping a size list in
 * numeric order, rewriting a layer's text when the units switch, the starting percent of a newly
 * loaded picture within the printable area, and which texts a picture can take.
 */
#include "settings/sizetext.h"
#include "settings/layerlimits.h"

#include <gtest/gtest.h>

TEST(SizeText, ConversionsBetweenUnits) {
    struct Case { std::int32_t dpi, percent; };
    // Percent is close to 9600 over dpi, rounded: 360 dpi gives 27 and 300 gives 32.
    for (const Case& c : {Case{24, 400}, Case{48, 200}, Case{96, 100}, Case{300, 32}, Case{360, 27}, Case{1200, 8}})
        EXPECT_EQ(DpiToPercent(c.dpi), c.percent) << c.dpi;
    // The reverse rounds too: 999 % gives 9.6, rounded to 10 dpi.
    for (const Case& c : {Case{1200, 8}, Case{384, 25}, Case{96, 100}, Case{64, 150}, Case{24, 400}, Case{10, 999}})
        EXPECT_EQ(PercentToDpi(c.percent), c.dpi) << c.percent;
    // The real percent of 96 dpi is slightly over 100, so 96 dpi and 100 % are not exactly one
    // size.
    EXPECT_NEAR(static_cast<double>(*DpiToRealPercent(96)), 100.00032, 1e-9);
    for (std::int32_t bad : {0, -5}) {
        EXPECT_FALSE(DpiToPercent(bad));
        EXPECT_FALSE(PercentToDpi(bad));
        EXPECT_FALSE(DpiToRealPercent(bad));
    }
    EXPECT_FALSE(RealPercentToDpi(0));
}

TEST(SizeText, InsertKeepsNumericOrder) {
    QStringList list = SizeListItems(TSizeUnits::Percent);
    const QStringList presets = list;
    // A text already in the list returns its index and adds nothing; "----" returns -1.
    EXPECT_EQ(InsertSizeText(list, "150%"), presets.indexOf("150%"));
    EXPECT_EQ(list, presets);
    EXPECT_EQ(InsertSizeText(list, "----"), -1);
    EXPECT_EQ(list, presets);
    const int at = InsertSizeText(list, "33%");
    EXPECT_EQ(list[at - 1], "25%");
    EXPECT_EQ(list[at + 1], "50%");
    InsertSizeText(list, "999%");
    EXPECT_EQ(list.back(), "999%");

    QStringList dpi = SizeListItems(TSizeUnits::Dpi);
    InsertSizeText(dpi, "100dpi");
    // The dpi list is ordered by its dpi number, so 100 dpi lands right after 96 dpi.
    EXPECT_EQ(dpi.indexOf("100dpi"), dpi.indexOf("96dpi") + 1);

    QStringList empty;
    // On an empty list, or before a larger first item, the text goes in at 0.
    EXPECT_EQ(InsertSizeText(empty, "5%"), 0);
    QStringList small{"10%"};
    EXPECT_EQ(InsertSizeText(small, "5%"), 0);
    EXPECT_EQ(small, (QStringList{"5%", "10%"}));
}

TEST(SizeText, LayerTextsFollowTheUnitSwitch) {
    struct Case { const char* in; TSizeUnits units; const char* out; };
    // Conversion goes through the whole percent, so 150 % becomes 64 dpi; a zero or unreadable
    // number gives "----".
    const Case cases[] = {
        {"150%", TSizeUnits::Dpi, "64dpi"}, {"100%", TSizeUnits::Dpi, "96dpi"},
        {"96dpi", TSizeUnits::Percent, "100%"}, {"100%", TSizeUnits::Percent, "100%"},
        {"----", TSizeUnits::Percent, "----"}, {"0%", TSizeUnits::Dpi, "----"},
        {"abc%", TSizeUnits::Dpi, "----"}, {"0dpi", TSizeUnits::Percent, "----"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertSizeText(c.in, c.units), c.out) << c.in;
    EXPECT_EQ(SizeTextForPercent(150, TSizeUnits::Dpi), "64dpi");
    EXPECT_EQ(SizeTextForPercent(19, TSizeUnits::Percent), "19%");
}

TEST(SizeText, InitialPercentOfANewImage) {
    struct Case { std::int32_t w, h, paperPercent; bool resize; const char* def; std::int32_t expected; };
    // The printable area is 767 by 1081. The default size is lowered until the picture fits its
    // share of the paper, and fractions are dropped: 4000 wide gives 767 / 4000 = 19 %, and at
    // half the paper 1000 wide gives 38 %. With LoadResize the long side first shrinks to 1024.
    const Case cases[] = {
        {4000, 3000, 100, false, "100%", 19},
        {1000, 500, 100, false, "100%", 76},
        {500, 400, 100, false, "100%", 100},
        {1000, 500, 50, false, "100%", 38},
        {500, 400, 100, false, "50%", 50},
        {500, 400, 100, false, "48dpi", 153},          // 200 % would pass the paper
        {0, 400, 100, false, "100%", 100},
        {500, 0, 100, false, "100%", 100},
        {1, 1, 100, false, "8%", 100},                 // a picture that would vanish keeps 100 %
        {600, 800, 100, true, "100%", 100},            // under LoadResizeSize
        {2000, 1000, 100, true, "100%", 38},           // the width hits 1024 first, then the paper
        {1000, 2000, 100, true, "100%", 51},           // the height hits 1024 and then fits the paper
        {500, 1500, 100, false, "100%", 72},           // the height fits the paper
        {101, 1, 100, false, "2147483647%", 759},      // past 32 bits before the paper
        {30000000, 1, 100, false, "1dpi", 0},          // a legal row at the largest dpi size
        {1, 1, 100, false, "419430399%", 76700},       // the largest size a picture can take
    };
    // 101 pixels at 2147483647 % would overflow 32 bits, yet still give 767 / 101 = 759 %; the
    // largest takeable percent on one pixel stops at the paper, 76700.
    for (const Case& c : cases) {
        TInitialSizeInput in;
        in.Width = c.w;
        in.Height = c.h;
        in.PrintableWidth = 767;
        in.PrintableHeight = 1081;
        in.LoadPaperPercent = c.paperPercent;
        in.LoadResize = c.resize;
        in.DefaultSize = QString::fromLatin1(c.def);
        EXPECT_EQ(GetInitialPercent(in), c.expected) << c.w << "x" << c.h << " " << c.def;
    }
}

// The sizes a picture can take, beside each end: from 1 % (19200 dpi, the last whose
// whole percent is 1) to the size at which one pixel reaches the longest side an element
// may have.
TEST(SizeText, TakeableSizesEndWhereNoPictureCanTakeThem) {
    // MaxTakeablePercent is the last whole percent at which one pixel stays within
    // MaxPlacedLength: 419430399 passes and 419430400 fails. Decimals such as "12.5%" are refused.
    EXPECT_EQ(MaxTakeablePercent, MaxPlacedLength * 100 + 99);
    const std::pair<const char*, bool> cases[] = {
        {"1%", true},           {"0%", false},          {"-5%", false},
        {"419430399%", true},   {"419430400%", false},  {"2147483647%", false},
        {"1dpi", true},         {"0dpi", false},        {"19200dpi", true},
        {"19201dpi", false},    {"12.5%", false},       {"----", false},
        {"自由", false},
    };
    for (const auto& [text, takeable] : cases)
        EXPECT_EQ(SizeTextTakeable(QString::fromUtf8(text)), takeable) << text;
}
