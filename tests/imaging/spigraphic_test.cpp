#include "imaging/spigraphic.h"

#include "imaging/imagefiles.h"
#include "imaging/kwpx.h"
#include "imaging/spis.h"
#include "platform/bitmapgraphic.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "peakmemory.h"
#include "testfiles.h"

#include <QPainter>
#include <QtEndian>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

const QString Built = QStringLiteral(KW_TEST_SPI_DIR "/");

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

struct TEvent {
    TProgressStage stage;
    int percent;
    bool redraw;
    QRect rect;
    QString message;
};

class SPIGraphicTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TSPIs spis;
    TInSPI* a = nullptr; // kwpic.spi: *.kwp, with a preview
    TInSPI* b = nullptr; // kwmulti.spi: *.a;*.b;*.c and *.xyz, no preview
    std::vector<TEvent> events;

    void SetUp() override {
        spis.Add(CreateSPI(Built + "kwpic.spi"));
        spis.Add(CreateSPI(Built + "kwmulti.spi"));
        ASSERT_EQ(spis.Count(), 2);
        a = static_cast<TInSPI*>(spis.Items(0));
        b = static_cast<TInSPI*>(spis.Items(1));
    }

    TProgressEvent recorder() {
        return [this](TGraphic*, TProgressStage stage, int percent, bool redraw, const QRect& rect,
                      const QString& message) { events.push_back({stage, percent, redraw, rect, message}); };
    }
    QStringList messagesStartingWith(const QString& start) const {
        QStringList found;
        for (const TEvent& e : events)
            if (e.message.startsWith(start))
                found << e.message;
        return found;
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    // Pictures of the three depths, each with the picture the plug-in must give.
    static QList<QRgb> palette(int bits) {
        QList<QRgb> p;
        for (int i = 0; i < (1 << bits); ++i)
            p << (bits == 4 ? qRgb(i * 16, 0, 255 - i * 16) : qRgb(i, 255 - i, (i * 7) & 255));
        return p;
    }
    static int index4(int x, int y) { return (x + 2 * y) % 16; }
    static int index8(int x, int y) { return (x * 37 + y * 11) & 255; }
    static QImage expected(int w, int h, const std::function<QRgb(int, int)>& colour) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, colour(x, y));
        return image;
    }
    static QImage colours24(int w, int h) {
        return expected(w, h, [](int x, int y) { return qRgb(40 * x, 60 * y, 200); });
    }
    static QByteArray four(std::uint8_t mode = 0) { return KwpxIndexed(5, 3, 4, palette(4), index4, mode); }
    static QByteArray eight(std::uint8_t mode = 0) { return KwpxIndexed(7, 4, 8, palette(8), index8, mode); }
};

TEST_F(SPIGraphicTest, EachDepthDecodesFromFilesAndStreams) {
    const QList<QRgb> p4 = palette(4), p8 = palette(8);
    struct Case {
        QString name;
        QByteArray bytes;
        QImage picture;
        int colours;
        bool fourBit;
    } cases[] = {
        {"four.kwp", four(), expected(5, 3, [&](int x, int y) { return p4[index4(x, y)]; }), 16, true},
        {"eight.kwp", eight(), expected(7, 4, [&](int x, int y) { return p8[index8(x, y)]; }), 256, false},
        {"true.kwp", Kwpx24(colours24(5, 3)), colours24(5, 3), 0, false},
        {"topdown.kwp", Kwpx24(colours24(4, 6), 9), colours24(4, 6), 0, false},
        {"one.kwp", four(14), expected(5, 3, [&](int x, int y) { return p4[index4(x, y) & 1]; }), 2, false},
        {"sixteen.kwp", Kwpx24(colours24(5, 3), 13), expected(5, 3, [](int x, int y) {
             const auto five = [](int c) { return (c >> 3) << 3 | (c >> 3) >> 2; };
             const QRgb c = colours24(5, 3).pixel(x, y);
             return qRgb(five(qRed(c)), five(qGreen(c)), five(qBlue(c)));
         }), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = write(c.name, c.bytes);
        TSPIGraphic fromFile, fromStream;
        fromFile.LoadFromFile(path);
        fromStream.LoadFromStreamWithName(c.bytes, c.name);
        for (const TSPIGraphic* g : {&fromFile, &fromStream}) {
            EXPECT_EQ(g->Width(), c.picture.width());
            EXPECT_EQ(g->Height(), c.picture.height());
            EXPECT_EQ(g->Colours(), c.colours);
            EXPECT_EQ(g->Palette().size(), c.colours);
            EXPECT_EQ(g->FourBit(), c.fourBit);
            EXPECT_EQ(Rgb(g->ToImage()), c.picture);
        }
        if (c.colours == 16) {
            EXPECT_EQ(fromFile.Palette(), p4);
        }
        EXPECT_TRUE(fromFile.Source()->PictureInfoOk());
        const int infoWidth = fromFile.Source()->PictureInfo().width; // a packed field
        EXPECT_EQ(infoWidth, c.picture.width());

        TSPIBitmap bitmap;
        bitmap.LoadFromFile(path);
        EXPECT_EQ(Rgb(bitmap.Image()), c.picture);
        EXPECT_EQ(bitmap.Palette(), c.fourBit ? p4 : QList<QRgb>());
        EXPECT_EQ(Rgb(LoadImageFileAsBitmap(path)), c.picture);

        TBigBitmap big;
        QStringList reported;
        ASSERT_TRUE(LoadImageFile(&big, nullptr, nullptr, nullptr, nullptr, path,
                                  [&](const QString& m) { reported << m; }));
        EXPECT_EQ(Rgb(big.View()), c.picture);
    }
}

// Pictures may come with a 128-byte MacBinary header in front; a stream shorter than
// that is never offered at offset 128.
TEST_F(SPIGraphicTest, MacBinaryOffset) {
    const QByteArray picture = Kwpx24(colours24(3, 2));
    const QByteArray wrapped = QByteArray(128, 'M') + picture;
    struct Case {
        const char* what;
        bool stream;
        QByteArray bytes;
        bool macBinary;
        bool decoded;
        int tries; // offers to the two plug-ins
    } cases[] = {
        {"file, on", false, wrapped, true, true, 2},
        {"file, off", false, wrapped, false, false, 2},
        {"stream, on", true, wrapped, true, true, 2},
        {"stream, off", true, wrapped, false, false, 2},
        {"short stream", true, QByteArray(60, 'j'), true, false, 2},
        {"long junk", true, QByteArray(300, 'j'), true, false, 4},
        {"plain picture", true, picture, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spis.MacBinary = c.macBinary;
        events.clear();
        TSPIGraphic g;
        g.OnProgress = recorder();
        try {
            if (c.stream)
                g.LoadFromStreamWithName(c.bytes, "p.kwp");
            else
                g.LoadFromFile(write("p.kwp", c.bytes));
            EXPECT_TRUE(c.decoded);
            EXPECT_EQ(Rgb(g.ToImage()), colours24(3, 2));
        } catch (const EInvalidGraphic& e) {
            EXPECT_FALSE(c.decoded);
            EXPECT_EQ(e.Message(), "Susie Plugins could not decode");
            EXPECT_TRUE(g.Empty());
        }
        EXPECT_EQ(messagesStartingWith("Loading by").size(), c.tries);
    }
}

TEST_F(SPIGraphicTest, PreviewFirstWhenAskedForAndTheFullPictureOtherwise) {
    const QByteArray picture = Kwpx24(colours24(6, 4));
    struct Case {
        bool preview;
        TInSPI* forced;
        int width;
        QStringList tried;
    } cases[] = {
        {false, nullptr, 6, {"Loading by [kwpic.spi]"}},
        {true, nullptr, 3, {"Loading by [kwpic.spi]"}},
        {true, b, 6, {"Loading by [kwmulti.spi]"}},
        {false, b, 6, {"Loading by [kwmulti.spi]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        spis.GraphicPreview = c.preview;
        spis.GraphicForcedLoader = c.forced;
        events.clear();
        TSPIGraphic g;
        g.OnProgress = recorder();
        g.LoadFromStreamWithName(picture, "p.kwp");
        EXPECT_EQ(g.Width(), c.width);
        EXPECT_EQ(messagesStartingWith("Loading by"), c.tried);
    }
}

TEST_F(SPIGraphicTest, ProgressReports) {
    TInSPIAbleFromStream source(nullptr, QString(), QByteArray());
    EXPECT_EQ(PluginProgressCallback(50, 100, reinterpret_cast<intptr_t>(&source)), 0); // no handler
    EXPECT_EQ(PluginProgressCallback(50, 100, 0), 0);
    source.Progress = recorder();
    struct Case {
        int num, denom, percent;
    } cases[] = {{50, 100, 51}, {0, 100, 2}, {100, 100, 99}, {1, 3, 34}, {2, 3, 67}, {1, 0, 1}, {-50, 100, -47}};
    for (const Case& c : cases) {
        events.clear();
        EXPECT_EQ(PluginProgressCallback(c.num, c.denom, reinterpret_cast<intptr_t>(&source)), 0);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].percent, c.percent) << c.num << "/" << c.denom;
        EXPECT_EQ(events[0].stage, TProgressStage::psRunning);
        EXPECT_TRUE(events[0].message.isEmpty());
    }
    // Errors never unwind through the plug-in: they ask it to stop.
    source.Progress = [](TGraphic*, TProgressStage, int, bool, const QRect&, const QString&) { throw EAbort(); };
    EXPECT_EQ(PluginProgressCallback(1, 2, reinterpret_cast<intptr_t>(&source)), 1);
    source.Progress = [](TGraphic*, TProgressStage, int, bool, const QRect&, const QString&) {
        throw Exception("other");
    };
    EXPECT_EQ(PluginProgressCallback(1, 2, reinterpret_cast<intptr_t>(&source)), 1);

    // A whole decoding: the stages in order, the plug-in's rows between 2 and 99.
    events.clear();
    TSPIGraphic g;
    g.OnProgress = recorder();
    g.LoadFromStreamWithName(Kwpx24(colours24(2, 4)), "p.kwp");
    std::vector<int> percents;
    for (const TEvent& e : events)
        percents.push_back(e.percent);
    EXPECT_EQ(percents, (std::vector<int>{0, 1, 1, 2, 26, 51, 75, 99, 100}));
    EXPECT_EQ(events.front().message, "Loading Graphic by Susie Plugin");
    EXPECT_EQ(events[1].message, "Seeking enabled Susie Plugins");
    EXPECT_EQ(events.back().message, "Loaded Graphic by Susie Plugin");
    EXPECT_EQ(events.back().stage, TProgressStage::psEnding);
    EXPECT_TRUE(events.back().redraw);
    EXPECT_FALSE(events[3].redraw);

    // A handler that aborts stops every plug-in: nothing is decoded.
    g.OnProgress = [](TGraphic*, TProgressStage stage, int percent, bool, const QRect&, const QString&) {
        if (stage == TProgressStage::psRunning && percent >= 2)
            throw EAbort();
    };
    EXPECT_THROW(g.LoadFromStreamWithName(Kwpx24(colours24(2, 4)), "p.kwp"), EInvalidGraphic);
    EXPECT_TRUE(g.Empty());
}

// Whatever a broken plug-in hands back is checked before it is read: the picture is
// refused, nothing is freed twice, and the loader reports the file as not openable.
TEST_F(SPIGraphicTest, BrokenPluginResultsAreRefused) {
    struct Case {
        int mode;
        const char* what;
    } cases[] = {
        {1, "absurd sizes"},          {2, "bits block too short"}, {3, "width 0"},
        {4, "negative width"},        {5, "fails after output"},   {6, "more colours than bits"},
        {7, "colour table cut short"}, {10, "foreign memory block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = eight(std::uint8_t(c.mode));
        TSPIGraphic g;
        EXPECT_THROW(g.LoadFromStreamWithName(bytes, "bad.kwp"), EInvalidGraphic);
        EXPECT_TRUE(g.Empty());
        EXPECT_EQ(g.Width(), 0);
        const QString path = write("bad.kwp", bytes);
        TBigBitmap big;
        QStringList reported;
        EXPECT_FALSE(LoadImageFile(&big, nullptr, nullptr, nullptr, nullptr, path,
                                   [&](const QString& m) { reported << m; }));
        EXPECT_EQ(reported, QStringList{"bad.kwpは開けません。"});
    }
    // A failed information call leaves a handle that is not ours to free; the picture
    // itself still comes.
    TSPIGraphic g;
    g.LoadFromFile(write("info.kwp", eight(8)));
    EXPECT_FALSE(g.Source()->PictureInfoOk());
    const SpiHandle text = g.Source()->PictureInfo().hInfo; // a packed field
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(g.Width(), 7);
}

// A plug-in's picture of any depth becomes the 24-bit picture in the plug-in's own
// block (closed up, or spread out in the block made larger; turned over when stored
// bottom-up), with the pixels the BMP reader gives for the same rows. Reading it holds
// no more than the plug-in's block and, for rows of fewer than 24 bits, the picture
// they grow into (a block this small may be copied when it grows): no copies of either
// beside them. The bitmap an open makes shares the picture.
TEST_F(SPIGraphicTest, APictureOfAnyDepthIsHeldOnceInThePluginsBlock) {
    const QImage source = colours24(2400, 1600);
    const auto index = [](int x, int y) { return (x / 3 + y / 5) & 255; };
    const auto index16 = [&](int x, int y) { return index(x, y) & 15; };
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"bottom-up", Kwpx24(source)},
        {"top-down", Kwpx24(source, 9)},
        {"32-bit rows", Kwpx24(source, 11)},
        {"16-bit rows", Kwpx24(source, 13)},
        {"8-bit rows", KwpxIndexed(2400, 1600, 8, palette(8), index)},
        {"4-bit rows", KwpxIndexed(2401, 1600, 4, palette(4), index16)},
        {"1-bit rows", KwpxIndexed(2403, 1600, 4, palette(4), index16, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plug-in's rows as the BMP reader reads them, and what may be held.
        QImage expected;
        std::int64_t block = 0;
        {
            TSPIGraphic read;
            read.LoadFromStreamWithName(c.bytes, "p.kwp");
            expected = ReadBmp(read.SaveToStream());
            block = std::int64_t(SpiLocalSize(read.Source()->BitsHandle()));
            if (block < expected.sizeInBytes())
                block += expected.sizeInBytes();
        }
        TSPIBitmap bitmap;
        const std::int64_t growth = peakmemory::PeakGrowth([&] { bitmap.LoadFromStreamWithName(c.bytes, "p.kwp"); });
        ASSERT_EQ(bitmap.Image().size(), expected.size());
        EXPECT_EQ(bitmap.Image(), expected);
        if (growth >= 0) {
            EXPECT_LT(growth, block + block / 10) << growth << " bytes at the peak";
        }
    }
    TBigBitmap big;
    ASSERT_TRUE(LoadImageFile(&big, nullptr, nullptr, nullptr, nullptr, write("p.kwp", Kwpx24(colours24(5, 3))),
                              [](const QString&) {}));
    EXPECT_EQ(Rgb(big.View()), colours24(5, 3));
}

// A picture counts against the limit by its 24-bit picture, as every reader counts it:
// at each depth the largest legal picture passes the check and one row more does not.
// The blocks are made and never written, so they take no memory.
TEST_F(SPIGraphicTest, ThePictureLimitCountsThe24BitPicture) {
    // 16384 pixels make rows of 49152 bytes at 24 bits: 21845 of them stay within the limit.
    const std::int32_t width = 16384;
    const std::int32_t rows = std::int32_t(MaxGraphicPixelBytes / (3 * width));
    ASSERT_LE(std::int64_t(3) * width * rows, MaxGraphicPixelBytes);
    ASSERT_GT(std::int64_t(3) * width * (rows + 1), MaxGraphicPixelBytes);
    for (const int depth : {1, 4, 8, 16, 24, 32}) {
        for (const std::int32_t height : {rows, rows + 1, -rows, -(rows + 1)}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, height " << height);
            const std::size_t colours = depth <= 8 ? std::size_t(1) << depth : 0;
            const SpiHandle info = SpiLocalAlloc(40 + 4 * colours);
            SpiBitmapInfoHeader header{};
            header.biSize = 40;
            header.biWidth = width;
            header.biHeight = height;
            header.biPlanes = 1;
            header.biBitCount = std::uint16_t(depth);
            std::memcpy(SpiLocalLock(info), &header, sizeof header);
            const SpiHandle bits = SpiLocalAlloc((std::size_t(depth) * width + 31) / 32 * 4 * std::abs(height));
            ASSERT_NE(bits, nullptr);
            EXPECT_EQ(CheckPluginDib(info, bits).has_value(), std::abs(height) == rows);
            SpiLocalFree(info);
            SpiLocalFree(bits);
        }
    }
}

// The largest legal picture of 8 bits (made by the plug-in from a file of three rows)
// opens as the BMP reader's picture of the same size does. It is held once at its
// peak: the allocator moves the pages of a block this large when it grows.
TEST_F(SPIGraphicTest, TheLargestLegalEightBitPictureOpens) {
    const int width = 16384;
    const int height = int(MaxGraphicPixelBytes / (3 * width));
    const auto index = [](int x, int y) { return (x + 85 * y) & 255; };
    QByteArray bytes = KwpxIndexed(width, 3, 8, palette(8), index, 12);
    bytes[6] = char(height & 0xFF);
    bytes[7] = char(height >> 8);
    const QString path = write("large.kwp", bytes);
    TBigBitmap big;
    QStringList reported;
    const std::int64_t growth = peakmemory::PeakGrowth([&] {
        EXPECT_TRUE(LoadImageFile(&big, nullptr, nullptr, nullptr, nullptr, path, [&](const QString& m) { reported << m; }));
    });
    EXPECT_EQ(reported, QStringList());
    ASSERT_EQ(QSize(big.Width(), big.Height()), QSize(width, height));
    const QList<QRgb> p8 = palette(8);
    for (const QPoint at : {QPoint(0, 0), QPoint(width - 1, 1), QPoint(7, height - 1), QPoint(width - 1, height - 2)})
        EXPECT_EQ(big.View().pixel(at), p8[index(at.x(), at.y() % 3)]) << at.x() << ", " << at.y();
    const std::int64_t picture = std::int64_t(big.BytesPerLine()) * big.Height();
    if (growth >= 0) {
        EXPECT_LT(growth, picture + picture / 10) << growth << " bytes at the peak";
    }
}

// A .bmp name goes to the BMP reader first, any other name to the plug-ins first; each
// falls back on the other.
TEST_F(SPIGraphicTest, ReaderOrderByExtension) {
    TBitmapGraphic bmp;
    bmp.Assign(colours24(4, 3));
    const QByteArray bmpBytes = bmp.SaveToStream();
    const QByteArray kwpx = Kwpx24(colours24(4, 3));
    struct Case {
        QString name;
        QByteArray bytes;
        bool pluginsAsked;
        bool loads;
    } cases[] = {
        {"plug.bmp", kwpx, true, true},
        {"real.bmp", bmpBytes, false, true},
        {"real.kwp", bmpBytes, true, true},
        {"noname", kwpx, true, true},
        {"junk.bmp", QByteArray(100, 'j'), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const bool stream : {false, true}) {
            events.clear();
            TSPIBitmap bitmap;
            bitmap.OnProgress = recorder();
            try {
                if (stream)
                    bitmap.LoadFromStreamWithName(c.bytes, c.name);
                else
                    bitmap.LoadFromFile(write(c.name, c.bytes));
                EXPECT_TRUE(c.loads);
                EXPECT_EQ(Rgb(bitmap.Image()), colours24(4, 3));
            } catch (const EInvalidGraphic& e) {
                EXPECT_FALSE(c.loads);
                EXPECT_EQ(e.Message(), "Susie Plugins could not decode");
            }
            EXPECT_EQ(!messagesStartingWith("Seeking enabled").isEmpty(), c.pluginsAsked);
            // The plug-in graphic's own end is not passed on; the bitmap ends once.
            EXPECT_TRUE(messagesStartingWith("Loaded Graphic by").isEmpty());
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().stage, TProgressStage::psEnding);
            EXPECT_EQ(events.back().message, "Loaded Graphic");
            EXPECT_EQ(events.back().rect, c.loads ? QRect(0, 0, 4, 3) : QRect(0, 0, 0, 0));
        }
    }
}

TEST_F(SPIGraphicTest, SavedConvertedAndCopiedPictures) {
    TSPIGraphic g;
    g.LoadFromStreamWithName(eight(), "e.kwp");
    const QImage picture = Rgb(g.ToImage());
    const std::int64_t image = 8 * 4; // 7 bytes a row padded to 8, 4 rows
    const QByteArray saved = g.SaveToStream();
    ASSERT_EQ(saved.size(), 14 + 40 + 1024 + image);
    const auto* p = reinterpret_cast<const uchar*>(saved.constData());
    EXPECT_EQ(saved.left(2), "BM");
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(p + 2), std::uint32_t(saved.size()));
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(p + 10), 14u + 40u + 1024u);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(p + 14 + 32), 256u); // the colours assumed, written out
    EXPECT_EQ(Rgb(ReadBmp(saved)), picture);

    const std::unique_ptr<TGraphic> copy = g.Clone();
    const std::unique_ptr<TGraphic> converted = g.ConvertTo([] { return std::make_unique<TBitmapGraphic>(); });
    EXPECT_TRUE(g.Empty());
    EXPECT_THROW(g.SaveToStream(), EInvalidGraphic);
    EXPECT_EQ(Rgb(converted->ToImage()), picture);
    EXPECT_EQ(Rgb(copy->ToImage()), picture);

    TSPIBitmap bitmap;
    bitmap.Assign(*copy);
    EXPECT_EQ(Rgb(bitmap.Image()), picture);
    EXPECT_TRUE(bitmap.Palette().isEmpty());
    TSPIGraphic g4;
    g4.LoadFromStreamWithName(four(), "f.kwp");
    bitmap.Assign(g4);
    EXPECT_EQ(bitmap.Palette(), palette(4));
    EXPECT_FALSE(g4.Empty()); // the source keeps its picture

    QImage drawn(14, 8, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        copy->Draw(painter, drawn.rect());
    }
    EXPECT_EQ(drawn, picture.scaled(14, 8));
}

} // namespace
