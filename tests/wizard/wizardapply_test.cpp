/*
 * Exercises ApplyWizardRectToLayer, which places layer 1 at a wizard rectangle, draws it onto the
 * page picture and writes the layer's work files. The fixture writes a 200 x 100 red bitmap as
 * layer 1's source in a temporary work folder, fills a 794 x 1123 page green and sets the
 * rectangle to 100 x 50 at (20, 30). apply() passes a view scale and collects any reports the
 * function gives. Tests then read the placement from the layer and the pixels from the page and
 * the written files.
 */
#include "wizard/wizardapply.h"

#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/pngimage.h"
#include "settings/appfolders.h"
#include "testapp.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The colour of the frame drawn round the layer cache.
const QColor kFrame(170, 170, 170), kRed(255, 0, 0), kGreen(0, 128, 0);

// Layer 1 of a page whose work folder holds its source; the page picture is green.
class WizardApplyTest : public ::testing::Test {
protected:
    // Painting and image codecs need a GUI application but no widgets.
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }

    QTemporaryDir temp;
    QString work;
    TDocument doc;
    QImage page{794, 1123, QImage::Format_BGR888};
    TWizardElement wz;
    QStringList reports;

    void SetUp() override {
        work = temp.path() + QLatin1Char('/');
        // The function takes the folder from its settings, but the process-wide folders point at
        // the same place.
        AppFolders().WorkFolder = work;
        page.fill(kGreen);
        TLayer& layer = doc.Layers[1];
        layer.Existence = 1;
        layer.CgType = fkBitmap;
        QImage source(200, 100, QImage::Format_BGR888);
        source.fill(kRed);
        ASSERT_TRUE(WriteBmp24File(SourceFileName(work, 1, TSourceExt::Bmp), source));
        wz.WzX = 20;
        wz.WzY = 30;
        wz.WzW = 100;
        wz.WzH = 50;
    }
    void TearDown() override { AppFolders() = TAppFolders(); }

    void apply(Real viewScale) {
        TWizardApplySettings settings;
        settings.WorkFolder = work;
        settings.ViewScale = viewScale;
        // The size text is stored as given in the layer's ImgSize.
        ApplyWizardRectToLayer(doc, page, wz, 1, QStringLiteral("50%"), settings,
                               [this](const QString& m) { reports << m; });
    }
    QRect placed() const {
        const TLayer& l = doc.Layers[1];
        return QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH);
    }
};

// The size the layer was loaded with goes with the size it had.
TEST_F(WizardApplyTest, APlainImageIsDrawnAtItsNewPlaceAndSizeWithItsFiles) {
    // Set beforehand so the checks show they are cleared.
    doc.Layers[1].PreviewValid = 1;
    doc.Layers[1].LoadedImgW = 480;
    doc.Layers[1].LoadedImgH = 320;
    apply(1);
    EXPECT_EQ(placed(), QRect(20, 30, 100, 50));
    EXPECT_EQ(QSize(doc.Layers[1].LoadedImgW, doc.Layers[1].LoadedImgH), QSize(0, 0));
    EXPECT_EQ(doc.Layers[1].ImgSize, QStringLiteral("50%"));
    EXPECT_EQ(doc.Layers[1].PreviewValid, 0);
    EXPECT_EQ(ReadBmpFile(PlacedBitmapFileName(work, 1)).size(), QSize(100, 50));
    const QImage cache = ReadBmpFile(LayerCacheFileName(work, 1));
    ASSERT_EQ(cache.size(), QSize(100, 50));
    // The corner pixel takes the frame colour and the next one in is white, while the centre shows
    // the red source.
    EXPECT_EQ(cache.pixelColor(0, 0), kFrame);
    EXPECT_EQ(cache.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(cache.pixelColor(50, 25), kRed);
    EXPECT_EQ(page.pixelColor(70, 55), kRed);
    // Column 19, just left of the rectangle, stays green.
    EXPECT_EQ(page.pixelColor(19, 55), kGreen);
    EXPECT_TRUE(reports.isEmpty());
}

// In reduced mode the rectangle is halved on the page, while <n>.bmp keeps the picture
// at view scale 1; a rectangle of one pixel does not vanish by the halving.
TEST_F(WizardApplyTest, ReducedModeHalvesThePlaceButNotThePlacedBitmap) {
    apply(0.5L);
    // At view scale 0.5, (20, 30, 100, 50) becomes (10, 15, 50, 25).
    EXPECT_EQ(placed(), QRect(10, 15, 50, 25));
    EXPECT_EQ(ReadBmpFile(PlacedBitmapFileName(work, 1)).size(), QSize(100, 50));
    EXPECT_EQ(ReadBmpFile(LayerCacheFileName(work, 1)).size(), QSize(50, 25));

    // Halving 1 x 1 would give 0.5, yet the placement keeps 1 x 1, and the placed bitmap is 1 /
    // 0.5 = 2 pixels a side.
    wz.WzW = wz.WzH = 1;
    apply(0.5L);
    EXPECT_EQ(placed().size(), QSize(1, 1));
    EXPECT_EQ(ReadBmpFile(PlacedBitmapFileName(work, 1)).size(), QSize(2, 2));
}

TEST_F(WizardApplyTest, ATransparentSourceLiesOverThePageBeneath) {
    TLayer& layer = doc.Layers[1];
    layer.HsPng = 1;
    // The left half is opaque red and the right half transparent; stretched from 20 to 100 pixels,
    // x = 20 is red and x = 80 shows the green page.
    QImage png(20, 10, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            png.setPixelColor(x, y, kRed);
    ASSERT_NO_FATAL_FAILURE(WriteFile(SourceFileName(work, 1, TSourceExt::Png), EncodePng(png)));
    apply(1);
    const QImage cache = ReadBmpFile(LayerCacheFileName(work, 1));
    ASSERT_EQ(cache.size(), QSize(100, 50));
    EXPECT_EQ(cache.pixelColor(20, 25), kRed);
    EXPECT_EQ(cache.pixelColor(80, 25), kGreen);
    EXPECT_FALSE(QFile::exists(PlacedBitmapFileName(work, 1)));
}

TEST_F(WizardApplyTest, AnUnreadableSourceIsReportedAndRaised) {
    // Without its source the layer cannot be read.
    QFile::remove(SourceFileName(work, 1, TSourceExt::Bmp));
    EXPECT_THROW(apply(1), EInvalidGraphic);
    EXPECT_FALSE(reports.isEmpty());
    // The new placement is already stored when the exception is raised.
    EXPECT_EQ(placed(), QRect(20, 30, 100, 50));
}

} // namespace
