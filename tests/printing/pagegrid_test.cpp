/*
 * Checks GridLines, which lists, for a page length in pixels, the line positions and, at full
 * scale, each line's number and half-line position, with neither at reduced scale.
 */
#include "printing/pagegrid.h"

#include <gtest/gtest.h>

TEST(PageGrid, FullScaleLinesNumbersAndHalfLines) {
    const auto rows = GridLines(1123, true); // an A4 page at 96 ppi
    const int expected[] = {0, 37, 75, 113, 151, 189, 227, 264};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rows[i].Position, expected[i]) << i;
    // The line at 0 carries no number, marked -1; numbering starts at the first centimetre.
    EXPECT_EQ(rows[0].Number, -1);
    EXPECT_EQ(rows[1].Number, 1);
    EXPECT_EQ(rows[1].HalfPosition, 56);
    EXPECT_EQ(rows.back().Position, 1097);
    EXPECT_EQ(rows.back().Number, 29);

    const auto columns = GridLines(794, true);
    EXPECT_EQ(columns.back().Position, 794); // lies on the edge: drawn, its number outside
    EXPECT_EQ(columns.back().Number, 21);
}

TEST(PageGrid, ReducedScaleHasLinesOnly) {
    const auto rows = GridLines(561, false);
    const int expected[] = {0, 18, 37, 56};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i].Position, expected[i]) << i;
    EXPECT_EQ(rows[12].Position, 227); // twelve half-size centimetres
    EXPECT_EQ(rows[13].Position, 245);
    for (const TGridLine& l : rows) {
        EXPECT_EQ(l.Number, -1);
        EXPECT_EQ(l.HalfPosition, -1);
    }
    // An empty length still yields the line at 0.
    EXPECT_EQ(GridLines(0, true).size(), 1u);
}
