#include "document/previewpage.h"
#include "document/reducedmode.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "hostilepictures.h"
#include "settings/appfolders.h"
#include "testapp.h"
#include "testfiles.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    QSize client, pageModel;
    Real viewScale;
    QSize page;
    QPoint offset;
};

TEST(PreviewFit, FitsThePageAtViewScaleOneIntoTheClientArea) {
    const FitCase cases[] = {
        // A4 at view scale 1 in the default window: height decides.
        {{110, 137}, {794, 1123}, 1, {91, 129}, {9, 4}},
        // Reduced mode fits the same page: the preview looks the same.
        {{110, 137}, {397, 561}, 0.5L, {91, 129}, {9, 4}},
        // A wide, low window: the width decides.
        {{60, 400}, {794, 1123}, 1, {52, 73}, {4, 163}},
        // Larger than the page: never above view scale 1, centred.
        {{1000, 1300}, {794, 1123}, 1, {794, 1123}, {103, 88}},
        {{1000, 1300}, {397, 561}, 0.5L, {794, 1122}, {103, 89}},
    };
    for (const FitCase& c : cases) {
        const TPreviewFit fit = FitPreviewPage(c.client, c.pageModel, c.viewScale);
        EXPECT_EQ(fit.Page, c.page) << c.client.width() << "x" << c.client.height();
        EXPECT_EQ(fit.Offset, c.offset) << c.client.width() << "x" << c.client.height();
    }
}

TEST(ReducedGeometry, HalvesTruncatingAndRestoresPositionsAtTwiceAndOne) {
    struct Case {
        QRect at1, reduced, back;
    };
    const Case cases[] = {
        {{100, 100, 201, 201}, {50, 50, 100, 100}, {101, 101, 200, 200}},
        {{101, 7, 40, 6}, {50, 3, 20, 3}, {101, 7, 40, 6}},
        // Toward zero: -3 becomes -1, and comes back as -1.
        {{-3, -4, 10, 10}, {-1, -2, 5, 5}, {-1, -3, 10, 10}},
        // A one-pixel layer keeps its pixel.
        {{5, 5, 1, 1}, {2, 2, 1, 1}, {5, 5, 2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReducedGeometry(c.at1), c.reduced);
        EXPECT_EQ(RestoredGeometry(c.reduced), c.back);
    }
}

// The preview shows a metafile as the page does, nothing of it past its frame: a stored
// layer's and the working element's.
TEST(PreviewPage, AMetafileStaysInsideItsFrame) {
    EnsureApplication<QGuiApplication>();
    QTemporaryDir work;
    AppFolders().WorkFolder = work.path() + "/";
    const QByteArray beyond = hostile::EmfReachingPastItsFrame(false);
    TDocument doc;
    TLayer& layer = doc.Layers[1];
    layer.Existence = 1;
    layer.LayerType = lkImage;
    layer.MetaData = 1;
    layer.ImgPosition = 1;
    layer.ImgX = layer.ImgY = 100;
    layer.ImgW = layer.ImgH = 80;
    WriteFile(TWorkFiles::Img(1, QStringLiteral(".emf")), beyond);
    doc.Layers[0].LayerType = lkImage;
    doc.Layers[0].MetaData = 1;
    doc.ElementCaption = QStringLiteral("beyond.emf");
    doc.WorkingImage.Meta.LoadFromStream(beyond);

    TPreviewState state;
    state.PreviewPage = QImage(397, 561, QImage::Format_BGR888);
    TPreviewInputs in;
    in.PageModel = QSize(794, 1123);
    in.Image1 = QRect(400, 500, 80, 80);
    ASSERT_TRUE(DrawPreviewPage(doc, state, in));
    const QImage& page = state.PreviewPage;
    // The page's 794 x 1123 pixels shown in 397 x 561: a little under half downwards.
    const QRect frames[] = {QRect(50, 49, 40, 39), QRect(200, 249, 40, 39)};
    for (const QRect& frame : frames) {
        EXPECT_EQ(page.pixel(frame.center()), qRgb(255, 0, 0));
        const QRect around = frame.adjusted(-40, -40, 40, 40);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (!frame.contains(x, y))
                    ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
    AppFolders() = TAppFolders();
}

TEST(ReducedMode, AnUnreadableLayerPictureLeavesEveryLayerWhereItWas) {
    EnsureApplication<QGuiApplication>();
    QTemporaryDir work;
    const QString folder = work.path() + "/";
    TDocument doc;
    const QRect geometry[] = {{13, 11, 40, 30}, {101, 51, 20, 20}};
    for (int n = 1; n <= 2; ++n) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = lkImage;
        l.ImgPosition = n;
        l.ImgX = geometry[n - 1].x(), l.ImgY = geometry[n - 1].y();
        l.ImgW = geometry[n - 1].width(), l.ImgH = geometry[n - 1].height();
    }
    // Layer 1's picture is there, layer 2's is not.
    QImage picture(40, 30, QImage::Format_BGR888);
    picture.fill(Qt::red);
    ASSERT_TRUE(WriteBmp24File(LayerCacheFileName(folder, 1), picture));

    QImage page(397, 561, QImage::Format_BGR888);
    page.fill(Qt::white);
    TRescaleContext context;
    context.WorkFolder = folder;
    context.ViewScale = 0.5L;
    context.PagePixels = page.size();
    try {
        RescaleLayers(doc, page, context);
        FAIL() << "the missing picture was not noticed";
    } catch (const ERescaleSource& e) {
        EXPECT_EQ(e.FileName, LayerCacheFileName(folder, 2));
    }
    for (int n = 1; n <= 2; ++n) {
        const TLayer& l = doc.Layers[n];
        EXPECT_EQ(QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH), geometry[n - 1]);
    }
    EXPECT_FALSE(QFile::exists(LayerCacheFileName(folder, 2)));
}

} // namespace
