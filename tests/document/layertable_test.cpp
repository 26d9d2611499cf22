#include "document/layertable.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Uses the slots of the map with the positions given.
void place(TDocument& doc, const std::map<int, int>& positions) {
    for (const auto& [slot, position] : positions) {
        doc.Layers[slot].Existence = 1;
        doc.Layers[slot].ImgPosition = position;
    }
}

std::map<int, int> positionsOfUsed(const TDocument& doc) {
    std::map<int, int> result;
    for (int n = 1; n <= LastLayer; ++n)
        if (doc.Layers[n].Existence == 1)
            result[n] = doc.Layers[n].ImgPosition;
    return result;
}

} // namespace

TEST(LayerCount, CountsTheWorkingElementOnlyOnceSomethingIsLoaded) {
    TDocument doc;
    EXPECT_EQ(GetLayerCount(doc), 0);
    EXPECT_EQ(GetLayerCountText(doc), QString());

    // Free slots with stale data never count, and an image without a caption is
    // "nothing loaded" whatever the slots hold.
    doc.Layers[7].ImgPosition = 3;
    place(doc, {{4, 1}});
    EXPECT_EQ(GetLayerCount(doc), 0);

    // A text or figure working element exists as soon as it has a caption.
    doc.Layers[4].Existence = 0;
    doc.Layers[0].LayerType = lkFigure;
    doc.ElementCaption = QStringLiteral("図形レイヤー");
    EXPECT_EQ(GetLayerCount(doc), 1);
    EXPECT_EQ(GetLayerCountText(doc), QStringLiteral("レイヤー数1"));

    place(doc, {{1, 1}, {102, 2}});
    EXPECT_EQ(GetLayerCount(doc), 3);
    EXPECT_EQ(GetLayerCountText(doc), QStringLiteral("レイヤー数3"));
}

// Closing asks only for a page that holds something and was changed since its last save
// or load; a layer alone, under a working image not yet loaded, is something.
TEST(PageHasUnsavedChanges, AChangedPageThatHoldsSomething) {
    const struct {
        const char* page;
        bool changed, caption, layer, expected;
    } cases[] = {
        {"empty, changed", true, false, false, false},
        {"picture, unchanged", false, true, false, false},
        {"picture, changed", true, true, false, true},
        {"layer only, changed", true, false, true, true},
        {"layer only, unchanged", false, false, true, false},
    };
    for (const auto& c : cases) {
        TDocument doc;
        doc.PageChanged = c.changed;
        if (c.caption)
            doc.ElementCaption = QStringLiteral("a.jpg");
        if (c.layer)
            place(doc, {{5, 1}});
        EXPECT_EQ(PageHasUnsavedChanges(doc), c.expected) << c.page;
    }
}

TEST(ChangeZOrder, RemovingALayerClosesTheGapAndTheTopmostIsTakenOut) {
    TDocument doc;
    place(doc, {{5, 1}, {2, 2}, {9, 3}});
    EXPECT_EQ(ChangeZOrder(doc.Layers, 3, 2), -1);
    EXPECT_EQ(doc.Layers[2].ImgPosition, 0);
    EXPECT_EQ(doc.Layers[5].ImgPosition, 1);
    EXPECT_EQ(doc.Layers[9].ImgPosition, 2);

    TDocument other;
    place(other, {{5, 1}, {2, 2}, {9, 3}});
    EXPECT_EQ(ChangeZOrder(other.Layers, 2, 0), 9);
    EXPECT_EQ(other.Layers[9].ImgPosition, 0);
    EXPECT_EQ((positionsOfUsed(other)), (std::map<int, int>{{2, 2}, {5, 1}, {9, 0}}));

    // Op 2 with a slot removes like op 3.
    EXPECT_EQ(ChangeZOrder(other.Layers, 2, 5), -1);
    EXPECT_EQ(other.Layers[2].ImgPosition, 1);
}

TEST(ChangeZOrder, EdgeCasesLeaveTheOtherLayersAlone) {
    TDocument doc;
    // Nothing used: taking the topmost returns 0 and changes nothing.
    doc.Layers[3].ImgPosition = 4; // a free slot's stale position
    EXPECT_EQ(ChangeZOrder(doc.Layers, 2, 0), 0);
    EXPECT_EQ(doc.Layers[3].ImgPosition, 4);

    // Equal positions (only a loaded file brings them): the lower slot is the topmost.
    place(doc, {{8, 2}, {6, 2}, {1, 1}});
    EXPECT_EQ(ChangeZOrder(doc.Layers, 2, 0), 6);

    // Used layers without a position (from a loaded file) are still layers: taking the
    // topmost returns the lowest of them, never 0.
    TDocument unplaced;
    place(unplaced, {{7, 0}, {4, 0}});
    EXPECT_EQ(ChangeZOrder(unplaced.Layers, 2, 0), 4);

    // Removing a layer without a position moves nobody.
    TDocument flat;
    place(flat, {{1, 1}, {2, 2}, {3, 0}});
    ChangeZOrder(flat.Layers, 3, 3);
    EXPECT_EQ((positionsOfUsed(flat)), (std::map<int, int>{{1, 1}, {2, 2}, {3, 0}}));

    // Slots outside 1..102 and unknown operations change nothing.
    for (const auto& [op, slot] : std::vector<std::pair<int, int>>{{1, 0}, {1, 103}, {3, -1}, {6, 200}, {4, 1}, {5, 2}, {0, 1}})
        EXPECT_EQ(ChangeZOrder(flat.Layers, op, slot), -1) << op << " " << slot;
    EXPECT_EQ((positionsOfUsed(flat)), (std::map<int, int>{{1, 1}, {2, 2}, {3, 0}}));
}

TEST(ChangeZOrder, PuttingOnTopAndAboveAll) {
    TDocument doc;
    place(doc, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // Above all: one more than the highest used position.
    doc.Layers[10].Existence = 1;
    EXPECT_EQ(ChangeZOrder(doc.Layers, 6, 10), -1);
    EXPECT_EQ(doc.Layers[10].ImgPosition, 5);

    // On top: the number of used layers, the layer itself counted even before its
    // Existence is set.
    EXPECT_EQ(ChangeZOrder(doc.Layers, 1, 11), -1);
    EXPECT_EQ(doc.Layers[11].ImgPosition, 6);
}

TEST(FigureAttrs, ResetSaveAndRestoreMoveTheTenAttributesAndTheFontButNotItsHeight) {
    TDocument doc;
    TLayer& working = doc.Layers[0];
    working.Figure = TFigureAttrs{3, 1, 0x00123456, 2.25, 1, 0x00ABCDEF, 40, 1, 4, 120};
    working.Text.Font = TFontAttrs{QStringLiteral("IPAGothic"), fsBold | fsItalic, -30, 0x000000FF};
    doc.Layers[5].Text.Font.Height = -12;

    SaveFigureAttrs(doc, 0);
    RestoreFigureAttrs(doc, 5);
    EXPECT_EQ(doc.Layers[5].Figure, working.Figure);
    EXPECT_EQ(doc.Layers[5].Text.Font, (TFontAttrs{QStringLiteral("IPAGothic"), fsBold | fsItalic, -12, 0x000000FF}));
    EXPECT_EQ(doc.HeldFigureAttrs.Attrs, working.Figure);
    EXPECT_EQ(doc.HeldFigureAttrs.FontName, QStringLiteral("IPAGothic"));

    ResetFigureAttrs(doc, 5);
    const TFigureAttrs& reset = doc.Layers[5].Figure;
    EXPECT_EQ(reset, TFigureAttrs{});
    EXPECT_EQ(reset.BoxBrushColor, 0x00FF7F3Fu); // red 63, green 127, blue 255
    EXPECT_EQ(reset.BoxPenWidthMm, 0.5);
    EXPECT_EQ(reset.BoxRoundDegree, 48);
    EXPECT_EQ(doc.Layers[5].Text.Font, (TFontAttrs{QStringLiteral("ＭＳ Ｐゴシック"), 0, -12, 0}));
    // The held copy is a copy: resetting the element leaves it alone.
    EXPECT_EQ(doc.HeldFigureAttrs.Attrs.BoxRoundDegree, 120);
}
