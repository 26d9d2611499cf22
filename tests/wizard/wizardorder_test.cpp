#include "wizard/wizardorder.h"

#include <gtest/gtest.h>

namespace {

struct OrderFixture {
    TLayerTable layers;
    TWizardData data;
    void image(int e, const char* name, int wzPrint) {
        layers[e].FileNameL = QString::fromUtf8(name);
        layers[e].WzPrint = wzPrint;
        data[e].WzUsed = 1;
    }
    std::vector<int> order() const {
        std::vector<int> result;
        for (int k = 0; k < ElementCount && data.WzOrder[std::size_t(k)] >= 0; ++k)
            result.push_back(data.WzOrder[std::size_t(k)]);
        return result;
    }
};

// Images that had a place keep their order with the gaps closed; the others follow by
// name without regard to case, equal names by element number; unused elements lose theirs.
TEST(WizardOrderTest, KeptPlacesFirstThenNewImagesByName) {
    OrderFixture f;
    f.image(0, "zeta.jpg", -1);
    f.image(1, "b.jpg", 7);
    f.image(2, "Alpha.jpg", -1);
    f.image(3, "a.jpg", 2);
    f.image(4, "beta.jpg", -1);
    f.image(5, "alpha.JPG", -1);
    f.layers[6].WzPrint = 0; // a text layer that once had a place
    const QStringList names = BuildImageOrder(f.layers, f.data);
    EXPECT_EQ(f.order(), (std::vector<int>{3, 1, 2, 5, 4, 0}));
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "Alpha.jpg", "alpha.JPG", "beta.jpg", "zeta.jpg"}));
    EXPECT_EQ(f.layers[3].WzPrint, 0);
    EXPECT_EQ(f.layers[1].WzPrint, 1);
    EXPECT_EQ(f.layers[0].WzPrint, 5);
    EXPECT_EQ(f.layers[6].WzPrint, -1);
    EXPECT_EQ(ElementAtOrder(f.layers, 2), 2);
}

// Equal or negative places only come from a damaged edit-data file: equal ones are
// ranked by element number, those below -1 count as none.
TEST(WizardOrderTest, DamagedPlacesAreRankedBySlot) {
    OrderFixture f;
    f.image(4, "d.jpg", 1);
    f.image(2, "b.jpg", 1);
    f.image(3, "c.jpg", 0);
    f.image(1, "a.jpg", -5);
    BuildImageOrder(f.layers, f.data);
    EXPECT_EQ(f.order(), (std::vector<int>{3, 2, 4, 1}));
    EXPECT_EQ(f.layers[4].WzPrint, 2);
    EXPECT_EQ(ElementAtOrder(f.layers, 1), 2);
}

TEST(WizardOrderTest, CommitWritesTheListedRowsOnly) {
    OrderFixture f;
    for (int e = 1; e <= 3; ++e)
        f.image(e, "x", e - 1);
    BuildImageOrder(f.layers, f.data);
    std::swap(f.data.WzOrder[0], f.data.WzOrder[2]);
    CommitImageOrder(f.layers, f.data, 2);
    EXPECT_EQ(f.layers[3].WzPrint, 0);
    EXPECT_EQ(f.layers[2].WzPrint, 1);
    EXPECT_EQ(f.layers[1].WzPrint, 0); // row 2 lies beyond the rows given
}

} // namespace
