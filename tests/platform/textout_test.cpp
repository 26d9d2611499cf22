#include "platform/textout.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// The pinned test face: IPA Gothic from Debian's fonts-ipafont-gothic.
QFont TestFont(int pixels) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(pixels);
    return font;
}

// Bounding box of the dark pixels of an image drawn black on white.
QRect Ink(const QImage& image, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class TextOut : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApplication<QGuiApplication>();
    }
};

}  // namespace

TEST_F(TextOut, OrientationOfCharacters) {
    struct Case { char32_t c; TVerticalOrientation o; };
    using O = TVerticalOrientation;
    const Case cases[] = {
        {U'あ', O::Upright}, {U'漢', O::Upright}, {U'Ａ', O::Upright}, {U'○', O::Upright}, {U'※', O::Upright},
        {U'A', O::Turned}, {U'1', O::Turned}, {U' ', O::Turned}, {U'ｱ', O::Turned},  // single-byte
        {U'ー', O::Turned}, {U'「', O::Turned}, {U'）', O::Turned}, {U'…', O::Turned}, {U'～', O::Turned},
        {U'、', O::Corner}, {U'。', O::Corner}, {U'ゃ', O::Corner}, {U'ッ', O::Corner},
        {U'한', O::Upright},  // wide though not in the Japanese code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerticalOrientationOf(c.c), c.o) << std::hex << static_cast<unsigned>(c.c);
}

TEST_F(TextOut, FaceNamesAndWindowsHeights) {
    EXPECT_EQ(FaceWithoutAt(QStringLiteral("@IPAGothic")), QStringLiteral("IPAGothic"));
    EXPECT_EQ(FaceWithoutAt(QStringLiteral("IPAGothic")), QStringLiteral("IPAGothic"));
    EXPECT_TRUE(IsVerticalFaceName(QStringLiteral("@x")));
    EXPECT_EQ(FontWithWindowsHeight(TestFont(10), -20).pixelSize(), 20);
    // A positive height is the cell: ascent plus descent come out at that height.
    const QFont cell = FontWithWindowsHeight(TestFont(10), 30);
    EXPECT_NEAR(CanvasTextHeight(cell), 30, 1);
}

TEST_F(TextOut, ColumnPlanRunsDownTheColumn) {
    const QFont font = TestFont(20);
    const TVerticalColumnPlan plan = PlanTextOutVertical(font, 100, 5, QStringLiteral("あいAB、ー"));
    ASSERT_EQ(plan.Runs.size(), 5u);  // あ, い, "AB" together, 、, ー
    EXPECT_EQ(plan.Runs[2].Text, QStringLiteral("AB"));
    EXPECT_EQ(plan.Runs[2].Orientation, TVerticalOrientation::Turned);
    EXPECT_EQ(plan.Runs[3].Orientation, TVerticalOrientation::Corner);
    EXPECT_EQ(plan.Runs[4].Orientation, TVerticalOrientation::Turned);
    qreal top = 0;
    for (const TVerticalRun& run : plan.Runs) {
        EXPECT_EQ(run.Top, top);
        top += run.Advance;
    }
    EXPECT_EQ(plan.Length, top);
    EXPECT_EQ(plan.Runs[0].Advance, 20);  // full width: one em down the column
    EXPECT_EQ(VerticalTextWidth(font, QStringLiteral("あいう")), 60);
}

TEST_F(TextOut, VerticalColumnsFromTheRightEdge) {
    const QFont font = TestFont(20);
    const int L = CanvasTextHeight(font);
    const QStringList lines{QStringLiteral("一二三"), QStringLiteral("四"), QString()};
    const TVerticalLinesPlan plain = PlanVerticalLines(font, lines, 200);
    EXPECT_EQ(plain.LineStep, L);
    EXPECT_EQ(plain.Columns, (std::vector<QPoint>{{200, 0}, {200 - L, 0}, {200 - 2 * L, 0}}));
    EXPECT_TRUE(plain.Underlines.empty());

    QFont underlined = font;
    underlined.setUnderline(true);
    const TVerticalLinesPlan u = PlanVerticalLines(underlined, lines, 200);
    const int d = L / 15 + 1;
    EXPECT_EQ(u.Columns, (std::vector<QPoint>{{200 - d, 0}, {200 - 2 * d - L, 0}, {200 - 3 * d - 2 * L, 0}}));
    ASSERT_EQ(u.Underlines.size(), 3u);
    EXPECT_EQ(u.Underlines[0], QLine(199 - d, 0, 199 - d, 60));  // as long as the column
    EXPECT_EQ(u.Underlines[1], QLine(199 - 2 * d - L, 0, 199 - 2 * d - L, 20));
    EXPECT_EQ(u.Underlines[2].y2(), 0);
    EXPECT_TRUE(PlanVerticalLines(font, {}, 200).Columns.empty());
}

TEST_F(TextOut, HorizontalLinesByAlignment) {
    const QFont font = TestFont(20);
    const QStringList lines{QStringLiteral("あい"), QStringLiteral("あいうえおかきくけこ")};  // 40 and 200 wide
    using A = TTextAlignment;
    EXPECT_EQ(PlanHorizontalLines(font, lines, 100, A::Left, 20), (std::vector<QPoint>{{0, 0}, {0, 20}}));
    EXPECT_EQ(PlanHorizontalLines(font, lines, 100, A::Right, 20), (std::vector<QPoint>{{60, 0}, {-100, 20}}));
    EXPECT_EQ(PlanHorizontalLines(font, lines, 101, A::Center, 20), (std::vector<QPoint>{{30, 0}, {-49, 20}}));
}

// The one pixel check: with the pinned face, the first line's column is right of the
// second's, a full-width character stands upright and the long-vowel mark is turned.
TEST_F(TextOut, RenderedColumnsRunRightToLeft) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont font = TestFont(24);
    const int L = CanvasTextHeight(font);
    {
        QPainter painter(&image);
        DrawVerticalLines(painter, font, {QStringLiteral("一"), QStringLiteral("ー")}, 110, Qt::black);
    }
    const QRect first = Ink(image, QRect(110 - L, 0, L, 80));
    const QRect second = Ink(image, QRect(110 - 2 * L, 0, L, 80));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_GT(first.left(), second.right());
    EXPECT_GT(first.width(), 3 * first.height());    // 一 upright: a horizontal stroke
    EXPECT_GT(second.height(), 3 * second.width());  // ー turned: a vertical stroke
    EXPECT_LT(first.bottom(), 24);                   // within the first em of the column
}

namespace {

// Caret stops down a column follow the runs: an upright character one em, a turned run
// character by character, the inside of a surrogate pair at its start.
TEST_F(TextOut, ColumnStopsForTheCaret) {
    const QFont font = TestFont(20);
    const QString text = QStringLiteral("あAB") + QString::fromUcs4(U"\U00020B9F") + QStringLiteral("い");
    const TVerticalColumnPlan plan = PlanTextOutVertical(font, 0, 0, text, true);
    ASSERT_EQ(plan.Stops.size(), std::size_t(text.size() + 1));
    EXPECT_EQ(plan.Stops[0], 0);
    EXPECT_EQ(plan.Stops[1], 20);
    EXPECT_GT(plan.Stops[2], plan.Stops[1]);
    EXPECT_EQ(plan.Stops[3], plan.Runs[1].Top + plan.Runs[1].Advance);
    EXPECT_EQ(plan.Stops[4], plan.Stops[3]);  // 𠮟 is two UTF-16 units, one character
    EXPECT_EQ(plan.Stops[5], plan.Stops[3] + 20);
    EXPECT_EQ(plan.Stops.back(), plan.Length);
    EXPECT_TRUE(PlanTextOutVertical(font, 0, 0, text).Stops.empty());
}

TEST_F(TextOut, FontDialogPointsAndWindowsHeights) {
    for (auto [height, points] : {std::pair{-20, 15.0}, std::pair{-16, 12.0}, std::pair{-15, 11.25}}) {
        EXPECT_DOUBLE_EQ(PointsFromWindowsHeight(height, 96), points);
        EXPECT_EQ(WindowsHeightFromPoints(points, 96), height);
    }
    EXPECT_EQ(WindowsHeightFromPoints(10.5, 96), -14);
    EXPECT_EQ(WindowsHeightFromPoints(0, 96), 0);
}

} // namespace
