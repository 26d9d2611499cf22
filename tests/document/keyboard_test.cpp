#include "document/keyboard.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(KeyboardUndo, CtrlZAndCtrlYWalkTheTickedItem) {
    struct Case {
        int checked, listed;
        bool redo;
        int target;
    };
    const Case cases[] = {
        {1, 3, false, 0},   // undo from step 1: the picture as loaded
        {3, 3, false, 2},
        {0, 3, false, -1},  // nothing before the picture as loaded
        {-1, 3, false, -1},
        {1, 3, true, 2},
        {3, 3, true, -1},   // the last step is ticked: nothing to redo
        {0, 3, true, 1},
        {0, 0, true, -1},   // no step listed
        {-1, 3, true, -1},
        {4, 3, false, -1},  // a tick beyond the listed items selects nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(UndoKeyTarget(c.checked, c.listed, c.redo), c.target)
            << c.checked << "/" << c.listed << (c.redo ? " redo" : " undo");
}

TEST(KeyboardArrows, StepsAtBothScales) {
    int last = 0;
    EXPECT_EQ(ArrowKeyStep(false, 1.0L, 10, last), 1);
    EXPECT_EQ(ArrowKeyStep(false, 0.5L, 10, last), 1);
    EXPECT_EQ(ArrowKeyStep(true, 1.0L, 10, last), 19);
    EXPECT_EQ(ArrowKeyStep(true, 0.75L, 10, last), 1);

    // At half scale the steps alternate whatever the coordinate, starting by its parity.
    const auto walk = [](int from, int presses) {
        int last = 0, x = from;
        std::vector<int> steps;
        for (int i = 0; i < presses; ++i) {
            const int step = ArrowKeyStep(true, 0.5L, x, last);
            steps.push_back(step);
            x += step;
        }
        return steps;
    };
    EXPECT_EQ(walk(100, 4), (std::vector<int>{10, 9, 10, 9}));
    EXPECT_EQ(walk(101, 3), (std::vector<int>{9, 10, 9}));
    EXPECT_EQ(PageKeyStep(true), 20);
    EXPECT_EQ(PageKeyStep(false), 10);
}

} // namespace
