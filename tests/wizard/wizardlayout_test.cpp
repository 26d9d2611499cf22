#include "wizard/wizardlayout.h"

#include <QColor>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

// An A4 page at view scale 1 with the usual printable frame, images placed in element
// order 1, 2, ... as order numbers 0, 1, ...; thumbnails are solid pictures whose
// loads are counted.
class WizardLayoutTest : public ::testing::Test {
protected:
    TLayerTable layers;
    TWizardData data;
    TWizardLayout layout;
    int loads = 0;

    void SetUp() override {
        data.PageSize = QSize(794, 1123);
        data.PrintableArea = QRect(13, 11, 767, 1081);
        data.WizardPreview = QImage(198, 280, QImage::Format_BGR888);
        layout.WzStretch = 0.5;
        layout.WzBaseSpace = 4;
        layout.WzRowCollect = 1;
        layout.WzRow = 3;
    }
    void images(const std::vector<QSize>& sizes) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const int e = int(i) + 1;
            layers[e].OrigWidth = sizes[i].width();
            layers[e].OrigHeight = sizes[i].height();
            layers[e].WzPrint = int(i);
            data[e].WzUsed = 1;
        }
    }
    TThumbnailLoader thumbnails() {
        return [this](int e) {
            ++loads;
            QImage t(40, 30, QImage::Format_BGR888);
            t.fill(QColor(10 * e, 100, 200));
            return t;
        };
    }
    void run() { LayoutWizardImages(data, layers, layout, thumbnails()); }
    QPoint at(int e) const { return QPoint(data[e].WzX, data[e].WzY); }
    int whitePixels() const {
        int white = 0;
        for (int y = 0; y < data.WizardPreview.height(); ++y)
            for (int x = 0; x < data.WizardPreview.width(); ++x)
                white += data.WizardPreview.pixelColor(x, y) == QColor(Qt::white);
        return white;
    }
};

TEST_F(WizardLayoutTest, NothingUsedPlacesNothingAndLeavesThePreviewWhite) {
    layers[1].OrigWidth = 500;
    layers[1].WzPrint = 0; // an order number alone does not make an image take part
    data.WizardPreview.fill(Qt::black);
    run();
    EXPECT_EQ(data.WzMaxWidth, 0);
    EXPECT_EQ(data[1].WzW, 0);
    EXPECT_EQ(whitePixels(), 198 * 280);
    EXPECT_EQ(loads, 0);
}

// Seven images in columns of three: every column is WzMaxWidth x mag wide plus the gap,
// whatever the image's own width; each row lies one pixel lower than its heights say.
TEST_F(WizardLayoutTest, AlignedRowsOfThreeThreeAndOne) {
    images({{100, 100}, {200, 140}, {400, 80}, {150, 60}, {250, 60}, {350, 60}, {300, 100}});
    run();
    EXPECT_EQ(data.WzMaxWidth, 400);
    // Columns: Trunc(200 c + 15.12 c + 13). Rows: 11; Trunc(1 + 15 + 70 + 11);
    // Trunc(2 + 85 + 15 + 30 + 11).
    const std::vector<QPoint> expected{{13, 11}, {228, 11}, {443, 11}, {13, 97},
                                       {228, 97}, {443, 97}, {13, 143}};
    for (int e = 1; e <= 7; ++e)
        EXPECT_EQ(at(e), expected[std::size_t(e - 1)]) << "image " << e;
    EXPECT_EQ(QSize(data[2].WzW, data[2].WzH), QSize(100, 70));
}

TEST_F(WizardLayoutTest, RowsThatFillThePrintableWidth) {
    layout.WzRowCollect = 0;
    layout.WzStretch = 1.0;
    layout.WzBaseSpace = 0;
    // 300 + 300 fit in 767, a third of 200 would pass it; 200 + 800 does not fit; 800
    // alone is wider than the area and gets a row of its own; 400 + 367 reaches 767
    // exactly, which already ends the row.
    images({{300, 100}, {300, 100}, {200, 100}, {800, 100}, {400, 100}, {367, 100}});
    run();
    const std::vector<QPoint> expected{{13, 11}, {313, 11}, {13, 112}, {13, 213}, {13, 314}, {13, 415}};
    for (int e = 1; e <= 6; ++e)
        EXPECT_EQ(at(e), expected[std::size_t(e - 1)]) << "image " << e;
    EXPECT_EQ(GetRowColumnCount(data, layers, layout, 0), 2);
    EXPECT_EQ(GetRowColumnCount(data, layers, layout, 3), 1);
}

TEST_F(WizardLayoutTest, ColumnCountsOfZeroOrBelowGiveOneImageARow) {
    images({{100, 100}, {100, 100}, {100, 100}});
    for (int row : {0, -2}) {
        layout.WzRow = row;
        run();
        EXPECT_EQ(at(1), QPoint(13, 11)) << row;
        EXPECT_EQ(at(2), QPoint(13, 11 + 1 + 15 + 50)) << row;
        EXPECT_EQ(at(3), QPoint(13, 11 + 2 + 2 * (15 + 50))) << row;
    }
}

struct CentringCase {
    int center, centerColumn, headerLeft;
    QPoint first, second;
};

// Block centring: pageW 794, two columns of WzMaxWidth 1000 at 0.3 with 4 mm gaps give
// xOff = Trunc(397 - 615.12 / 2) = 89. A left margin switches it off.
TEST_F(WizardLayoutTest, CentringTheBlockAndEachImage) {
    images({{1000, 500}, {600, 300}});
    layout.WzRow = 2;
    layout.WzStretch = 0.3;
    const CentringCase cases[] = {
        {1, 0, 0, {89, 11}, {404, 11}},
        // Each image in its cell as well: yc = (150 - 90) / 2, and xc = 59, not 60: 0.3
        // held as a double lies a little below 0.3, so (1000 - 600) x mag / 2 < 60.
        {1, 1, 0, {89, 11}, {463, 41}},
        {1, 0, 5, {13 + 18, 11}, {13 + 18 + 315, 11}},
        {0, 1, 0, {13, 11}, {387, 41}},
    };
    for (const CentringCase& c : cases) {
        layout.WzCenter = c.center;
        layout.WzCenterColumn = c.centerColumn;
        layout.WzHeaderLeft = c.headerLeft;
        run();
        EXPECT_EQ(at(1), c.first) << c.center << c.centerColumn << c.headerLeft;
        EXPECT_EQ(at(2), c.second) << c.center << c.centerColumn << c.headerLeft;
    }
}

TEST_F(WizardLayoutTest, CentringInACellLiftsTheLowerImageByHalfTheDifference) {
    layout.WzRow = 2;
    layout.WzCenterColumn = 1;
    images({{200, 100}, {120, 60}, {200, 100}, {120, 60}});
    run();
    // First row: yc = (50 - 30) / 2 = 10, xc = Trunc((100 - 60) / 2) = 20.
    EXPECT_EQ(at(2), QPoint(Trunc(100 + 15.12L + 13 + 20), 21));
    // Second row: the half gaps added to the row and taken off again cancel.
    EXPECT_EQ(at(3).y(), 11 + 1 + 15 + 50);
    EXPECT_EQ(at(4).y(), 11 + 1 + 15 + 50 + 10);
}

TEST_F(WizardLayoutTest, MarginsAndSpacesAddTheirMillimetres) {
    images({{200, 100}, {200, 100}, {200, 100}});
    layout.WzRow = 2;
    layout.WzHeader = 10;     // 37 px
    layout.WzRightSpace = 3;  // mm(3 c): 11, 22...
    layout.WzDownSpace = 5;   // 18 px
    run();
    EXPECT_EQ(at(1), QPoint(13, 11 + 37));
    EXPECT_EQ(at(2), QPoint(Trunc(100 + 15.12L + 13 + 11), 11 + 37));
    EXPECT_EQ(at(3), QPoint(13, Trunc(1 + 15 + 50 + 18 + 11 + 37)));
}

TEST_F(WizardLayoutTest, TilesBelowThePageOrOutsideThePreview) {
    images({{400, 300}, {4, 4}});
    layout.WzRow = 1;
    layout.WzHeader = 300; // 1134 px: the first image starts below the page
    run();
    EXPECT_GT(data[1].WzY, 1123);
    EXPECT_EQ(data[1].WzW, 200); // the rectangle is kept
    EXPECT_EQ(data[1].WzTileValid, 0);
    EXPECT_EQ(whitePixels(), 198 * 280);
    EXPECT_EQ(loads, 0);

    // A tile reaching past the left edge is clipped there, not drawn elsewhere.
    layout.WzHeader = 0;
    layout.WzHeaderLeft = -30; // left = 13 - 113
    run();
    EXPECT_LT(data[1].WzX, 0);
    EXPECT_EQ(data[1].WzTileValid, 0);
    EXPECT_NE(data.WizardPreview.pixelColor(0, 5), QColor(Qt::white));
}

TEST_F(WizardLayoutTest, ATinyImageGetsATwoByTwoTileAndAPixelOfItsOwn) {
    images({{4, 4}});
    layout.WzStretch = 0.1;
    run();
    EXPECT_EQ(QSize(data[1].WzW, data[1].WzH), QSize(1, 1));
    EXPECT_EQ(198 * 280 - whitePixels(), 4);
    EXPECT_NE(data.WizardPreview.pixelColor(Trunc(13 * (280.0f / 1123)) + 1, 3), QColor(Qt::white));
}

// A change that only moves tiles copies them from the last preview; what the preview
// shows is the same as when every thumbnail is resampled again.
TEST_F(WizardLayoutTest, MovedTilesComeFromThePreviousPreview) {
    images({{400, 300}, {300, 200}, {500, 250}});
    run();
    EXPECT_EQ(loads, 3);
    layout.WzBaseSpace = 12;
    run();
    EXPECT_EQ(loads, 3);
    const QImage cached = data.WizardPreview.copy();
    data.EmptyTileCache();
    run();
    EXPECT_EQ(loads, 6);
    EXPECT_EQ(cached, data.WizardPreview);
}

TEST_F(WizardLayoutTest, AnUnreadableThumbnailLeavesAGreyTile) {
    images({{400, 300}});
    LayoutWizardImages(data, layers, layout, [](int) { return QImage(); });
    EXPECT_EQ(data.WizardPreview.pixelColor(10, 10), QColor(0x80, 0x80, 0x80));
}

struct DefaultsCase {
    int widest, count;
    Real viewScale;
    int printableWidth;
    TSizeUnits units;
    double stretch;
    const char* text;
    int row;
};

TEST_F(WizardLayoutTest, DefaultMagnificationAndColumns) {
    const DefaultsCase cases[] = {
        {1600, 3, 1, 767, TSizeUnits::Percent, 383.0 / 1615 - 0.01, "22%", 2},
        {1600, 3, 1, 767, TSizeUnits::Dpi, 383.0 / 1615 - 0.01, "436dpi", 2},
        {1600, 3, 0.5L, 383, TSizeUnits::Percent, 383.0 / 1615 - 0.01, "22%", 2},
        {300, 3, 1, 767, TSizeUnits::Percent, 0.5, "50%", 4},
        {300, 1, 1, 767, TSizeUnits::Percent, 0.5, "50%", 1},
        {100000, 3, 1, 767, TSizeUnits::Percent, 0.01, "1%", 1},
    };
    for (const DefaultsCase& c : cases) {
        data.WzMaxWidth = c.widest;
        data.WzImageCount = c.count;
        TWizardPage page;
        page.ViewScale = c.viewScale;
        page.Printable = QRect(6, 5, c.printableWidth, 500);
        const TWizardDefaults d = DefaultWizardValues(data, page, c.units);
        EXPECT_NEAR(d.WzStretch, c.stretch, 1e-12) << c.widest;
        EXPECT_EQ(d.WzStretchText, QString::fromUtf8(c.text)) << c.widest;
        EXPECT_EQ(d.WzRow, c.row) << c.widest;
    }
    data.WzMaxWidth = 1600;
    TWizardPage page;
    page.Printable = QRect(13, 11, 767, 1081);
    EXPECT_NEAR(DefaultWizardValues(data, page, TSizeUnits::Percent).WzStretch, 0.227151, 1e-6);
}

TEST_F(WizardLayoutTest, MagnificationLimits) {
    images({{7200, 100}, {100, 100}});
    EXPECT_FALSE(WizardMagnificationFits(data, layers, 50));
    EXPECT_TRUE(WizardMagnificationFits(data, layers, 49));
    data[1].WzUsed = 0; // only the images taking part count
    EXPECT_TRUE(WizardMagnificationFits(data, layers, 50));
    data[1].WzUsed = 1;

    const std::pair<double, TStretchProblem> stretches[] = {
        {0.49, TStretchProblem::None},           {0.5, TStretchProblem::TooLarge},
        {0.01, TStretchProblem::None},           {0.0099, TStretchProblem::BelowOnePercent},
        {0, TStretchProblem::BelowOnePercent},   {-3, TStretchProblem::BelowOnePercent},
        {std::nan(""), TStretchProblem::BelowOnePercent}, {1e300, TStretchProblem::TooLarge},
    };
    for (const auto& [stretch, problem] : stretches)
        EXPECT_EQ(CheckWizardStretch(data, layers, stretch), problem) << stretch;

    TWizardLayout usable = layout;
    usable.WzStretch = 0.3;
    EXPECT_TRUE(WizardLayoutUsable(data, layers, usable));
    usable.WzDownSpace = WizardNumberLimit + 1;
    EXPECT_FALSE(WizardLayoutUsable(data, layers, usable));
}

TEST(WizardInputTest, NumberFieldsAndMagnificationTexts) {
    const std::pair<const char*, std::optional<int>> numbers[] = {
        {"3", 3},    {"-2", -2},  {"$10", 16},       {"10000", 10000}, {"-1", std::nullopt},
        {"abc", std::nullopt}, {"-", std::nullopt}, {"5 ", std::nullopt}, {"10001", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, value] : numbers) {
        const TWizardNumber n = CheckWizardNumber(QString::fromUtf8(text));
        EXPECT_EQ(n.Result, value ? TWizardNumber::Accepted : TWizardNumber::Refused) << text;
        if (value) {
            EXPECT_EQ(n.Value, *value) << text;
        }
    }
    EXPECT_EQ(CheckWizardNumber(QString()).Result, TWizardNumber::Empty);

    EXPECT_EQ(WizardChoicePercent(QStringLiteral("22%"), TSizeUnits::Percent), std::optional<Real>(22));
    EXPECT_EQ(WizardChoicePercent(QStringLiteral("96dpi"), TSizeUnits::Dpi), DpiToRealPercent(96));
    EXPECT_EQ(WizardChoicePercent(QStringLiteral("0dpi"), TSizeUnits::Dpi), std::nullopt);
    EXPECT_EQ(WizardChoicePercent(QStringLiteral("----"), TSizeUnits::Percent), std::nullopt);
}

TEST(WizardPageTest, PageAndPreviewAtViewScaleOne) {
    TWizardData data;
    TWizardPage page;
    page.OnScreen = QSize(397, 561);
    page.Printable = QRect(6, 5, 383, 540);
    page.ViewScale = 0.5L;
    TakeWizardPage(data, page);
    EXPECT_EQ(data.PageSize, QSize(794, 1122));
    EXPECT_EQ(data.PrintableArea, QRect(12, 10, 766, 1080));
    EXPECT_EQ(WizardPreviewSize(page), QSize(198, 280));
    page.OnScreen = QSize(794, 1123);
    page.ViewScale = 1;
    EXPECT_EQ(WizardPreviewSize(page), QSize(198, 280));
    page.OnScreen = QSize(1123, 1588);
    EXPECT_EQ(WizardPreviewSize(page), QSize(280, 397));
}

} // namespace
