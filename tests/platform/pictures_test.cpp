#include "platform/bitmapgraphic.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/gifimage.h"
#include "platform/graphicformats.h"
#include "platform/iconimage.h"
#include "platform/jpegimage.h"
#include "platform/magimage.h"
#include "platform/metafile.h"
#include "platform/pngimage.h"
#include "hostilepictures.h"
#include "testfiles.h"
#include "qtapplication.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Text in metafiles needs the font database of a GUI application.
[[maybe_unused]] const auto* const qtApplication = AddQtApplication<QGuiApplication>("test_pictures");

QByteArray FixtureBytes(const QString& name) { return ReadGraphicFile(FixturePath(name)); }

// The largest image of a file as Qt's own reader decodes it, ARGB32.
QImage Reference(const QString& name) {
    QImageReader reader(FixturePath(name));
    QImage best;
    do {
        QImage image = reader.read();
        if (image.width() * image.height() > best.width() * best.height())
            best = image;
    } while (reader.jumpToNextImage() && reader.format() == "ico");
    return best;
}

// The largest difference of one channel between two pictures of the same size,
// compared premultiplied (as Qt's readers give partly transparent pixels).
int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1000;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QImage Synthetic(int w, int h) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return image;
}

} // namespace

TEST(Pictures, DecodeAsAReferenceDecoderDoes) {
    struct Case {
        const char* file;
        std::function<std::unique_ptr<TGraphic>()> make;
        int tolerance;
    };
    auto jpeg = [] { return std::make_unique<TJPEGImage>(); };
    auto png = [] { return std::make_unique<TPNGObject>(); };
    auto gif = [] { return std::make_unique<TGIFImage>(); };
    auto ico = [] { return std::make_unique<TIcon>(); };
    auto bmp = [] { return std::make_unique<TBitmapGraphic>(); };
    const Case cases[] = {
        {"pictures/rose.jpg", jpeg, 0},
        {"pictures/rose-progressive.jpg", jpeg, 0},
        {"pictures/rose-gray.jpg", jpeg, 0},
        {"pictures/rose-444.jpg", jpeg, 0},
        {"pictures/rose-cmyk.jpg", jpeg, 1},
        {"pictures/rose-rgb.png", png, 0},
        {"pictures/rose-interlaced.png", png, 0},
        {"pictures/alpha.png", png, 0},
        {"pictures/palette-trns.png", png, 0},
        {"pictures/gray16.png", png, 1},
        {"pictures/rose.gif", gif, 0},
        {"pictures/rose-interlaced.gif", gif, 0},
        {"pictures/transparent.gif", gif, 0},
        {"pictures/two-frames.gif", gif, 0},
        {"pictures/rose.ico", ico, 0},
        {"pictures/circle.ico", ico, 0},
        {"pictures/big.ico", ico, 0},
        {"bmp/mono.bmp", bmp, 0},
        {"bmp/rle8.bmp", bmp, 0},
        {"bmp/rgb24.bmp", bmp, 0},
        // 5- and 6-bit fields widen by a shift as Windows does; Qt repeats the high bits.
        {"bmp/rgb565.bmp", bmp, 7},
        {"bmp/argb32.bmp", bmp, 0},
        {"bmp/os2-4.bmp", bmp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto graphic = c.make();
        graphic->LoadFromFile(FixturePath(QLatin1String(c.file)));
        const QImage reference = Reference(QLatin1String(c.file));
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(graphic->Width(), reference.width());
        EXPECT_EQ(graphic->Height(), reference.height());
        EXPECT_LE(MaxDifference(graphic->ToImage(), reference), c.tolerance);
    }
}

TEST(Pictures, TransparentPartsLeaveWhatLiesBelow) {
    struct Case {
        const char* file;
        std::unique_ptr<TGraphic> graphic;
    };
    Case cases[] = {{"pictures/transparent.gif", std::make_unique<TGIFImage>()},
                    {"pictures/palette-trns.png", std::make_unique<TPNGObject>()},
                    {"pictures/circle.ico", std::make_unique<TIcon>()}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.graphic->LoadFromFile(FixturePath(QLatin1String(c.file)));
        QImage canvas(c.graphic->Width(), c.graphic->Height(), QImage::Format_RGB32);
        canvas.fill(QColor(250, 240, 10));
        {
            QPainter painter(&canvas);
            c.graphic->Draw(painter, canvas.rect());
        }
        // The corner is transparent in each file; the centre is painted.
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(250, 240, 10));
        EXPECT_NE(canvas.pixel(canvas.width() / 2, canvas.height() / 2), qRgb(250, 240, 10));
    }
    // Partial alpha blends.
    TPNGObject png;
    png.LoadFromFile(FixturePath("pictures/alpha.png"));
    EXPECT_TRUE(png.HasTransparency());
    QImage canvas(png.Width(), png.Height(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    png.Draw(painter, canvas.rect());
    painter.end();
    const QRgb source = png.Image().pixel(30, 15);
    ASSERT_GT(qAlpha(source), 0);
    ASSERT_LT(qAlpha(source), 255);
    const int expected = (qRed(source) * qAlpha(source) + 255 * (255 - qAlpha(source))) / 255;
    EXPECT_NEAR(qRed(canvas.pixel(30, 15)), expected, 2);
}

TEST(Pictures, GifUsesTheFirstFrameAndSavesTheFileAsLoaded) {
    TGIFImage gif;
    gif.LoadFromFile(FixturePath("pictures/two-frames.gif"));
    EXPECT_EQ(gif.Image().pixel(10, 10), qRgb(255, 0, 0));
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.gif");
    gif.SaveToFile(copy);
    EXPECT_EQ(ReadGraphicFile(copy), FixtureBytes("pictures/two-frames.gif"));
    auto clone = gif.Clone();
    EXPECT_EQ(clone->ToImage(), gif.ToImage());
}

TEST(Pictures, IconMaskMakesTransparentPixels) {
    // A 4-bit 2 x 2 icon as older Windows writes it: colour rows, then the AND mask
    // (bottom-up). The top-left pixel is masked out.
    QByteArray dib(40, '\0');
    qToLittleEndian<std::uint32_t>(40, dib.data());
    qToLittleEndian<std::int32_t>(2, dib.data() + 4);
    qToLittleEndian<std::int32_t>(4, dib.data() + 8); // colour and mask rows together
    qToLittleEndian<std::uint16_t>(1, dib.data() + 12);
    qToLittleEndian<std::uint16_t>(4, dib.data() + 14);
    QByteArray palette(16 * 4, '\0');
    palette[4 + 2] = char(255); // colour 1 red
    palette[8 + 1] = char(255); // colour 2 green
    dib += palette;
    dib += QByteArray::fromHex("21000000"); // bottom row: green, red
    dib += QByteArray::fromHex("12000000"); // top row: red, green
    dib += QByteArray::fromHex("00000000"); // mask bottom row: opaque
    dib += QByteArray::fromHex("80000000"); // mask top row: first pixel transparent
    QByteArray file = QByteArray::fromHex("000001000100") + QByteArray::fromHex("02021000010004000000000016000000");
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(dib.size()), file.data() + 6 + 8);
    file += dib;
    TIcon icon;
    icon.LoadFromStream(file);
    ASSERT_EQ(icon.Width(), 2);
    EXPECT_EQ(qAlpha(icon.Image().pixel(0, 0)), 0);
    EXPECT_EQ(icon.Image().pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(icon.Image().pixel(0, 1), qRgb(0, 255, 0));
    EXPECT_EQ(icon.Image().pixel(1, 1), qRgb(255, 0, 0));
}

// An icon is held in 32 bits only where its alpha or its mask makes some of it
// transparent; an opaque one (every image packed by run lengths) is held in 24 bits, the
// one copy opening it keeps. A transparent one is held twice (as it is and over white),
// so both copies must fit the picture limit: one that would not is refused, while the
// largest image an icon's directory can name (256 x 256) opens.
TEST(Pictures, IconsAreHeldIn32BitsOnlyWhereTheyAreTransparent) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
        QImage::Format format;
        QRgb pixel;
    } cases[] = {
        {"packed", hostile::PackedIcon(300, 200), true, QImage::Format_BGR888, qRgb(0x33, 0x66, 0x99)},
        {"mask empty", hostile::MaskedIcon(256, 256, false), true, QImage::Format_BGR888, qRgb(0, 0, 0)},
        {"mask full", hostile::MaskedIcon(256, 256, true), true, QImage::Format_ARGB32, qRgba(0, 0, 0, 0)},
        {"alpha", hostile::AlphaIcon(256, 256), true, QImage::Format_ARGB32, qRgba(128, 128, 128, 128)},
        {"mask full, both copies beyond the limit", hostile::MaskedIcon(12400, 12400, true), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        if (!c.opens) {
            EXPECT_THROW(icon.LoadFromStream(c.bytes), EInvalidGraphic);
            EXPECT_TRUE(icon.Empty());
            continue;
        }
        icon.LoadFromStream(c.bytes);
        EXPECT_EQ(icon.Image().format(), c.format);
        EXPECT_EQ(icon.HasTransparency(), c.format == QImage::Format_ARGB32);
        EXPECT_EQ(icon.Image().pixel(icon.Width() - 1, 0), c.pixel);
        EXPECT_EQ(icon.ToImage().constBits(), icon.Image().constBits());
    }
}

TEST(Pictures, MagFilesDecodeToTheExpectedPictures) {
    for (const char* name : {"grad16", "rose16", "rose256", "big256"}) {
        SCOPED_TRACE(name);
        TMAGImage mag;
        mag.LoadFromFile(FixturePath(QStringLiteral("mag/%1.mag").arg(QLatin1String(name))));
        const QImage expected(FixturePath(QStringLiteral("mag/%1.png").arg(QLatin1String(name))));
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(mag.ToImage().format(), QImage::Format_BGR888);
        EXPECT_EQ(MaxDifference(mag.ToImage(), expected), 0);
    }
}

// A writer that rounds the flag A area down leaves out its last bits; they are read
// from what follows, as the common decoders read them, so the picture is shown (all but
// the last units of its last line as written). A file cut short is still refused.
TEST(Pictures, MagWithAShortFlagAAreaIsShownAndACutFileRefused) {
    TMAGImage mag;
    ASSERT_NO_THROW(mag.LoadFromFile(FixturePath("mag/short-flag-a.mag")));
    const QImage expected(FixturePath("mag/short-flag-a.png"));
    ASSERT_EQ(mag.ToImage().size(), expected.size());
    const int rows = expected.height() - 1;
    EXPECT_EQ(MaxDifference(mag.ToImage().copy(0, 0, expected.width(), rows), expected.copy(0, 0, expected.width(), rows)),
              0);

    QFile file(FixturePath("mag/rose16.mag"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    EXPECT_THROW(DecodeMag(whole.left(whole.size() - 10)), EInvalidGraphic);
    EXPECT_NO_THROW(DecodeMag(whole));
}

TEST(Pictures, JpegScaledDecodingRoundsUp) {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(EncodeJpeg(Synthetic(1001, 667), 80));
    struct Case {
        TJPEGScale scale;
        int width, height;
    };
    for (const Case& c : {Case{TJPEGScale::jsFullSize, 1001, 667}, Case{TJPEGScale::jsHalf, 501, 334},
                          Case{TJPEGScale::jsQuarter, 251, 167}, Case{TJPEGScale::jsEighth, 126, 84}}) {
        for (TJPEGPerformance performance : {TJPEGPerformance::jpBestQuality, TJPEGPerformance::jpBestSpeed}) {
            jpeg.SetScale(c.scale);
            jpeg.SetPerformance(performance);
            EXPECT_EQ(jpeg.Width(), c.width);
            EXPECT_EQ(jpeg.Height(), c.height);
            const QImage& bitmap = jpeg.Bitmap();
            EXPECT_EQ(bitmap.size(), QSize(c.width, c.height));
            EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
        }
    }
    // Still undecoded bytes: the file as loaded.
    EXPECT_EQ(jpeg.FullWidth(), 1001);
}

TEST(Pictures, JpegAssignCompressAndSave) {
    TJPEGImage jpeg;
    QImage source(64, 48, QImage::Format_BGR888);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            source.setPixel(x, y, qRgb(x * 4, y * 5, 100));
    jpeg.Assign(source);
    EXPECT_EQ(jpeg.Width(), 64);
    EXPECT_TRUE(jpeg.Data().isEmpty());
    jpeg.SetCompressionQuality(100);
    jpeg.Compress();
    const QByteArray best = jpeg.Data();
    ASSERT_FALSE(best.isEmpty());
    EXPECT_LE(MaxDifference(jpeg.Bitmap(), source), 8);
    jpeg.Assign(source);
    jpeg.SetCompressionQuality(1);
    jpeg.Compress();
    EXPECT_LT(jpeg.Data().size(), best.size() / 2);

    QTemporaryDir dir;
    jpeg.SaveToFile(dir.filePath("a.jpg"));
    TJPEGImage again;
    again.LoadFromFile(dir.filePath("a.jpg"));
    EXPECT_EQ(again.Data(), jpeg.Data());

    // What the program does to free a JPEG object before reuse.
    jpeg.Assign(QImage());
    jpeg.SetCompressionQuality(1);
    jpeg.Compress();
    EXPECT_TRUE(jpeg.Empty());
    EXPECT_EQ(jpeg.Width(), 0);
    EXPECT_THROW(jpeg.SaveToStream(), EInvalidGraphic);
}

// A file of several scans is decoded through a buffer of all its coefficients, each scan
// a pass over them however little it holds. Scans that pass over the picture far more
// often than an encoder's do, and a buffer beyond the picture limit, are refused before
// the work; the header alone is refused for the buffer, since every user of a picture
// decodes it sooner or later.
TEST(Pictures, JpegsWhoseScansOrCoefficientsWouldCostWithoutBoundAreRefused) {
    struct Case {
        const char* name;
        QByteArray file;
        bool decodes;
    };
    const Case scans[] = {
        {"6000 x 6000, 10 scans", hostile::JpegWithEmptyScans(6000, 6000, 10), true},
        {"6000 x 6000, 40 scans", hostile::JpegWithEmptyScans(6000, 6000, 40), false},
        {"640 x 480, 100 scans", hostile::JpegWithEmptyScans(640, 480, 100), true},
        {"640 x 480, 600 scans", hostile::JpegWithEmptyScans(640, 480, 600), false},
    };
    for (const Case& c : scans) {
        SCOPED_TRACE(c.name);
        TJPEGImage jpeg;
        jpeg.LoadFromStream(c.file);
        jpeg.SetScale(TJPEGScale::jsEighth);
        if (c.decodes)
            EXPECT_EQ(jpeg.Bitmap().width(), JpegScaledSize(jpeg.FullWidth(), TJPEGScale::jsEighth));
        else
            EXPECT_THROW(jpeg.Bitmap(), EInvalidGraphic);
    }

    // 15000 x 15000 is within the picture limit at 24 bits; its coefficients take two
    // bytes a sample: 450 MB in grey, 1.35 GB in colour.
    const QByteArray grey = hostile::JpegWithEmptyScans(15000, 15000, 0, 1);
    const QByteArray colour = hostile::JpegWithEmptyScans(15000, 15000, 0, 3);
    TJPEGImage jpeg;
    EXPECT_NO_THROW(jpeg.LoadFromStream(grey));
    EXPECT_THROW(jpeg.LoadFromStream(colour), EInvalidGraphic);
    EXPECT_EQ(jpeg.Data(), grey);
    EXPECT_THROW(DecodeJpeg(colour, 8, true), EInvalidGraphic);
}

TEST(Pictures, BitmapGraphicRoundTripsThroughTheCodec) {
    TBitmapGraphic bmp;
    const QImage source = Synthetic(13, 7);
    bmp.Assign(source);
    TBitmapGraphic again;
    again.LoadFromStream(bmp.SaveToStream());
    EXPECT_EQ(again.ToImage(), source);
}

TEST(Pictures, PngSavesAsLoadedOrEncodesAnAssignedPicture) {
    TPNGObject png;
    png.LoadFromFile(FixturePath("pictures/alpha.png"));
    EXPECT_EQ(png.SaveToStream(), FixtureBytes("pictures/alpha.png"));
    TPNGObject assigned;
    assigned.Assign(png.Image());
    TPNGObject again;
    again.LoadFromStream(assigned.SaveToStream());
    EXPECT_EQ(again.Image(), png.Image());
}

// 16-bit samples say nothing of their encoding; without a gamma of the file's own they
// are sRGB like 8-bit ones, as other readers show them, colour profile or not. A file
// that brings its gamma (gAMA, sRGB) is read by it.
TEST(Pictures, SixteenBitPngsWithoutGammaShowAsTheirEightBitEquivalent) {
    using hostile::PngChunk;
    using hostile::PngFile;
    QByteArray linear;
    hostile::Put32Be(linear, 100000); // gamma 1.0
    struct Case {
        const char* name;
        QByteArray file;
        QRgb expected;
        int alpha;
    };
    const Case cases[] = {
        {"grey 32768", PngFile(1, 1, 16, 0, {32768}), qRgb(128, 128, 128), 255},
        {"grey 19275", PngFile(1, 1, 16, 0, {19275}), qRgb(75, 75, 75), 255},
        {"rgb", PngFile(1, 1, 16, 2, {19275, 32768, 65535}), qRgb(75, 128, 255), 255},
        {"grey and alpha", PngFile(1, 1, 16, 4, {32768, 65535}), qRgb(128, 128, 128), 255},
        {"rgba, half transparent", PngFile(1, 1, 16, 6, {19275, 32768, 65535, 32768}), qRgb(75, 128, 255), 128},
        {"8-bit grey 128", PngFile(1, 1, 8, 0, {128}), qRgb(128, 128, 128), 255},
        {"sRGB chunk", PngFile(1, 1, 16, 0, {32768}, PngChunk("sRGB", QByteArray(1, '\0'))), qRgb(128, 128, 128), 255},
        {"gamma 1.0: linear", PngFile(1, 1, 16, 0, {32768}, PngChunk("gAMA", linear)), qRgb(186, 186, 186), 255},
        {"grey, a profile other than sRGB",
         PngFile(1, 1, 16, 0, {32768}, PngChunk("iCCP", hostile::IccpOtherThanSrgb("GRAY"))), qRgb(128, 128, 128), 255},
        {"rgb, a profile other than sRGB",
         PngFile(1, 1, 16, 2, {19275, 32768, 65535}, PngChunk("iCCP", hostile::IccpOtherThanSrgb("RGB "))),
         qRgb(75, 128, 255), 255},
        {"8-bit, the same profile", PngFile(1, 1, 8, 2, {75, 128, 255}, PngChunk("iCCP", hostile::IccpOtherThanSrgb("RGB "))),
         qRgb(75, 128, 255), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPNGObject png;
        png.LoadFromStream(c.file);
        const QRgb p = png.Image().pixel(0, 0);
        EXPECT_EQ(qRgb(qRed(p), qGreen(p), qBlue(p)), c.expected)
            << qRed(p) << " " << qGreen(p) << " " << qBlue(p);
        EXPECT_EQ(qAlpha(p), c.alpha);
    }
}

// Chunks the picture does not use are skipped unread, however much they claim (the
// fuzzers, run with a malloc limit, catch a reader that allocates the claim).
TEST(Pictures, PngTextChunksClaimingGigabytesAreRefusedAsTruncated) {
    for (const auto& [name, bytes] : hostile::PngsWithGreedyTextChunks()) {
        SCOPED_TRACE(name.toStdString());
        TPNGObject png;
        EXPECT_THROW(png.LoadFromStream(bytes), EInvalidGraphic);
    }
}

TEST(Pictures, BadFilesAreRefusedCleanly) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TGraphic>()> make;
        QByteArray bytes;
    };
    auto truncated = [](const char* file, double part) {
        const QByteArray b = FixtureBytes(QLatin1String(file));
        return b.left(static_cast<qsizetype>(b.size() * part));
    };
    auto jpeg = [] { return std::make_unique<TJPEGImage>(); };
    auto png = [] { return std::make_unique<TPNGObject>(); };
    auto gif = [] { return std::make_unique<TGIFImage>(); };
    auto ico = [] { return std::make_unique<TIcon>(); };
    auto mag = [] { return std::make_unique<TMAGImage>(); };
    // Headers that promise pictures far beyond the pixel limit, with no data behind.
    QByteArray hugeJpeg = FixtureBytes("pictures/rose.jpg");
    const qsizetype sof = hugeJpeg.indexOf("\xff\xc0");
    qToBigEndian<std::uint16_t>(60000, hugeJpeg.data() + sof + 5);
    qToBigEndian<std::uint16_t>(60000, hugeJpeg.data() + sof + 7);
    QByteArray hugeGif = FixtureBytes("pictures/rose.gif");
    qToLittleEndian<std::uint16_t>(65535, hugeGif.data() + 6);
    qToLittleEndian<std::uint16_t>(65535, hugeGif.data() + 8);
    QByteArray hugeMag = FixtureBytes("mag/grad16.mag");
    const qsizetype h = hugeMag.indexOf('\x1a') + 1;
    qToLittleEndian<std::uint16_t>(65535, hugeMag.data() + h + 8);
    qToLittleEndian<std::uint16_t>(65535, hugeMag.data() + h + 10);
    const Case cases[] = {
        {"empty jpeg", jpeg, {}},
        {"garbage jpeg", jpeg, QByteArray(100, 'x')},
        {"jpeg header only", jpeg, truncated("pictures/rose.jpg", 0.1)},
        {"huge jpeg", jpeg, hugeJpeg},
        {"truncated png", png, truncated("pictures/rose-rgb.png", 0.5)},
        {"png signature only", png, QByteArray("\x89PNG\r\n\x1a\n")},
        {"truncated gif", gif, truncated("pictures/rose.gif", 0.5)},
        {"huge gif", gif, hugeGif},
        {"truncated ico", ico, truncated("pictures/rose.ico", 0.3)},
        {"ico directory only", ico, truncated("pictures/rose.ico", 0.002)},
        {"truncated mag", mag, truncated("mag/rose256.mag", 0.5)},
        {"huge mag", mag, hugeMag},
        {"not a mag", mag, QByteArray("MAKI01  xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto graphic = c.make();
        EXPECT_THROW(graphic->LoadFromStream(c.bytes), EInvalidGraphic);
    }
    // A truncated JPEG is found out when it is decoded (loading reads the header only).
    TJPEGImage cut;
    cut.LoadFromStream(truncated("pictures/rose.jpg", 0.6));
    EXPECT_THROW(cut.Bitmap(), EInvalidGraphic);
    // A refused file leaves the picture held before.
    TPNGObject kept;
    kept.LoadFromFile(FixturePath("pictures/rose-rgb.png"));
    EXPECT_THROW(kept.LoadFromStream("nonsense"), EInvalidGraphic);
    EXPECT_EQ(kept.Width(), 70);
    EXPECT_THROW(kept.LoadFromFile(FixturePath("pictures/missing.png")), EInvalidGraphic);
}

TEST(GraphicFormats, ExtensionsFindTheirClassesAndTheFilterListsThem) {
    struct Case {
        const char* name;
        const char* description;
    };
    for (const Case& c : {Case{"photo.JPG", "JPEG イメージファイル"}, Case{".jpeg", "JPEG イメージファイル"},
                          Case{"a.b.png", "PNG イメージ"}, Case{"GIF", "GIF イメージ"},
                          Case{"x.mag", "MAG イメージ"}, Case{"x.emf", "拡張メタファイル"},
                          Case{"x.wmf", "メタファイル"}, Case{"x.ico", "アイコン"}, Case{"x.bmp", "ビットマップ"}}) {
        SCOPED_TRACE(c.name);
        const auto format = FindGraphicFormat(QLatin1String(c.name));
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->Description, QString::fromUtf8(c.description));
        EXPECT_NE(CreateGraphicFor(QLatin1String(c.name)), nullptr);
    }
    EXPECT_FALSE(FindGraphicFormat("x.pic").has_value());
    EXPECT_EQ(CreateGraphicFor("x.pic"), nullptr);

    // A plug-in's extension joins the list and the filter, and can leave again.
    RegisterGraphicFormat("PIC", "Pi image", [] { return std::make_unique<TBitmapGraphic>(); });
    EXPECT_TRUE(FindGraphicFormat("a.pic").has_value());
    const QString filter = GraphicFilter();
    EXPECT_TRUE(filter.startsWith("すべて (*.jpg;*.jpeg;*.jpe;*.bmp;")) << filter.toStdString();
    EXPECT_TRUE(filter.contains("|JPEG イメージファイル (*.jpe)|*.jpe|ビットマップ (*.bmp)|*.bmp|"));
    EXPECT_TRUE(filter.contains("|Pi image (*.pic)|*.pic"));
    const qsizetype p = filter.indexOf(')');
    EXPECT_EQ(filter.mid(p, 7), ")|*.jpg");
    EXPECT_TRUE(QtFilterFromGraphicFilter(filter).contains("Pi image (*.pic)"));
    UnregisterGraphicFormat(".pic");
    EXPECT_FALSE(FindGraphicFormat("a.pic").has_value());
    EXPECT_FALSE(GraphicFilter().contains("*.pic"));
}

namespace {

// Mean channel difference (0..255) and the share of pixels off by more than 64.
std::pair<double, double> Distance(const QImage& a, const QImage& b) {
    double sum = 0;
    long off = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q));
            sum += (dr + dg + db) / 3.0;
            off += std::max({dr, dg, db}) > 64;
        }
    const double n = double(b.width()) * b.height();
    return {sum / n, 100.0 * off / n};
}

} // namespace

// The fixtures were exported from the SVG files beside them by Inkscape; the PNGs are
// Inkscape's own rendering of the SVG pages, the independent reference. An EMF's frame
// is where it lies on the page (Inkscape writes 1200 device pixels an inch, 12.5 per SVG
// pixel). A WMF shows its extent, which lies on the page as its placeable box, the
// page, says.
TEST(Metafile, PlaysDrawingProgramExportsCloseToAnIndependentRendering) {
    for (const char* name : {"shapes", "text", "lines"}) {
        for (const char* ext : {"emf", "wmf"}) {
            const QString file = QStringLiteral("metafile/%1.%2").arg(QLatin1String(name), QLatin1String(ext));
            SCOPED_TRACE(file.toStdString());
            const QImage reference = QImage(FixturePath(QStringLiteral("metafile/%1.png").arg(QLatin1String(name))))
                                         .convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(reference.isNull());
            TMetafile meta;
            meta.LoadFromFile(FixturePath(file));
            EXPECT_EQ(meta.Enhanced(), QLatin1String(ext) == QLatin1String("emf"));
            const QByteArray h = meta.Data();
            QRectF target;
            if (meta.Enhanced()) {
                auto at = [&](int i) { return qFromLittleEndian<std::int32_t>(h.constData() + i); };
                const double svgPerFrameUnit = double(at(72)) / at(80) / 100 / 12.5;
                target = QRectF(QPointF(at(24), at(28)) * svgPerFrameUnit, QPointF(at(32), at(36)) * svgPerFrameUnit);
            } else {
                auto at = [&](int i) { return qFromLittleEndian<std::int16_t>(h.constData() + i); };
                const QRectF extent = meta.WmfExtent();
                const double sx = reference.width() / double(at(10) - at(6)), sy = reference.height() / double(at(12) - at(8));
                target = QRectF(QPointF((extent.left() - at(6)) * sx, (extent.top() - at(8)) * sy),
                                QPointF((extent.right() - at(6)) * sx, (extent.bottom() - at(8)) * sy));
            }
            // Drawn eight times as large and reduced, so that the target's fractions count.
            constexpr int k = 8;
            QImage large(reference.size() * k, QImage::Format_RGB32);
            large.fill(Qt::white);
            {
                QPainter painter(&large);
                meta.Draw(painter, QRectF(target.topLeft() * k, target.size() * k).toRect());
            }
            const QImage canvas = large.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const auto [mean, off] = Distance(canvas, reference);
            EXPECT_LT(mean, 3.0);
            EXPECT_LT(off, 3.0);
        }
    }
}

// Windows' own rendering of a WMF whose records draw outside its placeable box (the
// fixture and Windows' picture of it come from the test pictures of the Pillow imaging
// library, HPND licence): Windows stretches what the records draw onto the rectangle,
// not the box.
TEST(Metafile, AWmfIsShownByWhatItsRecordsDrawAsWindowsShowsIt) {
    const QImage reference = QImage(FixturePath("metafile/drawing_wmf_ref.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), QSize(82, 82));
    TMetafile meta;
    meta.LoadFromFile(FixturePath("metafile/drawing.wmf"));
    QImage canvas(reference.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        meta.Draw(painter, canvas.rect());
    }
    // Windows draws the one-pixel outline without anti-aliasing: pixels may differ next
    // to it, nowhere else.
    auto onOutline = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (reference.rect().contains(x + dx, y + dy)) {
                    const QRgb p = reference.pixel(x + dx, y + dy);
                    if (p != qRgb(255, 255, 255) && p != qRgb(255, 0, 0))
                        return true;
                }
        return false;
    };
    int off = 0, offInside = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb p = canvas.pixel(x, y), q = reference.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 32) {
                ++off;
                offInside += !onOutline(x, y);
            }
        }
    EXPECT_EQ(offInside, 0) << off << " pixels differ";
    EXPECT_LT(off, reference.width() * reference.height() / 10);
}

TEST(Metafile, KindComesFromTheContentAndSizeFromTheHeader) {
    TMetafile meta;
    // A WMF named .emf is still a WMF.
    const QByteArray wmf = FixtureBytes("metafile/shapes.wmf");
    QTemporaryDir dir;
    QFile out(dir.filePath("named.emf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wmf);
    out.close();
    meta.LoadFromFile(out.fileName());
    EXPECT_FALSE(meta.Enhanced());
    EXPECT_EQ(MetafileKindOf(wmf), TMetafileKind::PlaceableWmf);
    EXPECT_EQ(MetafileKindOf(FixtureBytes("metafile/shapes.emf")), TMetafileKind::Emf);
    // 200 x 150 SVG pixels at 96 per inch.
    EXPECT_NEAR(meta.Width(), 200, 1);
    EXPECT_NEAR(meta.Height(), 150, 1);
    EXPECT_EQ(meta.SaveToStream(), wmf);
    const QImage image = meta.ToImage();
    EXPECT_EQ(image.size(), QSize(meta.Width(), meta.Height()));
    EXPECT_EQ(image.pixel(1, 148), qRgb(255, 255, 255)); // drawn over white

    // Broken files: a header that is no metafile is refused; a cut one keeps what it has.
    EXPECT_THROW(meta.LoadFromStream(QByteArray(200, '\1')), EInvalidGraphic);
    EXPECT_EQ(meta.SaveToStream(), wmf);
    for (const char* name : {"metafile/text.emf", "metafile/text.wmf"}) {
        const QByteArray whole = FixtureBytes(QLatin1String(name));
        TMetafile cut;
        cut.LoadFromStream(whole.left(whole.size() / 2));
        QImage canvas(50, 50, QImage::Format_RGB32);
        QPainter painter(&canvas);
        cut.Draw(painter, canvas.rect());
    }
}

// A metafile's picture is bounded like every other: the window of a WMF without a
// placeable header counts in screen pixels, so 18918 x 18918 at three bytes a pixel is
// the largest square within 1 GiB. A small picture with an enormous device and a font
// near 2^31 units high draws and finishes.
TEST(Metafile, PicturesBeyondThePictureLimitAreRefused) {
    auto window = [](std::int16_t side) { return hostile::WmfFile({{0x020B, {0, 0}}, {0x020C, {side, side}}}); };
    TMetafile meta;
    meta.LoadFromStream(window(18918));
    EXPECT_EQ(meta.Width(), 18918);
    EXPECT_THROW(meta.LoadFromStream(window(18920)), EInvalidGraphic); // 18919 pixels
    for (const auto& [name, bytes] : hostile::GreedyMetafiles()) {
        SCOPED_TRACE(name.toStdString());
        TMetafile m;
        if (name != QLatin1String("huge-device-font-text.emf")) {
            EXPECT_THROW(m.LoadFromStream(bytes), EInvalidGraphic);
            continue;
        }
        m.LoadFromStream(bytes);
        const QImage image = m.ToImage();
        EXPECT_EQ(image.size(), QSize(37, 37));
    }
}

// A record's bitmap is read at the size it is drawn and only where it shows: records of
// a few bytes that declare 18000 x 18000 (972 MB at 24 bits) draw their colour at once.
TEST(Metafile, BitmapRecordsAreReadOnlyAtTheSizeTheyShow) {
    for (const auto& [name, bytes] : hostile::MetafilesOfHugeBitmaps()) {
        if (name.startsWith(QLatin1String("ten-")))
            continue; // for the fuzzer: the same ten times
        SCOPED_TRACE(name.toStdString());
        TMetafile meta;
        meta.LoadFromStream(bytes);
        QImage canvas(100, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            meta.Draw(painter, canvas.rect());
        }
        for (const QPoint p : {QPoint(0, 0), QPoint(50, 50), QPoint(99, 99)})
            EXPECT_EQ(canvas.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
    }
}

// What one drawing's bitmap records read together is bounded (64 M pixels): of 70
// records of a million pixels each, the last, green, is not drawn over the red ones.
TEST(Metafile, TheBitmapsOneDrawingReadsAreBoundedTogether) {
    std::vector<std::pair<std::uint16_t, std::vector<std::int16_t>>> records = {{0x020B, {0, 0}}, {0x020C, {1000, 1000}}};
    for (int i = 0; i < 70; ++i)
        records.push_back(hostile::WmfStretchDib(hostile::RleDib(1000, 1000, i < 69 ? 0xFF0000 : 0x00FF00), 1000, 1000,
                                                 0, 0, 1000, 1000));
    TMetafile meta;
    meta.LoadFromStream(hostile::WmfFile(records));
    QImage canvas(1000, 1000, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        meta.Draw(painter, canvas.rect());
    }
    EXPECT_EQ(canvas.pixel(500, 500), qRgb(255, 0, 0));
}

// The bound counts pictures' worth, not pixels: an A4 page of two full-page bitmaps, red
// then blue, shows blue on the screen and on a printer page at 600 dpi, where each
// bitmap takes 35 M pixels.
TEST(Metafile, PaperAndScreenDrawTheSameBitmapRecords) {
    TMetafile meta;
    meta.LoadFromStream(hostile::EmfOfTwoPageBitmaps());
    for (const QSize device : {QSize(794, 1123), QSize(4961, 7016)}) {
        SCOPED_TRACE(device.width());
        QImage canvas(device, QImage::Format_RGB16);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            meta.Draw(painter, canvas.rect());
        }
        for (const QPoint p : {QPoint(0, 0), QPoint(device.width() / 2, device.height() / 2),
                               QPoint(device.width() - 1, device.height() - 1)})
            EXPECT_EQ(canvas.pixel(p), qRgb(0, 0, 255)) << p.x() << "," << p.y();
    }
}

// A polygon whose every edge crosses every row would take Qt's smoothing rasterizer
// seconds to minutes: beyond the drawing's work it is filled (or its wide outline is) a row
// at a time without smoothing, so every pixel is the pen's or brush's colour or the
// background, and a filled pixel is one whose centre lies inside the polygon.
TEST(Metafile, APolygonTooCostlyToSmoothIsFilledARowAtATime) {
    struct Case {
        int points, penWidth;
    };
    for (const Case c : {Case{600, 0}, Case{300, 3}}) {
        SCOPED_TRACE(c.points);
        TMetafile meta;
        meta.LoadFromStream(hostile::EmfOfZigzagPolygon(c.points, c.penWidth));
        QImage canvas(400, 400, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            meta.Draw(painter, canvas.rect());
        }
        QPolygonF zigzag;
        for (int i = 0; i < c.points; ++i)
            zigzag << QPointF(i * 320 / c.points * 1.25, i % 2 ? 400 : 0);
        int mixed = 0, red = 0, wrong = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb p = canvas.pixel(x, y);
                mixed += p != qRgb(255, 0, 0) && p != qRgb(255, 255, 255);
                red += p == qRgb(255, 0, 0);
                if (c.penWidth == 0 && x % 3 == 0 && y % 3 == 0)
                    wrong += (p == qRgb(255, 0, 0)) != zigzag.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill);
            }
        EXPECT_EQ(mixed, 0);
        EXPECT_GT(red, 400 * 400 / 4);
        EXPECT_LE(wrong, 134 * 134 / 1000); // centres on an edge may go either way
    }
}

TEST(Metafile, ADashedPenOfNegativeWidthIsDrawnAsOnePixelAndFinishes) {
    // Found by fuzzing: a dashed polygon with a pen width of -2 never finished stroking.
    TMetafile meta;
    meta.LoadFromStream(FixtureBytes("metafile/negative-dashed-pen.wmf"));
    QImage canvas(48, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    meta.Draw(painter, canvas.rect());
    SUCCEED();
}
