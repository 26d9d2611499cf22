#include "document/recompose.h"

#include "document/workfiles.h"
#include "platform/bmpcodec.h"

#include <QFile>
#include <array>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Draws each layer as the real drawing would in kind: texts and transparent images darken
// what lies beneath (as alpha and antialiased edges do), figures paint a colour of their
// own. Records the calls.
class FakeRenderer : public TLayerRenderer {
public:
    QStringList calls;

    void DrawTransparentLayer(TDocument&, int n, QImage& b) override {
        calls << QStringLiteral("png %1").arg(n);
        darken(b);
    }
    void RenderTextLayer(TDocument& doc, int n, QImage& b, const QImage& page) override {
        calls << QStringLiteral("text %1").arg(n);
        const TLayer& l = doc.Layers[n];
        CopyRect24(b, 0, 0, b.width(), b.height(), page, l.ImgX, l.ImgY);
        darken(b);
    }
    void DrawFigure(TDocument&, int n, QImage& b, const QImage&, Real) override {
        calls << QStringLiteral("figure %1").arg(n);
        b.fill(QColor(0, 0, 100 + n));
    }
    void ReloadPlainImage(TDocument&, int n) override { calls << QStringLiteral("reload %1").arg(n); }

    static void darken(QImage& b) {
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width() * 3; ++x)
                b.scanLine(y)[x] /= 2;
    }
};

class RecomposeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppFolders().WorkFolder = dir.path() + QLatin1Char('/');
        page.PageBackground = NewPageBitmap(40, 30);
        page.PageImage = NewPageBitmap(40, 30);
    }
    void TearDown() override { AppFolders() = TAppFolders(); }

    // A used layer at slot n, z-position z, rectangle (x, y, 10, 10).
    TLayer& add(int n, int z, TLayerKind kind, int x, int y) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = kind;
        l.ImgPosition = z;
        l.ImgX = x;
        l.ImgY = y;
        l.ImgW = 10;
        l.ImgH = 10;
        return l;
    }

    // A plain image layer whose cache is one grey level.
    TLayer& addPlain(int n, int z, int x, int y, int grey) {
        TLayer& l = add(n, z, lkImage, x, y);
        QImage cache = NewPageBitmap(10, 10);
        cache.fill(QColor(grey, grey, grey));
        EXPECT_TRUE(WriteBmp24File(TWorkFiles::Hs(n), cache));
        return l;
    }

    std::vector<TRecomposeStep> recompose() { return RecomposePage(doc, page, renderer, settings); }
    int blueAt(int x, int y) const { return page.PageImage.constScanLine(y)[x * 3]; }

    QTemporaryDir dir;
    TDocument doc;
    TPageBitmaps page;
    FakeRenderer renderer;
    TRecomposeSettings settings;
};

using S = TLayerSource;

TEST_F(RecomposeTest, WalksZOrderUntilTheFirstMissingPosition) {
    addPlain(5, 2, 0, 0, 50);
    addPlain(2, 1, 5, 5, 100);
    addPlain(1, 4, 20, 20, 150); // position 3 missing: never composed
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{2, S::Cache}, {5, S::Cache}}));
    EXPECT_EQ(blueAt(6, 6), 50);  // slot 5 lies above slot 2
    EXPECT_EQ(blueAt(12, 12), 100);
    EXPECT_EQ(blueAt(25, 25), 255);
}

TEST_F(RecomposeTest, FreeSlotWithStalePositionIsPassedOver) {
    addPlain(1, 1, 0, 0, 10);
    addPlain(2, 2, 10, 0, 20).Existence = 0; // freed, position left behind
    addPlain(3, 3, 20, 0, 30);
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Cache}, {3, S::Cache}}));
    EXPECT_EQ(blueAt(15, 5), 255);
    // A used slot holding the same position as a free lower slot is still found.
    addPlain(4, 2, 10, 10, 40);
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Cache}, {4, S::Cache}, {3, S::Cache}}));
}

TEST_F(RecomposeTest, CacheBelowThresholdRedrawAtOrAbove) {
    addPlain(1, 1, 0, 0, 200);
    add(2, 2, lkText, 5, 0);
    add(3, 3, lkFigure, 20, 0);
    add(4, 4, lkImage, 20, 15).HsPng = 1;
    addPlain(5, 5, 30, 15, 60);
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{
                               {1, S::Cache}, {2, S::Redrawn}, {3, S::Redrawn}, {4, S::Redrawn}, {5, S::Cache}}));
    EXPECT_EQ(renderer.calls, (QStringList{"text 2", "figure 3", "png 4"}));
    // Each redrawn layer left its cache behind.
    for (int n : {2, 3, 4})
        EXPECT_TRUE(QFile::exists(TWorkFiles::Hs(n))) << n;
    // The text lies over the plain image: darkened once where they overlap.
    EXPECT_EQ(blueAt(7, 5), 100);
    EXPECT_EQ(blueAt(12, 5), 127);
    // The transparent image got the layer frame: grey outside ring, white inside.
    EXPECT_EQ(blueAt(20, 15), 170);
    EXPECT_EQ(blueAt(21, 16), 255);
    EXPECT_EQ(blueAt(22, 17), 127);

    // Now below the threshold the same layers come from their caches, bit for bit.
    const QImage before = page.PageImage.copy();
    renderer.calls.clear();
    settings.RecomposeThreshold = 5;
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{
                               {1, S::Cache}, {2, S::Cache}, {3, S::Cache}, {4, S::Cache}, {5, S::Cache}}));
    EXPECT_TRUE(renderer.calls.isEmpty());
    EXPECT_EQ(page.PageImage, before);
}

TEST_F(RecomposeTest, UnknownFigureTypeAndEmptyRectangleAreNotDrawn) {
    add(1, 1, lkFigure, 0, 0).Figure.BoxType = 7;
    add(2, 2, lkText, 0, 0).ImgW = 0;
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Skipped}, {2, S::Skipped}}));
    EXPECT_TRUE(renderer.calls.isEmpty());
}

TEST_F(RecomposeTest, MissingCacheLeavesTheLayerOutAndGoesOn) {
    add(1, 1, lkImage, 0, 0); // no Hs1.bmp
    addPlain(2, 2, 20, 0, 80);
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Skipped}, {2, S::Cache}}));
    EXPECT_EQ(blueAt(5, 5), 255);
}

TEST_F(RecomposeTest, ReloadRebuildsPlainImagesAtOrAboveThresholdOnly) {
    addPlain(1, 1, 0, 0, 10);
    addPlain(2, 2, 20, 0, 20);
    settings.ReloadSourcesOnRecompose = true;
    settings.RecomposeThreshold = 2;
    recompose();
    EXPECT_EQ(renderer.calls, QStringList{"reload 2"});
    EXPECT_EQ(doc.DocumentLoaded, 1);
}

TEST_F(RecomposeTest, ReusedPixelsComeFromThePreviousPageAndFlagsClear) {
    addPlain(1, 1, 0, 0, 90);
    add(2, 2, lkFigure, 25, 15);
    recompose();
    // The caches change under the layers; reused ones must not notice.
    QImage other = NewPageBitmap(10, 10);
    other.fill(QColor(33, 33, 33));
    ASSERT_TRUE(WriteBmp24File(TWorkFiles::Hs(1), other));
    doc.Layers[1].ReusePixels = 1;
    doc.Layers[2].ReusePixels = 1;
    renderer.calls.clear();
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Reused}, {2, S::Reused}}));
    EXPECT_TRUE(renderer.calls.isEmpty());
    EXPECT_EQ(blueAt(5, 5), 90);
    EXPECT_EQ(doc.Layers[1].ReusePixels, 0);
    EXPECT_EQ(doc.Layers[2].ReusePixels, 0);
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Cache}, {2, S::Redrawn}}));
    EXPECT_EQ(blueAt(5, 5), 33);
}

TEST_F(RecomposeTest, ReuseUnderARedrawnTransparentLayerIsRedrawnInstead) {
    addPlain(1, 1, 0, 0, 200);
    add(2, 2, lkText, 5, 5); // overlaps slot 1, drawn again each time
    addPlain(3, 3, 25, 15, 70);
    recompose();
    const QImage full = page.PageImage.copy();
    doc.Layers[1].ReusePixels = 1;
    doc.Layers[3].ReusePixels = 1;
    EXPECT_EQ(recompose(), (std::vector<TRecomposeStep>{{1, S::Cache}, {2, S::Redrawn}, {3, S::Reused}}));
    // Darkened once, not twice.
    EXPECT_EQ(page.PageImage, full);
    EXPECT_EQ(doc.Layers[1].ReusePixels, 0);
}

} // namespace

#include "document/layerrenderer.h"

namespace {

TEST_F(RecomposeTest, ProgramRendererDrawsFiguresAndSurvivesMissingSources) {
    TPageLayerRenderer real(1, QSize(40, 30));
    add(1, 1, lkFigure, 2, 2); // a filled rectangle in the default blue
    add(2, 2, lkImage, 25, 15).HsPng = 1; // its Img2.png is missing
    addPlain(3, 3, 28, 2, 90);
    std::vector<TRecomposeStep> steps = RecomposePage(doc, page, real, settings);
    EXPECT_EQ(steps, (std::vector<TRecomposeStep>{{1, S::Redrawn}, {2, S::Redrawn}, {3, S::Cache}}));
    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = page.PageImage.constScanLine(y) + x * 3;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(rgb(7, 7), (std::array<int, 3>{63, 127, 255}));
    // The stored layer's frame shows where a fill without a pen stops short of it.
    EXPECT_EQ(rgb(11, 11), (std::array<int, 3>{170, 170, 170}));
    EXPECT_EQ(rgb(25, 15), (std::array<int, 3>{170, 170, 170}));
    EXPECT_EQ(rgb(30, 20), (std::array<int, 3>{255, 255, 255})); // the page beneath, kept
    EXPECT_EQ(rgb(30, 5), (std::array<int, 3>{90, 90, 90}));
}

} // namespace

#include "document/layersources.h"
#include "platform/pngimage.h"

namespace {

// PNG layers drawn again after a pick-up come from the pictures kept at their placed
// size, in memory or, once memory holds its share (here one picture of 4096 x 4096 takes
// all of it), in the work folder: the page is what their files give, and none of them is
// decoded.
TEST_F(RecomposeTest, PngLayersPastTheMemoryKeptAreDrawnFromTheWorkFolder) {
    TPageLayerRenderer real(1, QSize(40, 30));
    QImage picture(6, 4, QImage::Format_ARGB32);
    std::array<TPNGObject, 5> pngs;
    for (int n = 1; n <= 4; ++n) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                picture.setPixel(x, y, qRgba(40 * x, 60 * y, 50 * n, (x + y + n) % 3 * 120));
        const QString file = TWorkFiles::Img(n, QStringLiteral(".png"));
        ASSERT_TRUE(WriteWorkFile(file, EncodePng(picture)));
        pngs[std::size_t(n)].LoadFromFile(file);
        if (n <= 3)
            add(n, n, lkImage, 4 * n, 3 * n).HsPng = 1;
    }
    ForgetKeptPictures();
    settings.RecomposeThreshold = 1;
    RecomposePage(doc, page, real, settings);
    const QImage fromFiles = page.PageImage.copy();

    KeepPlacedPicture(4, TWorkFiles::Img(4, QStringLiteral(".png")), pngs[4], 4096, 4096);
    for (int n = 1; n <= 3; ++n) {
        KeepPlacedPicture(n, TWorkFiles::Img(n, QStringLiteral(".png")), pngs[std::size_t(n)], 10, 10);
        EXPECT_TRUE(QFile::exists(PlacedTransparentFileName(AppFolders().WorkFolder, n))) << n;
    }
    const std::int64_t decodes = PngDecodesMade();
    const std::vector<TRecomposeStep> steps = RecomposePage(doc, page, real, settings);
    EXPECT_EQ(steps, (std::vector<TRecomposeStep>{{1, S::Redrawn}, {2, S::Redrawn}, {3, S::Redrawn}}));
    EXPECT_EQ(page.PageImage, fromFiles);
    EXPECT_EQ(PngDecodesMade(), decodes);
    ForgetKeptPictures();
    EXPECT_FALSE(QFile::exists(PlacedTransparentFileName(AppFolders().WorkFolder, 1)));
}

} // namespace
