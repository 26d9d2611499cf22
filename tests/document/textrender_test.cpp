/*
 * Checks how a text layer is planned and drawn. PlanTextLayer turns the layer's font, lines and
 * placed size into a font height, a line step, an origin per line, underline segments and a
 * background rectangle. RenderTextLayer paints that plan into a target image. The fixture makes
 * layer 3 a three-line horizontal text placed at 40,20 in a 200 by 100 box, in a 15-pixel
 * IPAGothic face on an 800 by 600 page, and each test changes only what it examines. The
 * settings-file base lets a test store the zoom that the edit-data picture mode reads.
 */
#include "document/textrender.h"

#include "settings/appsettings.h"
#include "platform/textout.h"
#include "settings/settingsfile_fixture.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class TextRender : public SettingsFileTest {
protected:
    // Fonts can be neither measured nor drawn without a GUI application, so one is made before any
    // test of the suite runs.
    static void SetUpTestSuite() {
        EnsureApplication<QGuiApplication>();
    }
    TDocument doc;
    TTextRenderContext context;
    // Layer 3 rather than 0: layer 0 is the working element, which takes its font and lines from
    // the context's text box, as the second half of the first test shows.
    TLayer& layer = doc.Layers[3];
    void SetUp() override {
        SettingsFileTest::SetUp();
        layer.LayerType = lkText;
        layer.ImgX = 40;
        layer.ImgY = 20;
        layer.ImgW = 200;
        layer.ImgH = 100;
        layer.Text.Font.Name = QStringLiteral("IPAGothic");  // the pinned test face
        layer.Text.Font.Height = -15;
        layer.Text.TextLines = {QStringLiteral("一行目"), QStringLiteral("二"), QStringLiteral("三")};
        context.PagePixels = QSize(800, 600);
    }
};

}  // namespace

// At view scale 1 the height is the layer's own -15, and halving the view halves it. Placing the
// layer at twice its 200 by 100 size gives -30, and lines then start one 30-pixel step apart, so
// the third begins at 0,60.
TEST_F(TextRender, FontHeightFollowsViewScaleAndPlacedSize) {
    EXPECT_EQ(PlanTextLayer(doc, context, nullptr, 200, 100, 3, trmPage).FontHeight, -15);
    context.ViewScale = 0.5;
    EXPECT_EQ(PlanTextLayer(doc, context, nullptr, 200, 100, 3, trmPage).FontHeight, -7);  // -7.5 truncated
    context.ViewScale = 1;
    const TTextLayerPlan twice = PlanTextLayer(doc, context, nullptr, 400, 200, 3, trmPage);
    EXPECT_EQ(twice.FontHeight, -30);
    EXPECT_EQ(twice.LineStep, 30);
    EXPECT_EQ(twice.Lines[2], QPoint(0, 60));

    // The working element reads the text box, whose font is already at view scale.
    context.Box.Bounds = QRect(0, 0, 100, 50);
    context.Box.Font = layer.Text.Font;
    context.Box.Lines = {QStringLiteral("A")};
    context.Box.Alignment = 1;
    // Layer 0 ignores layer 3's text and plans the box's single line, at the box font scaled to
    // -30.
    const TTextLayerPlan working = PlanTextLayer(doc, context, nullptr, 100, 100, 0, trmPage);
    EXPECT_EQ(working.FontHeight, -30);
    // Alignment 1 puts the line's right end on the 100-pixel edge, so its origin is 100 less the
    // width of "A".
    EXPECT_EQ(working.Lines[0].x(), 100 - CanvasTextWidth(working.Font, QStringLiteral("A")));
}

// In edit-data picture mode the rectangle scales with the stored zoom divided by the view scale.
// Zoom 50 at view scale 1 gives the same rectangle as page mode, and view scale 0.5 doubles every
// offset and side.
TEST_F(TextRender, BackgroundRectanglePerMode) {
    const QImage page(800, 600, QImage::Format_BGR888);
    EXPECT_EQ(PlanTextLayer(doc, context, &page, 100, 50, 3, trmPage).BackgroundRect, QRect(20, 10, 100, 50));
    context.PreviewPagePixels = QSize(200, 150);
    EXPECT_EQ(PlanTextLayer(doc, context, &page, 100, 50, 3, trmPreview).BackgroundRect, QRect(10, 5, 50, 25));
    WriteIniInteger(SettingsSection, QStringLiteral("KwdSaveZoom"), 50);
    EXPECT_EQ(PlanTextLayer(doc, context, &page, 100, 50, 3, trmEditDataPicture).BackgroundRect,
              QRect(20, 10, 100, 50));
    context.ViewScale = 0.5;  // z / ViewScale = 1
    EXPECT_EQ(PlanTextLayer(doc, context, &page, 100, 50, 3, trmEditDataPicture).BackgroundRect,
              QRect(40, 20, 200, 100));
    // Without a page image there is nothing to take a background from, so the rectangle stays
    // null.
    EXPECT_TRUE(PlanTextLayer(doc, context, nullptr, 100, 50, 3, trmPage).BackgroundRect.isNull());
}

// Vertical text runs in columns one text height wide: the first at the box's right edge and each
// later one L further left. The face name gets an "@" in front.
TEST_F(TextRender, VerticalColumnsFromTheRightEdge) {
    layer.Text.Vertical = 1;
    layer.Text.Font.Height = -20;
    TTextLayerPlan plan = PlanTextLayer(doc, context, nullptr, 200, 100, 3, trmPage);
    const int L = CanvasTextHeight(plan.Font);
    EXPECT_EQ(plan.LineStep, L);
    EXPECT_EQ(plan.Lines, (std::vector<QPoint>{{200, 0}, {200 - L, 0}, {200 - 2 * L, 0}}));
    EXPECT_EQ(plan.Font.family(), QStringLiteral("@IPAGothic"));
    EXPECT_TRUE(plan.Underlines.empty());

    // A face already named with "@" keeps it; an underline moves each column left.
    layer.Text.Font.Name = QStringLiteral("@IPAGothic");
    layer.Text.Font.Style = fsUnderline;
    plan = PlanTextLayer(doc, context, nullptr, 200, 100, 3, trmPage);
    EXPECT_EQ(plan.Font.family(), QStringLiteral("@IPAGothic"));
    // The underline moves each column left by a fifteenth of L plus one. For L = 30 that is 3, so
    // column 0 starts at 197 and column 1 at 200 - 6 - 30 = 164, and the first underline sits one
    // pixel left of its column.
    const int shift = L / 15 + 1;
    EXPECT_EQ(plan.Lines[0], QPoint(200 - shift, 0));
    EXPECT_EQ(plan.Lines[1], QPoint(200 - 2 * shift - L, 0));
    ASSERT_EQ(plan.Underlines.size(), 3u);
    EXPECT_EQ(plan.Underlines[0].x1(), 200 - shift - 1);
}

// With no lines and the flag true, the corner pixels come out grey, while the inside, sampled
// every 7 pixels, copies the page's green.
TEST_F(TextRender, PicturesWithAndWithoutText) {
    QImage page(800, 600, QImage::Format_BGR888);
    page.fill(QColor(10, 200, 30));
    layer.Text.TextLines.clear();
    QImage target;
    RenderTextLayer(doc, context, target, &page, 200, 100, 3, true, trmPage);
    ASSERT_EQ(target.size(), QSize(200, 100));
    EXPECT_EQ(target.pixel(0, 0), qRgb(170, 170, 170));
    EXPECT_EQ(target.pixel(199, 99), qRgb(170, 170, 170));
    for (int y = 1; y < 99; y += 7)
        for (int x = 1; x < 199; x += 7)
            ASSERT_EQ(target.pixel(x, y), qRgb(10, 200, 30));

    // Without a page the box's colour fills it; the lines are drawn in the font colour.
    layer.Text.TextLines = {QStringLiteral("ああ")};
    layer.Text.Font.Color = 0x0000FF;  // red
    context.Box.Color = 0x00FFFFFF;
    RenderTextLayer(doc, context, target, nullptr, 200, 100, 3, false, trmPage);
    // Counts strongly red pixels. Each must lie in the top-left 40 by 20, and more than 10 of them
    // rule out an empty drawing.
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (qRed(target.pixel(x, y)) > 200 && qGreen(target.pixel(x, y)) < 60) {
                ++red;
                EXPECT_LT(x, 40);  // two 15-pixel characters from the left
                EXPECT_LT(y, 20);
            }
    EXPECT_GT(red, 10);
    EXPECT_EQ(target.pixel(199, 99), qRgb(255, 255, 255));
    // A zero width throws EInvalidDrawSize rather than yielding an empty image.
    EXPECT_THROW(RenderTextLayer(doc, context, target, nullptr, 0, 10, 3, false, trmPage), EInvalidDrawSize);
}
