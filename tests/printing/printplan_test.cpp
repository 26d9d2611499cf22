#include "printing/printplan.h"

#include <gtest/gtest.h>

namespace {

// A page of layers: kind, rectangle and z-position of each slot given.
struct TLayerSpec {
    int Slot;
    TLayerKind Kind;
    QRect Rect;
    int Position;
};

void place(TDocument& doc, const std::vector<TLayerSpec>& layers) {
    for (const TLayerSpec& s : layers) {
        TLayer& l = doc.Layers[s.Slot];
        l.Existence = 1;
        l.LayerType = s.Kind;
        l.ImgX = s.Rect.x();
        l.ImgY = s.Rect.y();
        l.ImgW = s.Rect.width();
        l.ImgH = s.Rect.height();
        l.ImgPosition = s.Position;
    }
}

const QSize kPage(794, 1123);

TEST(PrintPlanTest, OutsideWarningAllowsOnePixelPastTheRightAndBottomEdges) {
    const QRect s(13, 11, 767, 1081);
    struct Case {
        QRect element;
        bool outside;
    } cases[] = {
        {QRect(13, 11, 768, 1082), false},  // right edge exactly S.Left + S.Width + 1
        {QRect(13, 11, 769, 1082), true},   // one pixel more
        {QRect(13, 11, 768, 1083), true},
        {QRect(12, 11, 10, 10), true},      // left of the area
        {QRect(13, 10, 10, 10), true},      // above it
        {QRect(100, 100, 10, 10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiesOutsidePrintable(c.element, s), c.outside) << c.element.x() << "," << c.element.width();
}

TEST(PrintPlanTest, OutsideWarningLooksAtLayersOnlyWhenTheyPrint) {
    TDocument doc;
    place(doc, {{3, lkImage, QRect(700, 20, 200, 50), 1}});
    const QRect s(13, 11, 767, 1081), inside(20, 20, 10, 10);
    EXPECT_EQ(FirstElementOutside(doc, pmAllLayers, inside, true, s), 3);
    EXPECT_EQ(FirstElementOutside(doc, pmWorkingOnly, inside, true, s), std::nullopt);
    EXPECT_EQ(FirstElementOutside(doc, pmWorkingOnly, QRect(0, 0, 10, 10), true, s), 0);
    // A working element whose view is hidden is not tested.
    EXPECT_EQ(FirstElementOutside(doc, pmWorkingOnly, QRect(0, 0, 10, 10), false, s), std::nullopt);
}

TEST(PrintPlanTest, CandidatesOverlapFlagsAndUnion) {
    TDocument doc;
    doc.Layers[0].LayerType = lkImage;
    place(doc, {
                   {1, lkImage, QRect(100, 100, 100, 100), 1},   // under layer 2, touching at x = 200
                   {2, lkImage, QRect(200, 150, 50, 50), 2},     // under nothing that touches it
                   {3, lkText, QRect(120, 120, 30, 30), 3},      // a text: above 1, no candidate
                   {4, lkText, QRect(400, 400, 20, 20), 4},      // a text under the working element
                   {5, lkFigure, QRect(600, 600, 20, 20), 5},    // alone at the top
               });
    const QRect image1(410, 410, 40, 40);
    const TPrintPlan plan = PlanPrintPage(doc, pmAllLayers, image1, kPage);
    EXPECT_TRUE(plan.Candidate[0]);
    EXPECT_TRUE(plan.Candidate[1]);
    EXPECT_FALSE(plan.Candidate[3]);
    EXPECT_TRUE(plan.Candidate[5]);
    EXPECT_TRUE(plan.Overlapped[1]);   // edges included
    EXPECT_FALSE(plan.Overlapped[2]);
    EXPECT_FALSE(plan.Overlapped[3]);  // a text above is no candidate
    EXPECT_TRUE(plan.Overlapped[4]);   // the working element lies above every layer
    EXPECT_FALSE(plan.Overlapped[5]);
    ASSERT_TRUE(plan.Union);
    EXPECT_EQ(*plan.Union, QRect(100, 100, 520, 520));  // texts do not widen it
    EXPECT_EQ(plan.Total, 6);
    EXPECT_EQ(plan.Order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(plan.NeedsWorkBitmap());
    // Only the working element prints: nothing is ever composed over the work bitmap.
    const TPrintPlan working = PlanPrintPage(doc, pmWorkingOnly, image1, kPage);
    EXPECT_EQ(working.Total, 1);
    EXPECT_TRUE(working.Order.empty());
    EXPECT_FALSE(working.NeedsWorkBitmap());
}

TEST(PrintPlanTest, APageOfTextsHasNoCandidateAndNoFlags) {
    TDocument doc;
    doc.Layers[0].LayerType = lkText;
    place(doc, {{1, lkText, QRect(0, 0, 500, 500), 1}, {2, lkText, QRect(10, 10, 50, 50), 2}});
    const TPrintPlan plan = PlanPrintPage(doc, pmAllLayers, QRect(0, 0, 400, 400), kPage);
    EXPECT_FALSE(plan.Union);
    EXPECT_FALSE(plan.Overlapped[1]);
    EXPECT_FALSE(plan.NeedsWorkBitmap());
}

TEST(PrintPlanTest, LayersAboveAGapInTheZOrderAreNotPrinted) {
    TDocument doc;
    place(doc, {{1, lkImage, QRect(0, 0, 1, 1), 1},
                {2, lkImage, QRect(0, 0, 1, 1), 2},
                {3, lkImage, QRect(0, 0, 1, 1), 4},
                {4, lkImage, QRect(0, 0, 1, 1), 5}});
    EXPECT_EQ(PlanPrintPage(doc, pmAllLayers, QRect(), kPage).Order, (std::vector<int>{1, 2}));
    // A slot no longer in use that kept its position is passed over, and the count goes on.
    doc.Layers[6].ImgPosition = 3;
    EXPECT_EQ(PlanPrintPage(doc, pmAllLayers, QRect(), kPage).Order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(PrintPlanTest, ScalesAndMappingToThePrinter) {
    const TPrinterScales s = PrinterScalesFor(600, 600, 100, 1);
    EXPECT_DOUBLE_EQ(s.X, 6.25);
    const TPrinterScales half = PrinterScalesFor(600, 300, 100, 0.5L);
    EXPECT_DOUBLE_EQ(half.X, 12.5);
    EXPECT_DOUBLE_EQ(half.Y, 6.25);
    // Trunc of each value, less the printable area's offset.
    EXPECT_EQ(MapToPrinter(QRect(13, 11, 101, 3), s, QPoint(40, 50)), QRect(81 - 40, 68 - 50, 631, 18));
}

TEST(PrintPlanTest, TheWorkBitmapNeverReachesPastThePage) {
    const TPrinterScales s = PrinterScalesFor(1200, 1200, 100, 1);
    const QSize a4(9921, 14031);
    // An element far off the page: the union spans 60000 page pixels, the bitmap only the page.
    EXPECT_EQ(WorkBitmapBox(QRect(-30000, 100, 60000, 200), s, QPoint(), a4), QRect(0, 1250, 9921, 2500));
    EXPECT_EQ(WorkBitmapBox(QRect(10, 10, 20, 20), s, QPoint(), a4), QRect(125, 125, 250, 250));
    EXPECT_TRUE(WorkBitmapBox(QRect(900, 10, 20, 20), s, QPoint(), a4).isEmpty());
}

TEST(PrintPlanTest, TextBands) {
    struct Case {
        int height, rows;
        std::vector<std::int32_t> bandRows;
        int first;
        std::vector<std::int32_t> percents;
    } cases[] = {
        {2000, 800, {800, 800, 400}, 41, {82, 100, 100}},
        {1600, 800, {800, 800, 0}, 51, {100, 100, 100}},   // the last band has no rows
        {1, 800, {1, 0}, 100, {100, 100}},                 // clamped to the element
        {500, 0, {500, 0}, 100, {100, 100}},               // below 1: the default, clamped
        {900, -5, {800, 100}, 89, {100, 100}},
        {3, 1, {1, 1, 1, 0}, 34, {68, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        const TTextBandPlan plan = PlanTextBands(c.height, c.rows);
        EXPECT_EQ(plan.Rows, c.bandRows) << c.height << "/" << c.rows;
        EXPECT_EQ(plan.FirstPercent, c.first) << c.height << "/" << c.rows;
        EXPECT_EQ(plan.Percents, c.percents) << c.height << "/" << c.rows;
    }
    EXPECT_TRUE(PlanTextBands(0, 800).Rows.empty());
    EXPECT_EQ(BandRowsFor(2147483647, 1700), 1700);
    EXPECT_EQ(BandRowsFor(800, 1700), 800);
}

TEST(PrintPlanTest, ProgressTexts) {
    EXPECT_EQ(PrintProgressText(pmAllLayers, 2, 5), QStringLiteral("印刷データを作成中(2/5)"));
    EXPECT_EQ(PrintProgressText(pmWorkingOnly, 1, 1), QStringLiteral("印刷データを作成中"));
}

TEST(PrintPlanTest, FontsKeepWholePointsAcrossResolutions) {
    struct Case {
        int a, b, c, result;
    } muldiv[] = {{11, 72, 96, 8}, {-11, 72, 96, -8}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 1, 0, -1}};
    for (const Case& m : muldiv)
        EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.result) << m.a << "*" << m.b << "/" << m.c;
    // -11 pixels at 96 dpi is 8 points, 67 pixels at 600 dpi (not 68.75).
    EXPECT_EQ(FontHeightAcross(-11, 96, 600), -67);
    EXPECT_EQ(FontHeightAcross(-20, 96, 600), -125);
    EXPECT_EQ(FontHeightAcross(24, 96, 600), 150);
    EXPECT_EQ(FontHeightAcross(-13, 96, 96), -13);
}

} // namespace
