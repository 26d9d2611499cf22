/*
 * Checks how TQuickRep turns paper millimetres, screen pixels per inch and a zoom percentage into
 * page pixels, and which of its setters take effect.
 */
#include "platform/quickrep.h"

#include <gtest/gtest.h>

TEST(QuickRep, PixelSizesFollowPaperScreenAndZoom) {
    struct Case {
        Real ppi;
        int zoom;
        Real widthMm, lengthMm;
        int width, height;
    };
    // Pixels are millimetres / 25.4 × ppi × zoom / 100, rounded to nearest. 210 mm at 96 ppi is
    // 793.7, so 794. At zoom 80 it is 634.96, so 635. At 120 ppi and zoom 80 it comes back to 794.
    const Case cases[] = {
        {96, 100, 210, 297, 794, 1123},  // A4
        {96, 80, 210, 297, 635, 898},
        {120, 80, 210, 297, 794, 1123},  // 120 ppi screens run at zoom 80
        {96, 40, 210, 297, 317, 449},    // reduced mode halves the zoom
        {96, 100, 100, 148, 378, 559},   // postcard
        {96, 300, 210, 297, 2381, 3368},
    };
    for (const Case& c : cases) {
        TQuickRep page(c.ppi);
        page.SetPaperSizeCustom();
        page.SetPageValue(TQuickRep::Width, c.widthMm);
        page.SetPageValue(TQuickRep::Length, c.lengthMm);
        page.SetZoom(c.zoom);
        EXPECT_EQ(page.PixelWidth(), c.width) << c.ppi << " " << c.zoom << " " << double(c.widthMm);
        EXPECT_EQ(page.PixelHeight(), c.height) << c.ppi << " " << c.zoom << " " << double(c.lengthMm);
    }
}

TEST(QuickRep, WidthAndLengthNeedCustomPaperAndZoomStaysIn1To300) {
    TQuickRep page;
    EXPECT_EQ(page.PixelWidth(), 794); // starts as A4
    page.SetPageValue(TQuickRep::Width, 100);
    page.SetPageValue(TQuickRep::TopMargin, 12.5L);
    // Width is ignored while the paper is not custom, but a margin is taken at once.
    EXPECT_EQ(page.PageValue(TQuickRep::Width), 210);
    EXPECT_EQ(page.PageValue(TQuickRep::TopMargin), 12.5L);
    EXPECT_EQ(page.PageValue(6), 0);

    page.SetPaperSizeCustom();
    page.SetPageValue(TQuickRep::Width, 100);
    EXPECT_EQ(page.PageValue(TQuickRep::Width), 100);
    EXPECT_EQ(page.PixelWidth(), 378);

    // None of these zooms is accepted and 100 stays. Clamping would have left 300 after 1000.
    for (int zoom : {0, -5, 301, 1000})
        page.SetZoom(zoom);
    EXPECT_EQ(page.Zoom(), 100);
    page.SetZoom(1);
    EXPECT_EQ(page.Zoom(), 1);
    // 377.95 px times 1% is 3.78, which rounds up rather than truncating.
    EXPECT_EQ(page.PixelWidth(), 4); // 3.78 px
    page.SetZoom(300);
    EXPECT_EQ(page.Zoom(), 300);
}
