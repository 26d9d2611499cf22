#include "document/pagerender.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "testapp.h"
#include "testpictures.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PageRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }
    QTemporaryDir work;
    TDocument doc;
    TPageRenderInput input;

    void SetUp() override {
        input.WorkFolder = work.path() + "/";
        input.PagePixels = QSize(794, 1123);
    }
    void layer(int n, TLayerKind kind, QRect r, int position) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = kind;
        l.ImgX = r.x(), l.ImgY = r.y(), l.ImgW = r.width(), l.ImgH = r.height();
        l.ImgPosition = position;
    }
};

// Every layer lands at Trunc(scale * (v / ViewScale)), bottom to top, the working element
// only when it is to be shown.
TEST_F(PageRenderTest, LayersAtTheScaleAndViewScale) {
    layer(1, lkFigure, {100, 200, 60, 40}, 1);
    doc.Layers[1].Figure.BoxBrushColor = 0x000000FF; // red
    layer(2, lkFigure, {120, 210, 60, 40}, 2);
    doc.Layers[2].Figure.BoxBrushColor = 0x00FF0000; // blue, above
    doc.Layers[0].LayerType = lkFigure;
    doc.Layers[0].Figure.BoxBrushColor = 0x0000FF00;
    input.WorkingBounds = QRect(400, 400, 20, 20);

    QImage page = RenderPage(doc, input, 0.5f);
    EXPECT_EQ(page.size(), QSize(397, 561));
    EXPECT_EQ(page.pixelColor(55, 105), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(75, 110), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(45, 95), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(205, 205), QColor(Qt::white)) << "the working element is not shown";
    input.WithWorkingElement = true;
    EXPECT_EQ(RenderPage(doc, input, 0.5f).pixelColor(205, 205), QColor(Qt::green));

    // Held at view scale 0.5: the page at view scale 1 is twice as large.
    input.ViewScale = 0.5L;
    input.PagePixels = QSize(397, 561);
    page = RenderPage(doc, input, 1.0f);
    EXPECT_EQ(page.size(), QSize(794, 1122));
    EXPECT_EQ(page.pixelColor(205, 405), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(195, 395), QColor(Qt::white));
}

// A plain image layer comes from its source, or at view scale 1 and full size from the
// picture already drawn at its placed size.
TEST_F(PageRenderTest, PlainImagesFromTheirSourceOrTheirPlacedPicture) {
    layer(3, lkImage, {10, 10, 40, 20}, 1);
    ASSERT_TRUE(WriteBmp24File(SourceFileName(input.WorkFolder, 3, TSourceExt::Bmp),
                               SolidPicture(80, 40, Qt::blue)));
    ASSERT_TRUE(
        WriteBmp24File(PlacedBitmapFileName(input.WorkFolder, 3), SolidPicture(40, 20, Qt::green)));
    EXPECT_EQ(RenderPage(doc, input, 1.0f).pixelColor(30, 20), QColor(Qt::green));
    EXPECT_EQ(RenderPage(doc, input, 2.0f).pixelColor(60, 40), QColor(Qt::blue));
    // A source that cannot be read leaves that layer out, not the page.
    QFile::remove(PlacedBitmapFileName(input.WorkFolder, 3));
    QFile::remove(SourceFileName(input.WorkFolder, 3, TSourceExt::Bmp));
    EXPECT_EQ(RenderPage(doc, input, 1.0f).pixelColor(30, 20), QColor(Qt::white));
}

} // namespace
