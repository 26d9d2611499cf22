#include "imaging/imagefiles.h"

#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/graphicformats.h"
#include "hostilepictures.h"
#include "peakmemory.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ImageFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList messages;
    TReportError report = [this](const QString& m) { messages << m; };

    QString write(const QString& name, const QByteArray& bytes) {
        WriteFile(dir.filePath(name), bytes);
        return dir.filePath(name);
    }
    static QImage picture(int w, int h, QColor colour, QImage::Format format = QImage::Format_BGR888) {
        QImage image(w, h, format);
        image.fill(colour);
        return image;
    }
    QString bmp(const QString& name, int w, int h) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteBmp24File(path, picture(w, h, Qt::red)));
        return path;
    }
};

TEST_F(ImageFilesTest, AcceptanceTestBySizeAndExtension) {
    const QByteArray b25(25, 'x');
    struct Case {
        QString name;
        QByteArray bytes;
        bool accepted;
        QString message;
    } cases[] = {
        {"exact24.jpg", QByteArray(24, 'x'), false, "exact24.jpgは開けません。"},
        {"size25.jpg", b25, true, {}},
        {"photo.JPEG", b25, true, {}},
        {"photo.jpeg", b25, true, {}},
        {"photo.Jpe", b25, true, {}},
        {"a.emf", b25, true, {}},
        {"page.kwd", b25, false, "TovrenKW編集データ(*.KWD)は複数枚同時の読込みは出来ません。"},
        {"notes.txt", b25, false, "notes.txtは開けません。"},
        {"noextension", b25, false, "noextensionは開けません。"},
        {"plug.ABD", b25, true, {}},
        {"plug.abe", b25, false, "plug.abeは開けません。"},
    };
    const QStringList masks{QStringLiteral("*.xyz"), QStringLiteral("*.abc;*.abd"), QString()};
    for (const Case& c : cases) {
        messages.clear();
        const QString path = write(c.name, c.bytes);
        EXPECT_EQ(CanOpenImageFile(path, masks, report), c.accepted) << c.name.toStdString();
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name.toStdString();
    }
    messages.clear();
    EXPECT_FALSE(CanOpenImageFile(dir.filePath("missing.png"), {}, report));
    EXPECT_EQ(messages, QStringList{"missing.pngは開けません。"});
}

TEST_F(ImageFilesTest, FileSizeIs64BitAndZeroForMissingFiles) {
    EXPECT_EQ(GetFileSizeOf(dir.filePath("none")), 0);
    EXPECT_EQ(GetFileSizeOf(dir.path()), 0);
    QFile big(dir.filePath("big.bmp"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    const qint64 size = (qint64(1) << 32) + 5; // sparse: past 32 bits
    if (!big.resize(size))
        GTEST_SKIP() << "the file system refuses large sparse files";
    big.close();
    EXPECT_EQ(GetFileSizeOf(big.fileName()), size);
}

TEST_F(ImageFilesTest, BmpBitCountFromInfoAndCoreHeaders) {
    EXPECT_EQ(GetBmpBitCount(bmp("rgb.bmp", 3, 2)), 24);
    QByteArray core(14 + 12, '\0');
    core[0] = 'B';
    core[1] = 'M';
    core[14] = 12;        // core header size
    core[14 + 10] = 4;    // bit count
    EXPECT_EQ(GetBmpBitCount(write("core.bmp", core)), 4);
    EXPECT_EQ(GetBmpBitCount(write("short.bmp", QByteArray("BM", 2))), 0);
    EXPECT_THROW(GetBmpBitCount(dir.filePath("missing.bmp")), EInvalidGraphic);
}

TEST_F(ImageFilesTest, ReaderChosenByTheLastFourCharacters) {
    EXPECT_EQ(ReaderKindOf("a.jpeg"), TReaderKind::Jpeg);
    EXPECT_EQ(ReaderKindOf("a.JPE"), TReaderKind::Jpeg);
    EXPECT_EQ(ReaderKindOf("a.Bmp"), TReaderKind::Bmp);
    EXPECT_EQ(ReaderKindOf("a.wmf"), TReaderKind::Wmf);
    EXPECT_EQ(ReaderKindOf("a.tiff"), TReaderKind::Other);
    EXPECT_TRUE(IsJpegFileName("/x.y/photo.JPEG"));
    EXPECT_FALSE(IsJpegFileName("/x.jpg/photo"));
    EXPECT_EQ(FullExtension("/x.jpg/photo"), QString());
}

TEST_F(ImageFilesTest, JpegIsKeptUndecodedAndTheBitmapEmptied) {
    const QString path = write("photo.jpeg", EncodeJpeg(picture(64, 48, Qt::blue), 90));
    TBigBitmap bmp(10, 10);
    TJPEGImage jpeg;
    ASSERT_TRUE(LoadImageFile(&bmp, &jpeg, nullptr, nullptr, nullptr, path, report));
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(jpeg.Width(), 64);
    EXPECT_EQ(jpeg.Performance(), TJPEGPerformance::jpBestSpeed);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(jpeg.Data(), f.readAll());
    // Without a JPEG object there is nowhere to put it.
    EXPECT_FALSE(LoadImageFile(&bmp, nullptr, nullptr, nullptr, nullptr, path, report));
    EXPECT_EQ(messages, QStringList{"photo.jpegは開けません。"});
}

// A name beyond the path limit is refused at once, and no name makes its message long.
TEST_F(ImageFilesTest, OverlongNamesAreRefusedWithAShortMessage) {
    const QString overlong = "/tmp/" + QString(1 << 20, QLatin1Char('a')) + "z.jpg";
    EXPECT_FALSE(NameWithinPathLimit(overlong));
    EXPECT_FALSE(CanOpenImageFile(overlong, {}, report));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_LE(messages[0].size(), 140);
    EXPECT_TRUE(messages[0].startsWith("aaa"));
    EXPECT_TRUE(messages[0].endsWith("az.jpgは開けません。"));
    EXPECT_TRUE(NameWithinPathLimit("/tmp/" + QString(4000, QLatin1Char('a'))));
}

// A JPEG whose header is fine but whose scan data is cut short or damaged is refused at
// load, with the loaders' message, instead of failing later when it is first drawn.
TEST_F(ImageFilesTest, DamagedJpegScanDataIsRefusedAtLoad) {
    const QString fixtures = FixturePath("pictures/");
    for (const char* name : {"rose-truncated.jpg", "rose-damaged.jpg"}) {
        messages.clear();
        TBigBitmap bmp;
        TJPEGImage jpeg;
        EXPECT_FALSE(LoadImageFile(&bmp, &jpeg, nullptr, nullptr, nullptr, fixtures + name, report)) << name;
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(name) + "は開けません。"});
    }
    TJPEGImage jpeg;
    ASSERT_TRUE(LoadImageFile(nullptr, &jpeg, nullptr, nullptr, nullptr, fixtures + "rose.jpg", report));
    EXPECT_EQ(jpeg.Scale(), TJPEGScale::jsFullSize);
    EXPECT_EQ(jpeg.Bitmap().size(), QSize(70, 46));
}

TEST_F(ImageFilesTest, TransparentPictureLandsOverWhiteWithACopy) {
    QImage half = picture(4, 2, Qt::transparent, QImage::Format_ARGB32);
    half.setPixelColor(0, 0, Qt::black);
    const QString path = write("alpha.png", EncodePng(half));
    TBigBitmap bmp;
    TPNGObject png;
    ASSERT_TRUE(LoadImageFile(&bmp, nullptr, nullptr, &png, nullptr, path, report));
    ASSERT_EQ(bmp.Width(), 4);
    EXPECT_EQ(bmp.View().pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(bmp.View().pixelColor(3, 1), QColor(Qt::white));
    EXPECT_EQ(png.Width(), 4);
}

// An opaque PNG or GIF is held once: the bitmap shares the picture object's pixels
// (a second copy of a picture near the limit would double what opening it takes).
TEST_F(ImageFilesTest, AnOpaquePictureIsHeldOnce) {
    const QString bilevel = write("bilevel.png", hostile::BilevelPng(70, 9));
    const QString rgb = write("rgb.png", EncodePng(picture(6, 5, QColor(10, 20, 30))));
    const QString gif = write("full.gif", hostile::GifFile(7, 4, 7, 4));
    for (const QString& path : {bilevel, rgb, gif}) {
        TBigBitmap bmp;
        TPNGObject png;
        TGIFImage gifObject;
        ASSERT_TRUE(LoadImageFile(&bmp, nullptr, nullptr, &png, &gifObject, path, report)) << path.toStdString();
        const QImage& held = path == gif ? gifObject.Image() : png.Image();
        EXPECT_EQ(held.format(), QImage::Format_BGR888);
        EXPECT_EQ(bmp.View().constBits(), held.constBits()) << path.toStdString();
        EXPECT_EQ(bmp.View().pixel(0, 0), path == rgb ? qRgb(10, 20, 30) : qRgb(0, 0, 0));
        // Writing to the bitmap leaves the picture object as it was.
        bmp.GetScanline(0)[0] = 0xFF;
        EXPECT_NE(bmp.View().constBits(), held.constBits());
        EXPECT_EQ(qBlue(held.pixel(0, 0)), path == rgb ? 30 : 0);
    }
}

// Opening a picture holds it once at its peak too: an icon packed by run lengths (which
// has no mask) and a MAG picture are opaque, the bitmap shares their 24-bit pixels, and
// decoding keeps no second picture-sized buffer beside them (a 32-bit form of the icon,
// the MAG's whole picture of colour indices). The process's peak memory grows by about
// one 24-bit picture. Each case is more than half as large again as the one before, so
// that no buffer let go of by one serves the next.
TEST_F(ImageFilesTest, OpeningAPictureHoldsItOnce) {
    struct Case {
        QString name;
        QByteArray bytes;
        QSize size;
        QRgb pixel;
    } cases[] = {
        {"flat.mag", hostile::MagFile(4096, 4000), {4096, 4000}, qRgb(0, 0, 0x80)},
        {"packed.ico", hostile::PackedIcon(5000, 5000), {5000, 5000}, qRgb(0x33, 0x66, 0x99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = write(c.name, c.bytes);
        TBigBitmap bmp;
        bool opened = false;
        const std::int64_t growth =
            peakmemory::PeakGrowth([&] { opened = LoadImageFile(&bmp, nullptr, nullptr, nullptr, nullptr, path, report); });
        ASSERT_TRUE(opened);
        ASSERT_EQ(QSize(bmp.Width(), bmp.Height()), c.size);
        EXPECT_EQ(bmp.View().pixel(c.size.width() - 1, c.size.height() - 1), c.pixel);
        if (growth < 0)
            GTEST_SKIP() << "the kernel does not tell the peak memory";
        const std::int64_t picture = bmp.BytesPerLine() * bmp.Height();
        EXPECT_LT(growth, picture + picture / 10 + c.bytes.size()) << growth << " bytes at the peak";
    }
}

// A picture that may be transparent is held twice (as it is and over white): a GIF of a
// few bytes whose transparent screen would take both beyond the picture limit is refused
// before anything is allocated; one within it opens.
TEST_F(ImageFilesTest, ATransparentPictureBeyondTheLimitForBothCopiesIsRefused) {
    struct Case {
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {hostile::GifFile(16000, 16000, 1, 1), false},
        {hostile::GifFile(13000, 13000, 1, 1, 0), false},
        {hostile::GifFile(40, 30, 1, 1), true},
        {hostile::GifFile(40, 30, 40, 30, 0), true},
    };
    for (const Case& c : cases) {
        messages.clear();
        TBigBitmap bmp;
        TGIFImage gif;
        EXPECT_EQ(LoadImageFile(&bmp, nullptr, nullptr, nullptr, &gif, write("screen.gif", c.bytes), report), c.opens);
        EXPECT_EQ(messages, c.opens ? QStringList{} : QStringList{"screen.gifは開けません。"});
        if (c.opens) {
            EXPECT_EQ(gif.Image().format(), QImage::Format_ARGB32);
            EXPECT_EQ(bmp.View().pixel(39, 29), qRgb(255, 255, 255));
        }
    }
}

TEST_F(ImageFilesTest, BrokenFilesReportOnceAndFail) {
    for (const QString& name : {QStringLiteral("bad.bmp"), QStringLiteral("bad.png"), QStringLiteral("bad.gif"),
                                QStringLiteral("bad.emf"), QStringLiteral("bad.mag"), QStringLiteral("bad.tif")}) {
        messages.clear();
        const QString path = write(name, QByteArray(100, '\x07'));
        TBigBitmap bmp;
        EXPECT_FALSE(LoadImageFile(&bmp, nullptr, nullptr, nullptr, nullptr, path, report)) << name.toStdString();
        EXPECT_EQ(messages, QStringList{name + "は開けません。"});
    }
    EXPECT_THROW(LoadImageFileAsBitmap(write("bad.jpg", QByteArray(100, '\x07'))), Exception);
}

// A metafile of a few hundred bytes may promise a picture of gigabytes; it is refused
// like any picture over the limit, before its bitmap is made.
TEST_F(ImageFilesTest, MetafilesBeyondThePictureLimitAreRefused) {
    for (const auto& [name, bytes] : hostile::GreedyMetafiles()) {
        if (name == QLatin1String("huge-device-font-text.emf"))
            continue; // a small picture; its text needs the fonts of a GUI application
        messages.clear();
        TBigBitmap bmp;
        TMetafile meta;
        EXPECT_FALSE(LoadImageFile(&bmp, nullptr, &meta, nullptr, nullptr, write(name, bytes), report)) << name.toStdString();
        EXPECT_EQ(messages, QStringList{name + "は開けません。"});
        EXPECT_EQ(bmp.Width(), 0);
    }
}

TEST_F(ImageFilesTest, BitmapsOfAnyFormatAs24Bits) {
    EXPECT_EQ(LoadImageFileAsBitmap(bmp("a.bmp", 5, 3)).size(), QSize(5, 3));
    const QImage fromJpeg = LoadImageFileAsBitmap(write("a.jpg", EncodeJpeg(picture(20, 10, Qt::green), 90)));
    EXPECT_EQ(fromJpeg.size(), QSize(20, 10));
    EXPECT_EQ(fromJpeg.format(), QImage::Format_BGR888);
    const QImage fromPng = LoadImageFileAsBitmap(write("a.png", EncodePng(picture(3, 3, Qt::transparent, QImage::Format_ARGB32))));
    EXPECT_EQ(fromPng.format(), QImage::Format_BGR888);
    EXPECT_EQ(fromPng.pixelColor(1, 1), QColor(Qt::white));
}

TEST_F(ImageFilesTest, ReleasedJpegHoldsNothing) {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(EncodeJpeg(picture(30, 30, Qt::red), 90));
    ReleaseJpegImage(jpeg);
    EXPECT_TRUE(jpeg.Empty());
    EXPECT_EQ(jpeg.CompressionQuality(), 1);
}

} // namespace
