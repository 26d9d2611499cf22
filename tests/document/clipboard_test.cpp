/*
 * Tests the clipboard in both directions: the metafile picture record, the MIME data built for
 * copies, the picture a copy takes from the working element, what ReadClipboardContent makes of
 * other programs' data, and how PasteClipboardPicture turns that into the working element. The
 * ClipboardTest fixture builds on WorkFolderTest's document, fake element UI and work folder. Its
 * paste helper runs the same two calls as a real paste: ReadClipboardContent, then
 * PasteClipboardPicture on the fixture's doc and ui. The plain TESTs make their own documents and
 * start the application themselves when they need one.
 */
#include "document/clipboard.h"
#include "document/opening.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"
#include "testapp.h"
#include "workfolder_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// An enhanced metafile of nothing but its header and end record, whose frame (hundredths
// of a millimetre) makes it w x h pixels at 96 per inch.
QByteArray emptyEmf(int frameW, int frameH) {
    // 88 bytes of header, then a 20-byte end record starting at offset 88; every field is a
    // little-endian 32-bit integer written by put.
    QByteArray b(88 + 20, '\0');
    auto put = [&b](int at, std::int32_t v) { qToLittleEndian<std::int32_t>(v, b.data() + at); };
    put(0, 1);
    put(4, 88);
    // The pixel bounds follow from the frame by integer division. For example, 2646 * 96 / 2540 =
    // 100 and 1323 * 96 / 2540 = 50, while 54200 gives 2048.
    put(16, frameW * 96 / 2540);
    put(20, frameH * 96 / 2540);
    put(32, frameW);
    put(36, frameH);
    put(40, 0x464D4520); // " EMF"
    put(44, 0x10000);
    // The stored length is the whole buffer, 108 bytes, and the record count 2 is the header plus
    // the end record.
    put(48, b.size());
    put(52, 2);
    put(72, 1920);
    put(76, 1080);
    put(80, 508);
    put(84, 286);
    put(88, 14);
    // The end record carries its size, 20, both after its type and again in its last four bytes
    // (offset 104).
    put(92, 20);
    put(104, 20);
    return b;
}

// Encodes through the program's own 24-bit BMP writer, so the BMP case below reads exactly what
// that writer produces. Converting to BGR888 first gives the scanlines the writer is handed.
QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    WriteBmp24(buffer, rgb.width(), rgb.height(), [&rgb](std::int32_t y) { return rgb.constScanLine(y); });
    return bytes;
}

// ReadClipboardContent is given the MIME data before the unique_ptr frees it, and only the content
// it returns is pasted.
class ClipboardTest : public WorkFolderTest {
protected:
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }

    // A 50 x 40 PNG written into the fixture's folder; the path is returned.
    QString pngFile(const QString& name, QColor colour) { return write(name, EncodePng(SolidPicture(50, 40, colour))); }
    static std::unique_ptr<QMimeData> pngMime(const QImage& picture) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(PngMimeType, EncodePng(picture));
        return mime;
    }
    bool paste(std::unique_ptr<QMimeData> mime) {
        TClipboardContent content = ReadClipboardContent(mime.get());
        return PasteClipboardPicture(doc, ui, content);
    }
};

TEST(MetafilePict, ExtentsAre26Point4HundredthsOfAMillimetreToThePixel) {
    struct Case { int w, h, x, y; };
    // 26.4 hundredths of a millimetre per pixel, truncated: 3 gives 79.2, stored as 79, and 7
    // gives 184.8, stored as 184. Zero stays zero, and every record must survive an encode and
    // decode unchanged.
    for (const Case c : {Case{100, 50, 2640, 1320}, Case{1, 1, 26, 26}, Case{3, 7, 79, 184}, Case{0, 0, 0, 0}}) {
        const TMetafilePict pict = MetafilePictFor(c.w, c.h);
        EXPECT_EQ(pict, (TMetafilePict{8, c.x, c.y})) << c.w << "x" << c.h;
        EXPECT_EQ(DecodeMetafilePict(EncodeMetafilePict(pict)), pict);
    }
    // Twelve bytes, three little-endian 32-bit fields: 8, then 2640 (0x0a50), then 1320 (0x0528).
    EXPECT_EQ(EncodeMetafilePict({8, 2640, 1320}).toHex(), "08000000500a000028050000");
    // One byte short of a record decodes to nothing rather than to a partial record.
    EXPECT_FALSE(DecodeMetafilePict(QByteArray(11, '\0')));
}

// A metafile goes out as its own bytes with its picture record and a bitmap for programs
// that read no metafiles; all three tell the same size.
TEST(MetafileMime, BytesRecordAndBitmapOfA100By50Metafile) {
    // A plain TEST has no fixture, so it starts the application itself before drawing the metafile
    // to PNG and BMP.
    EnsureApplication<QGuiApplication>();
    TMetafile meta;
    meta.LoadFromStream(emptyEmf(2646, 1323));
    ASSERT_EQ(QSize(meta.Width(), meta.Height()), QSize(100, 50));
    const std::unique_ptr<QMimeData> mime = MetafileMimeData(meta);
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data(EmfMimeType), meta.Data());
    EXPECT_FALSE(mime->hasFormat(WmfMimeType));
    // The record equals MetafilePictFor(100, 50) from the test above, so all three formats agree
    // on 100 x 50.
    EXPECT_EQ(DecodeMetafilePict(mime->data(MetafilePictMimeType)), (TMetafilePict{8, 2640, 1320}));
    const QImage png = DecodePng(mime->data(PngMimeType));
    EXPECT_EQ(png.size(), QSize(100, 50));
    // The metafile draws nothing, so the bitmap it renders onto stays white in the middle.
    EXPECT_EQ(png.pixelColor(50, 25), QColor(Qt::white));
    EXPECT_EQ(ReadBmp(mime->data(BmpMimeType)).size(), QSize(100, 50));

    // An empty metafile and a null image both give no MIME data at all.
    EXPECT_FALSE(MetafileMimeData(TMetafile()));
    EXPECT_FALSE(PictureMimeData(QImage()));
}

// The copy is the source at its own size with its changes, whatever the placed size.
TEST(WorkingSourcePicture, TheSourceAtItsOwnSize) {
    TDocument doc;
    TLayer& w = doc.Layers[0];
    doc.WorkingImage.Jpeg.LoadFromStream(EncodeJpeg(SolidPicture(320, 200, Qt::blue), 90));
    // The scale only affects how the JPEG is drawn; the copy still comes out 320 x 200.
    doc.WorkingImage.Jpeg.SetScale(TJPEGScale::jsEighth); // as drawn small on the page
    w.CgType = fkJpeg;
    QImage copy = WorkingSourcePicture(doc);
    EXPECT_EQ(copy.size(), QSize(320, 200));
    // JPEG is lossy, so the blue picture is checked for a low red channel rather than an exact
    // colour.
    EXPECT_LT(copy.pixelColor(100, 100).red(), 20);

    // A JPEG changed by a colour operation is the bitmap.
    doc.WorkingImage.Bmp.Assign(SolidPicture(32, 20, Qt::yellow));
    w.CgType = fkJpegChanged;
    EXPECT_EQ(WorkingSourcePicture(doc).pixelColor(3, 3), QColor(Qt::yellow));

    QImage leaf(30, 10, QImage::Format_ARGB32);
    leaf.fill(QColor(0, 255, 0, 0));
    doc.WorkingImage.Png.Assign(leaf);
    w.CgType = fkBitmap;
    // With HsPng set on a bitmap element, the copy comes from the PNG and keeps alpha 0.
    w.HsPng = 1;
    copy = WorkingSourcePicture(doc);
    EXPECT_EQ(copy.size(), QSize(30, 10));
    EXPECT_EQ(copy.pixelColor(1, 1).alpha(), 0);

    // Out as PNG and BMP; transparency stays in the PNG and lies on white in the BMP.
    leaf.setPixelColor(29, 9, Qt::red);
    const std::unique_ptr<QMimeData> mime = PictureMimeData(leaf);
    ASSERT_TRUE(mime);
    const QImage png = DecodePng(mime->data(PngMimeType)), bmp = ReadBmp(mime->data(BmpMimeType));
    EXPECT_EQ(png.pixelColor(29, 9), QColor(Qt::red));
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(bmp.pixelColor(29, 9), QColor(Qt::red));
    EXPECT_EQ(bmp.pixelColor(0, 0), QColor(Qt::white));
}

// What a paste takes from what other programs put on the clipboard.
TEST_F(ClipboardTest, WhatAPasteFinds) {
    // The space in the second name checks that the path survives the trip through a file address.
    const QString a = pngFile("a.png", Qt::red), b = pngFile("b b.png", Qt::green);
    QImage half(4, 2, QImage::Format_ARGB32);
    half.fill(QColor(255, 0, 0, 0));
    half.setPixelColor(0, 0, Qt::blue);
    const QByteArray emf = emptyEmf(2646, 1323);

    using K = TClipboardContent::TKind;
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        K kind;
        QSize size;
    };
    // The case order shows the precedence. Local files win over a picture beside them. A non-file
    // address falls through to the picture. A metafile wins over a bitmap only when this program's
    // picture record is there too, as MetafileMimeData writes it.
    const Case cases[] = {
        {"nothing", [](QMimeData&) {}, K::Nothing, {}},
        {"text", [](QMimeData& m) { m.setText("words"); }, K::Nothing, {}},
        {"copied files over a picture",
         [&](QMimeData& m) {
             m.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
             m.setData(PngMimeType, EncodePng(SolidPicture(3, 3, Qt::red)));
         },
         K::FileList, {}},
        {"a web link beside a picture",
         [](QMimeData& m) {
             m.setUrls({QUrl("https://example.org/p.png")});
             m.setData(PngMimeType, EncodePng(SolidPicture(3, 3, Qt::red)));
         },
         K::Bitmap, QSize(3, 3)},
        {"PNG with transparency", [&](QMimeData& m) { m.setData(PngMimeType, EncodePng(half)); }, K::Bitmap, QSize(4, 2)},
        {"BMP", [](QMimeData& m) { m.setData(BmpMimeType, bmpBytes(SolidPicture(5, 6, Qt::cyan))); }, K::Bitmap, QSize(5, 6)},
        {"JPEG", [](QMimeData& m) { m.setData(JpegMimeType, EncodeJpeg(SolidPicture(9, 8, Qt::cyan), 90)); }, K::Bitmap,
         QSize(9, 8)},
        {"a picture within the process", [](QMimeData& m) { m.setImageData(SolidPicture(6, 2, Qt::cyan)); }, K::Bitmap,
         QSize(6, 2)},
        {"damaged PNG", [](QMimeData& m) { m.setData(PngMimeType, "\x89PNG\r\n\x1a\nrubbish"); }, K::Nothing, {}},
        {"a metafile alone", [&](QMimeData& m) { m.setData(EmfMimeType, emf); }, K::Metafile, QSize(100, 50)},
        {"another program's metafile beside its bitmap",
         [&](QMimeData& m) {
             m.setData(EmfMimeType, emf);
             m.setData(PngMimeType, EncodePng(SolidPicture(3, 3, Qt::red)));
         },
         K::Bitmap, QSize(3, 3)},
        {"this program's metafile copy",
         [&](QMimeData& m) {
             m.setData(EmfMimeType, emf);
             m.setData(PngMimeType, EncodePng(SolidPicture(3, 3, Qt::red)));
             m.setData(MetafilePictMimeType, EncodeMetafilePict({8, 2640, 1320}));
         },
         K::Metafile, QSize(100, 50)},
        {"a broken metafile", [](QMimeData& m) { m.setData(WmfMimeType, "not a metafile"); }, K::Nothing, {}},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        c.fill(mime);
        const TClipboardContent content = ReadClipboardContent(&mime);
        EXPECT_EQ(content.Kind, c.kind) << c.what;
        // A null picture is compared as an empty size, so kinds without a picture must carry none.
        EXPECT_EQ(content.Picture.isNull() ? QSize() : content.Picture.size(), c.size) << c.what;
        if (content.Kind == K::FileList) {
            EXPECT_EQ(content.Files, (QStringList{a, b}));
        }
        if (!content.Picture.isNull()) {
            // Every picture read is delivered as BGR888, whatever format it arrived in.
            EXPECT_EQ(content.Picture.format(), QImage::Format_BGR888) << c.what;
        }
    }
    // A null MIME pointer is read as Nothing.
    EXPECT_EQ(ReadClipboardContent(nullptr).Kind, K::Nothing);

    // Transparent parts lie on white.
    QMimeData transparent;
    transparent.setData(PngMimeType, EncodePng(half));
    const QImage picture = ReadClipboardContent(&transparent).Picture;
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::blue));
    // The fully transparent pixel (3, 1) comes out white and the opaque blue one stays blue, so
    // transparency is flattened on white.
    EXPECT_EQ(picture.pixelColor(3, 1), QColor(Qt::white));
}

// The working element is put down and the picture takes its place at its initial size in
// the printable area's corner, as "クリップボード" with its source in the work folder.
TEST_F(ClipboardTest, APastedBitmapBecomesTheWorkingElement) {
    // At CgScale 0 the default of 100% places the 96 x 48 picture at its own size. At CgScale 1
    // the default of 48dpi doubles it to 192 x 96.
    struct Case { std::int32_t cgScale; const char* defaultSize; const char* sizeText; QSize placed; };
    for (const Case c : {Case{0, "100%", "100%", QSize(96, 48)}, Case{1, "48dpi", "48dpi", QSize(192, 96)}}) {
        QTemporaryDir folder;
        TDocument doc;
        FakeElementUi ui;
        // Each case copies the fixture's settings but points at its own temporary work folder, so
        // the second case starts with no files from the first.
        ui.settings = this->ui.settings;
        ui.settings.WorkFolder = folder.path() + "/";
        ui.settings.CgScale = c.cgScale;
        ui.settings.CgDefaultSize = c.defaultSize;
        const QString a = pngFile("a.png", Qt::green);
        ASSERT_TRUE(OpenImageFile(doc, ui, a, a));
        // The old working element gets a position, an order and corners, so the test can see them
        // travel with it to layer 1 and not to the pasted element.
        ui.image1.moveTo(300, 400);
        doc.Layers[0].WzPrint = 3;
        doc.Layers[0].Corners = TCornerMap{1, 0, 3, 2};

        TClipboardContent content = ReadClipboardContent(pngMime(SolidPicture(96, 48, Qt::red)).get());
        ASSERT_TRUE(PasteClipboardPicture(doc, ui, content));
        const TLayer& w = doc.Layers[0];
        EXPECT_EQ(doc.Layers[1].FileName, a);
        // The old element is put down as layer 1 at the place it had on the page.
        EXPECT_EQ(QPoint(doc.Layers[1].ImgX, doc.Layers[1].ImgY), QPoint(300, 400));
        for (const QString& name : {w.FileName, w.FileNameL, doc.ElementCaption, doc.CurrentFileName})
            EXPECT_EQ(name, "クリップボード");
        EXPECT_EQ(ui.captions.last(), "クリップボード");
        EXPECT_EQ(w.CgType, fkBitmap);
        EXPECT_EQ(w.MetaData + w.HsPng + w.HsGif, 0);
        EXPECT_EQ(w.WzPrint, -1);
        EXPECT_EQ(w.Corners, TCornerMap{});
        EXPECT_EQ(doc.ImageModified, 0);
        EXPECT_EQ(doc.DocumentLoaded, 1);
        // (13, 11) is the corner of the printable area, where the pasted picture is placed.
        EXPECT_EQ(ui.image1, QRect(QPoint(13, 11), c.placed)) << c.sizeText;
        EXPECT_EQ(w.ImgSize, c.sizeText);
        EXPECT_EQ(QSize(w.OrigWidth, w.OrigHeight), QSize(96, 48));
        EXPECT_TRUE(ui.calls.contains(QStringLiteral("InsertSizeText ") + c.sizeText));
        EXPECT_TRUE(ui.image1Visible);
        // The pasted source is kept as Img0.bmp; the PNG source of the picture it replaced must
        // not remain under the working slot's name.
        EXPECT_FALSE(QFile::exists(ui.settings.WorkFolder + "Img0.png"));
        const QImage source = ReadBmpFile(ui.settings.WorkFolder + "Img0.bmp");
        EXPECT_EQ(source.size(), QSize(96, 48));
        EXPECT_EQ(source.pixelColor(5, 5), QColor(Qt::red));
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('|').toStdString();
    }
}

TEST_F(ClipboardTest, APastedMetafileKeepsItsFile) {
    auto mime = std::make_unique<QMimeData>();
    const QByteArray emf = emptyEmf(2646, 1323);
    mime->setData(EmfMimeType, emf);
    ASSERT_TRUE(paste(std::move(mime)));
    const TLayer& w = doc.Layers[0];
    EXPECT_EQ(w.MetaData, 1);
    EXPECT_EQ(w.CgType, fkBitmap);
    // The metafile's bytes are stored unchanged as Img0.emf, while a 100 x 50 bitmap is drawn from
    // them for the page.
    EXPECT_EQ(ReadFile(ui.settings.WorkFolder + "Img0.emf"), emf);
    EXPECT_EQ(QSize(doc.WorkingImage.Bmp.Width(), doc.WorkingImage.Bmp.Height()), QSize(100, 50));
    EXPECT_EQ(ui.image1.size(), QSize(100, 50));
}

// A huge picture on a tiny share of the paper comes out at the smallest percent there is.
TEST_F(ClipboardTest, TheInitialPercentIsAtLeastOne) {
    // With the picture given 1% of the paper, 3000 pixels would need a fraction of a percent; the
    // size is held at 1%, giving 30 x 30.
    ui.settings.LoadPaperPercent = 1;
    ASSERT_TRUE(paste(pngMime(SolidPicture(3000, 3000, Qt::red))));
    EXPECT_EQ(doc.Layers[0].ImgSize, "1%");
    EXPECT_EQ(ui.image1.size(), QSize(30, 30));
}

// A picture is pasted at the print size an open of it gives, and only that size is held
// against the limits: a camera photo copied from the page pastes back as it was opened.
TEST_F(ClipboardTest, APastedPictureTakesThePrintSizeOfAnOpen) {
    const QString photo = write("photo.jpg", EncodeJpeg(SolidPicture(3000, 4000, Qt::darkGreen), 80));
    ASSERT_TRUE(OpenImageFile(doc, ui, photo, photo));
    const QString opened = doc.Layers[0].ImgSize;
    const QSize openedSize = ui.image1.size();
    EXPECT_EQ(opened, "25%"); // 767 columns of printable area over 3000

    // Copies the working element as the page would and pastes it back; the paste must reproduce
    // the open's percent and size.
    std::unique_ptr<QMimeData> copy = PictureMimeData(WorkingSourcePicture(doc));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(paste(std::move(copy)));
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('|').toStdString();
    EXPECT_EQ(doc.Layers[0].ImgSize, opened);
    EXPECT_EQ(ui.image1.size(), openedSize);
    // The source bitmap keeps the photo's full 3000 x 4000; only its placement is reduced.
    EXPECT_EQ(QSize(doc.WorkingImage.Bmp.Width(), doc.WorkingImage.Bmp.Height()), QSize(3000, 4000));

    // A metafile wider than its own limit is placed reduced on the paper too.
    auto wideEmf = std::make_unique<QMimeData>();
    // 2048 pixels wide is one past the metafile limit of 2047 checked in the refusals below.
    wideEmf->setData(EmfMimeType, emptyEmf(54200, 1000)); // 2048 pixels wide
    ASSERT_TRUE(paste(std::move(wideEmf)));
    EXPECT_EQ(doc.Layers[0].MetaData, 1);
    EXPECT_EQ(doc.Layers[0].ImgSize, "37%");
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('|').toStdString();
}

// Refusals are decided on the picture as read, before the working element is put down.
TEST_F(ClipboardTest, RefusedPastesChangeNothing) {
    const QString a = pngFile("a.png", Qt::green);
    ASSERT_TRUE(OpenImageFile(doc, ui, a, a));
    const QByteArray source = ReadFile(ui.settings.WorkFolder + "Img0.png");
    auto wideEmf = std::make_unique<QMimeData>();
    wideEmf->setData(EmfMimeType, emptyEmf(54200, 1000)); // 2048 pixels wide

    // On a paper wider than the limits the default of 100 % places these past them.
    ui.settings.PrintableArea = QRect(13, 11, 5000, 5000);
    struct Case { const char* what; std::unique_ptr<QMimeData> mime; QString error; };
    Case cases[] = {
        {"a bitmap printed past 3590", pngMime(SolidPicture(3591, 2, Qt::red)), "イメージサイズが大きすぎます。"},
        {"a metafile printed past 2047", std::move(wideEmf), "イメージサイズが大きすぎます。"},
        {"nothing readable", std::make_unique<QMimeData>(), QString()},
    };
    for (Case& c : cases) {
        ui.errors.clear();
        EXPECT_FALSE(paste(std::move(c.mime))) << c.what;
        // An empty MIME is refused without any error message; the size refusals show exactly one.
        EXPECT_EQ(ui.errors, c.error.isEmpty() ? QStringList() : QStringList{c.error}) << c.what;
        // Caption, PNG flag, layer count and the stored source are unchanged, so each refusal
        // happened before the working element was put down.
        EXPECT_EQ(doc.ElementCaption, a) << c.what;
        EXPECT_EQ(doc.Layers[0].HsPng, 1) << c.what;
        EXPECT_EQ(usedLayers(), 0) << c.what;
        EXPECT_EQ(ReadFile(ui.settings.WorkFolder + "Img0.png"), source) << c.what;
    }

    // At the limit of 102 elements.
    for (int n = 1; n <= 101; ++n)
        doc.Layers[n].Existence = 1;
    ui.errors.clear();
    EXPECT_FALSE(paste(pngMime(SolidPicture(4, 4, Qt::red))));
    EXPECT_EQ(ui.errors, QStringList{"レイヤー数が上限です。"});
    EXPECT_EQ(doc.ElementCaption, a);
}

} // namespace
