#include "document/layersources.h"
#include "document/layertable.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/errors.h"
#include "platform/gifimage.h"
#include "platform/metafile.h"
#include "platform/pngimage.h"
#include "testapp.h"
#include "testfiles.h"
#include "testpictures.h"
#include "hostilepictures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

class LayerSources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApplication<QGuiApplication>();
    }
    QTemporaryDir dir;
    TDocument doc;
    void SetUp() override { AppFolders().WorkFolder = dir.path() + QLatin1Char('/'); }
    void TearDown() override { AppFolders() = TAppFolders(); }

    void Place(int n, const char* fixture, const char* ext) {
        ASSERT_TRUE(QFile::copy(FixturePath(fixture), TWorkFiles::Img(n, QLatin1String(ext))));
    }
};

// A picture with clear, opaque and half-clear pixels, written as layer n's PNG.
TPNGObject WritePng(int n) {
    QImage image(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, qRgba(40 * x, 60 * y, 200, x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : 128));
    const QString file = TWorkFiles::Img(n, QStringLiteral(".png"));
    WriteFile(file, EncodePng(image));
    TPNGObject png;
    png.LoadFromFile(file);
    return png;
}

// Drawn at its own size over blue: clear pixels stay blue, opaque ones are the
// picture's own, partly clear ones lie between.
void ExpectOverBlue(const QImage& drawn, const QImage& picture) {
    ASSERT_EQ(drawn.size(), picture.size());
    int clear = 0, opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 0) {
                ++clear;
                ASSERT_EQ(drawn.pixel(x, y), qRgb(0, 0, 255)) << x << "," << y;
            } else if (qAlpha(p) == 255) {
                ++opaque;
                ASSERT_EQ(drawn.pixel(x, y), p | 0xFF000000u) << x << "," << y;
            }
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
}

}  // namespace

TEST_F(LayerSources, TransparentKindsKeepWhatLiesBelow) {
    Place(3, "pictures/transparent.gif", ".gif");
    const TPNGObject png = WritePng(5);
    doc.Layers[3].HsGif = 1;
    doc.Layers[5].HsPng = 1;
    TGIFImage gif;
    gif.LoadFromFile(FixturePath("pictures/transparent.gif"));
    struct Case { int n; QImage picture; };
    for (const Case& c : {Case{3, gif.Image()}, Case{5, png.Image()}}) {
        const int w = c.picture.width(), h = c.picture.height();
        QImage canvas = SolidPicture(w, h, Qt::blue);
        {
            QPainter painter(&canvas);
            DrawTransparentLayer(doc, painter, c.n, 0, 0, w, h);
        }
        ExpectOverBlue(canvas, c.picture);
        TBigBitmap big(w, h);
        big.View().fill(Qt::blue);
        DrawTransparentLayerBig(doc, big, c.n, 0, 0, w, h);
        EXPECT_EQ(big.View(), canvas) << c.n;
    }

    // The working element's PNG object draws the same way.
    QImage working = SolidPicture(png.Width(), png.Height(), Qt::blue);
    DrawWorkingPng(png, working, 0, 0, png.Width(), png.Height());
    ExpectOverBlue(working, png.Image());
}

// What the page and the preview draw of a PNG layer from the picture kept where it was
// stored is what its file gives at that size, without the file being read; a layer of
// another size or a file written again is read. Once memory holds its share of such
// pictures (here one layer placed at 4096 x 4096 takes all of it), the picture is kept
// in the work folder instead, serves the same way, and goes with it.
TEST_F(LayerSources, APngLayerKeptAtItsPlacedSizeDrawsAsItsFile) {
    QImage opaque(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            opaque.setPixel(x, y, qRgb(30 * x, 50 * y, 90));
    TLayer& layer = doc.Layers[3];
    layer.HsPng = 1;
    const QString written = PlacedTransparentFileName(AppFolders().WorkFolder, 3);
    for (const bool memoryFull : {false, true}) {
        ForgetKeptPictures();
        const QString largeFile = TWorkFiles::Img(1, QStringLiteral(".png"));
        const TPNGObject large = WritePng(1);
        KeepPlacedPicture(1, largeFile, large, memoryFull ? 4096 : 0, memoryFull ? 4096 : 0);
        for (const bool transparent : {true, false}) {
            SCOPED_TRACE(testing::Message() << "memory full " << memoryFull << ", transparent " << transparent);
            const QString file = TWorkFiles::Img(3, QStringLiteral(".png"));
            TPNGObject png = WritePng(3);
            if (!transparent) {
                WriteFile(file, EncodePng(opaque));
                png.LoadFromFile(file);
            }
            layer.ImgW = 12;
            layer.ImgH = 9;
            KeepPlacedPicture(3, file, png, 12, 9);
            EXPECT_EQ(QFile::exists(written), memoryFull);
            const auto overBlue = [&](bool stored) {
                QImage target(12, 9, QImage::Format_BGR888);
                target.fill(Qt::blue);
                QPainter painter(&target);
                if (stored)
                    DrawStoredTransparentLayer(doc, painter, 3, 0, 0, 12, 9);
                else
                    DrawTransparentLayer(doc, painter, 3, 0, 0, 12, 9);
                return target;
            };
            const QImage fromFile = overBlue(false);
            const std::int64_t decodes = PngDecodesMade();
            EXPECT_EQ(overBlue(true), fromFile);
            EXPECT_EQ(overBlue(true), fromFile);
            EXPECT_EQ(PngDecodesMade(), decodes);

            layer.ImgW = 13;
            overBlue(true);
            EXPECT_EQ(PngDecodesMade(), decodes + 1);
            EXPECT_FALSE(QFile::exists(written)) << "a picture that no longer served was let go of";
            layer.ImgW = 12;
            overBlue(true);
            EXPECT_EQ(PngDecodesMade(), decodes + 2) << "a picture that no longer served was let go of";
        }
        // A written picture that is no longer what was written is not drawn.
        if (memoryFull) {
            const QString file = TWorkFiles::Img(3, QStringLiteral(".png"));
            KeepPlacedPicture(3, file, WritePng(3), 12, 9);
            QFile damaged(written);
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            damaged.resize(damaged.size() - 1);
            damaged.close();
            const std::int64_t decodes = PngDecodesMade();
            QImage target(12, 9, QImage::Format_BGR888);
            QPainter painter(&target);
            DrawStoredTransparentLayer(doc, painter, 3, 0, 0, 12, 9);
            EXPECT_EQ(PngDecodesMade(), decodes + 1);
        }
        KeepPlacedPicture(1, largeFile, large, 0, 0);
    }
}

TEST_F(LayerSources, MetafileDrawsOnlyItsRecords) {
    Place(7, "metafile/shapes.emf", ".emf");
    doc.Layers[7].MetaData = 1;
    QImage canvas = SolidPicture(120, 90, Qt::magenta);
    {
        QPainter painter(&canvas);
        DrawTransparentLayer(doc, painter, 7, 10, 10, 100, 70);
    }
    int kept = 0, drawn = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            (canvas.pixel(x, y) == qRgb(255, 0, 255) ? kept : drawn)++;
    EXPECT_GT(kept, 120 * 20);  // the margins and what the records leave alone
    EXPECT_GT(drawn, 100);
    for (int x = 0; x < 120; ++x)
        ASSERT_EQ(canvas.pixel(x, 5), qRgb(255, 0, 255));  // nothing outside the rectangle
}

// What a metafile draws past its frame shows nowhere (the view holds it to a picture of
// the frame's size), on a canvas as in a big bitmap (the printer and the print work
// bitmap), also where the metafile sets clips of its own.
TEST_F(LayerSources, AMetafileStaysInsideItsFrame) {
    const QRect frame(40, 30, 64, 64);
    for (const bool clipped : {false, true})
        for (const bool big : {false, true}) {
            WriteFile(TWorkFiles::Img(7, QStringLiteral(".emf")), hostile::EmfReachingPastItsFrame(clipped));
            doc.Layers[7].MetaData = 1;
            QImage canvas = SolidPicture(160, 140, Qt::magenta);
            TBigBitmap bitmap;
            bitmap.Assign(canvas);
            if (big) {
                DrawTransparentLayerBig(doc, bitmap, 7, frame.x(), frame.y(), frame.width(), frame.height());
                canvas = bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
            } else {
                QPainter painter(&canvas);
                DrawTransparentLayer(doc, painter, 7, frame.x(), frame.y(), frame.width(), frame.height());
            }
            const QRect red = clipped ? QRect(frame.topLeft(), QSize(frame.width(), frame.height() / 2)) : frame;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    ASSERT_EQ(canvas.pixel(x, y), red.contains(x, y) ? qRgb(255, 0, 0) : qRgb(255, 0, 255))
                        << x << "," << y << (clipped ? " clipped" : "") << (big ? " big" : "");
        }
}

// Held to its frame, a drawing that keeps inside it comes out as it did when played
// straight onto the canvas: lines, shapes, text, bitmaps and the files' own clips.
TEST_F(LayerSources, AMetafileInsideItsFrameDrawsAsItsRecordsDo) {
    for (const char* fixture : {"metafile/shapes.emf", "metafile/text.emf", "metafile/lines.emf",
                                "metafile/drawing.wmf", "metafile/text.wmf"}) {
        QFile::remove(TWorkFiles::Img(7, QStringLiteral(".emf")));
        Place(7, fixture, ".emf");
        doc.Layers[7].MetaData = 1;
        const QRect frame(30, 20, 150, 110);
        QImage held = SolidPicture(220, 160, Qt::magenta), played = held;
        {
            QPainter painter(&held);
            DrawTransparentLayer(doc, painter, 7, frame.x(), frame.y(), frame.width(), frame.height());
        }
        {
            TMetafile metafile;
            metafile.LoadFromFile(TWorkFiles::Img(7, QStringLiteral(".emf")));
            QPainter painter(&played);
            metafile.Draw(painter, frame);
        }
        EXPECT_EQ(held, played) << fixture;
    }
}

TEST_F(LayerSources, RefusesMissingFilesAndEmptySizes) {
    doc.Layers[2].HsPng = 1;
    QImage canvas = SolidPicture(4, 4, Qt::white);
    QPainter painter(&canvas);
    EXPECT_THROW(DrawTransparentLayer(doc, painter, 2, 0, 0, 4, 4), EInvalidGraphic);
    Place(2, "pictures/alpha.png", ".png");
    EXPECT_THROW(DrawTransparentLayer(doc, painter, 2, 0, 0, 0, 4), EInvalidDrawSize);
    EXPECT_THROW(DrawTransparentLayer(doc, painter, 2, 0, 0, 4, -1), EInvalidDrawSize);
}

// The printed PNG is composed over the part of the print work bitmap under it.
TEST_F(LayerSources, PrintedPngComposedOverTheWorkBitmap) {
    const TPNGObject png = WritePng(6);
    const int w = png.Width(), h = png.Height();
    TBigBitmap work(w + 30, h + 30);
    work.View().fill(Qt::blue);
    QImage paper = SolidPicture(w + 50, h + 50, Qt::white);
    {
        QPainter printer(&paper);
        PrintPngLayer(printer, &work, QPoint(5, 5), 6, 20, 20, w, h);
    }
    ExpectOverBlue(paper.copy(20, 20, w, h), png.Image());
    EXPECT_EQ(paper.pixel(19, 19), qRgb(255, 255, 255));
    // Enlarged and printed in bands of a few rows: the same picture as in one piece.
    QImage whole = SolidPicture(5 * w + 40, 5 * h + 40, Qt::white), banded = whole;
    {
        QPainter printer(&whole);
        PrintPngLayer(printer, &work, QPoint(5, 5), 6, 20, 20, 5 * w, 5 * h);
    }
    {
        QPainter printer(&banded);
        PrintPngLayer(printer, &work, QPoint(5, 5), 6, 20, 20, 5 * w, 5 * h, 7);
    }
    EXPECT_EQ(banded, whole);
}

// Kept in the work bitmap, the printed bands leave there what drawing the PNG into it
// gives, wherever the layer lies on it (also partly off it) and whatever the bands.
TEST_F(LayerSources, PrintedPngKeptInTheWorkBitmapAsDrawnThere) {
    const TPNGObject png = WritePng(6);
    struct Case {
        int x, y, w, h, bandRows;
    };
    for (const Case c : {Case{20, 20, 6, 4, 0}, Case{12, 30, 47, 31, 7}, Case{-8, -5, 90, 70, 9}, Case{40, 50, 3, 2, 1},
                         Case{30, -12, 120, 17, 4}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " bands " << c.bandRows);
        TBigBitmap kept(80, 60), drawn(80, 60);
        for (TBigBitmap* work : {&kept, &drawn})
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x)
                    work->View().setPixel(x, y, qRgb(x * 3, y * 4, 90));
        const QPoint origin(5, 5);
        QImage paper = SolidPicture(300, 200, Qt::white);
        {
            QPainter printer(&paper);
            PrintPngLayer(printer, &kept, origin, 6, c.x, c.y, c.w, c.h, c.bandRows, true);
        }
        DrawPngLayerBig(drawn, 6, c.x - origin.x(), c.y - origin.y(), c.w, c.h);
        EXPECT_EQ(kept.View(), drawn.View());
    }
}
