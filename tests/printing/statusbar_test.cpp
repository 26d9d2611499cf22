/*
 * Checks the four status bar panels (pixel size, printed size in centimetres, print ratio or dot
 * density, layer count) built from a plain input record and optional printer metrics, and checks
 * the centimetre formatter on its own.
 */
#include "printing/statusbar.h"

#include <gtest/gtest.h>

TEST(StatusBar, AnImageOnA600DotPrinter) {
    TStatusInput in;
    in.Image1Visible = true;
    in.HasCaption = true;
    in.Image1Width = 96;
    in.Image1Height = 48;
    in.SourceWidth = 96;
    in.SourceHeight = 48;
    in.LayerCountText = "レイヤー数1";
    const TPrinterMetrics printer{600, 600, 100};
    auto panels = StatusBarTexts(in, printer);
    EXPECT_EQ(panels[0], "画像サイズ(Pixel) 96x48");
    EXPECT_EQ(panels[1], "印刷サイズ(cm) 2.5x1.3");
    EXPECT_EQ(panels[2], "画像印刷比 100% x100%");
    EXPECT_EQ(panels[3], "レイヤー数1");
    // With Dpi units the third panel shows 96 dpi for a 96-pixel source placed at 96 pixels, the
    // same placement that reads as 100 % above.
    in.Units = TSizeUnits::Dpi;
    EXPECT_EQ(StatusBarTexts(in, printer)[2], "ドット密度 96dpi x96dpi");
    in.Units = TSizeUnits::Percent;
    in.Image1Height = 96; // stretched unevenly
    EXPECT_EQ(StatusBarTexts(in, printer)[2], "画像印刷比 100% x200%");
}

TEST(StatusBar, TextsFiguresAndNothing) {
    TStatusInput text;
    text.LayerType = 1;
    text.RichEditWidth = 120;
    text.RichEditHeight = 40;
    text.Image1Width = 120;
    text.Image1Height = 40;
    auto panels = StatusBarTexts(text, std::nullopt);
    EXPECT_EQ(panels[0], "画像サイズ(Pixel) 120x40");
    EXPECT_EQ(panels[1], "印刷サイズ(cm) 3.2x1.1"); // no printer: 360 dpi
    EXPECT_EQ(panels[2], "");

    TStatusInput nothing;
    nothing.Image1Visible = true;
    // A default record gives four blank panels even with the image visible, and so does a
    // captioned image whose source size is zero.
    for (const QString& s : StatusBarTexts(nothing, std::nullopt))
        EXPECT_TRUE(s.isEmpty());
    TStatusInput zeroSource;
    zeroSource.Image1Visible = zeroSource.HasCaption = true;
    zeroSource.Image1Width = 10;
    for (const QString& s : StatusBarTexts(zeroSource, std::nullopt))
        EXPECT_TRUE(s.isEmpty());
    // The vertical length reads the second printer figure: with 300 instead of 600, the same 576
    // comes out about twice as long.
    EXPECT_EQ(FormatPrintSizeCm(576, TStatusAxis::Horizontal, TPrinterMetrics{600, 300, 100}), "2.5");
    EXPECT_EQ(FormatPrintSizeCm(576, TStatusAxis::Vertical, TPrinterMetrics{600, 300, 100}), "5.1");
}
