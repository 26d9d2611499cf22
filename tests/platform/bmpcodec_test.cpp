#include "platform/bmpcodec.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<std::uint8_t, 3>; // blue, green, red

void add16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void add32(Bytes& b, std::uint32_t v) {
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}

// Builds a BMP file by hand: the test states every byte the decoder sees.
struct BmpBuilder {
    std::int32_t width = 1, height = 1;
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks;  // written after a 40-byte header or inside a larger one
    std::vector<Pixel> palette;
    Bytes pixels;                      // exactly as stored, padding included

    QByteArray build() const {
        Bytes info;
        if (headerSize == 12) {
            add32(info, 12);
            add16(info, width);
            add16(info, height);
            add16(info, 1);
            add16(info, bits);
        } else {
            add32(info, headerSize);
            add32(info, static_cast<std::uint32_t>(width));
            add32(info, static_cast<std::uint32_t>(height));
            add16(info, 1);
            add16(info, bits);
            add32(info, compression);
            add32(info, static_cast<std::uint32_t>(pixels.size()));
            add32(info, 0);
            add32(info, 0);
            add32(info, static_cast<std::uint32_t>(palette.size()));
            add32(info, 0);
            for (std::uint32_t m : masks)
                add32(info, m);
            while (info.size() < headerSize)
                info.push_back(0);
        }
        for (const Pixel& p : palette) {
            info.insert(info.end(), p.begin(), p.end());
            if (headerSize != 12)
                info.push_back(0);
        }
        Bytes file{'B', 'M'};
        add32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
        add32(file, 0);
        add32(file, static_cast<std::uint32_t>(14 + info.size()));
        file.insert(file.end(), info.begin(), info.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    }
};

Pixel at(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

void expectPixels(const QImage& image, const std::vector<std::vector<Pixel>>& rowsTopDown) {
    ASSERT_EQ(image.format(), QImage::Format_BGR888);
    ASSERT_EQ(image.height(), static_cast<int>(rowsTopDown.size()));
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.width(), static_cast<int>(rowsTopDown[y].size()));
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(at(image, x, y), rowsTopDown[y][x]) << "x=" << x << " y=" << y;
    }
}

const Pixel K{0, 0, 0}, W{255, 255, 255}, R{0, 0, 255}, G{0, 255, 0}, B{255, 0, 0}, Y{0, 255, 255};

} // namespace

TEST(BmpCodec, UncompressedVariants) {
    struct Case {
        const char* name;
        BmpBuilder bmp;
        std::vector<std::vector<Pixel>> expected;
    };
    std::vector<Case> cases;
    {   // 24 bits, bottom-up, 2 x 2, rows padded to 8 bytes
        BmpBuilder b;
        b.width = 2; b.height = 2;
        b.pixels = {0, 0, 255, 0, 255, 0, 0, 0,   255, 0, 0, 255, 255, 255, 0, 0};
        cases.push_back({"24 bottom-up", b, {{B, W}, {R, G}}});
    }
    {   // the same rows top-down (negative height)
        BmpBuilder b;
        b.width = 2; b.height = -2;
        b.pixels = {0, 0, 255, 0, 255, 0, 0, 0,   255, 0, 0, 255, 255, 255, 0, 0};
        cases.push_back({"24 top-down", b, {{R, G}, {B, W}}});
    }
    {   // 8 bits with a palette of 3; index 7 lies past the palette and shows black
        BmpBuilder b;
        b.width = 3; b.height = 1; b.bits = 8;
        b.palette = {R, G, B};
        b.pixels = {2, 0, 7, 0};
        cases.push_back({"8", b, {{B, R, K}}});
    }
    {   // 4 bits, odd width: the low nibble of the second byte is padding
        BmpBuilder b;
        b.width = 3; b.height = 1; b.bits = 4;
        b.palette = {K, W, Y};
        b.pixels = {0x12, 0x00, 0, 0};
        cases.push_back({"4", b, {{W, Y, K}}});
    }
    {   // 1 bit, nine pixels across two bytes
        BmpBuilder b;
        b.width = 9; b.height = 1; b.bits = 1;
        b.palette = {K, W};
        b.pixels = {0b10100000, 0b10000000, 0, 0};
        cases.push_back({"1", b, {{W, K, W, K, K, K, K, K, W}}});
    }
    {   // 16 bits without masks: 5-5-5, widened by repeating bits
        BmpBuilder b;
        b.width = 2; b.height = 1; b.bits = 16;
        b.pixels = {0x00, 0x7C, 0x10, 0x42};  // pure red; then 16,16,16 of 31
        cases.push_back({"16 555", b, {{R, {0x84, 0x84, 0x84}}}});
    }
    {   // 16 bits with 5-6-5 bit fields after a 40-byte header
        BmpBuilder b;
        b.width = 2; b.height = 1; b.bits = 16; b.compression = 3;
        b.masks = {0xF800, 0x07E0, 0x001F};
        b.pixels = {0xE0, 0x07, 0x1F, 0x00};
        cases.push_back({"16 565", b, {{G, B}}});
    }
    {   // 32 bits with masks inside a version 5 header, channels in an unusual order
        BmpBuilder b;
        b.width = 1; b.height = 1; b.bits = 32; b.compression = 3; b.headerSize = 124;
        b.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        b.pixels = {0x11, 0x22, 0x33, 0x44};
        cases.push_back({"32 v5 fields", b, {{{0x33, 0x22, 0x11}}}});
    }
    {   // 32 bits, no masks: the fourth byte is ignored
        BmpBuilder b;
        b.width = 1; b.height = 1; b.bits = 32;
        b.pixels = {1, 2, 3, 200};
        cases.push_back({"32", b, {{{1, 2, 3}}}});
    }
    {   // OS/2 core header: 16-bit sizes, three-byte palette entries
        BmpBuilder b;
        b.width = 2; b.height = 1; b.bits = 8; b.headerSize = 12;
        b.palette.assign(256, K);
        b.palette[1] = Y;
        b.pixels = {1, 0, 0, 0};
        cases.push_back({"os2 core", b, {{Y, K}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPixels(ReadBmp(c.bmp.build()), c.expected);
    }
}

TEST(BmpCodec, RunLengthEncodedVariants) {
    {   // RLE8: a run, an absolute run (padded), end of line, a delta, end of bitmap
        BmpBuilder b;
        b.width = 4; b.height = 3; b.bits = 8; b.compression = 1;
        b.palette = {K, R, G, B};
        b.pixels = {3, 1,  0, 3, 2, 3, 2, 0,  0, 0,   0, 2, 1, 1,  1, 3,  0, 1};
        // bottom row: R R R then G B G (cut at the width of 4) -> R R R G;
        // delta (1,1) from the start of row 1 moves to x=1 of row 2: B there
        expectPixels(ReadBmp(b.build()), {{K, B, K, K}, {K, K, K, K}, {R, R, R, G}});
    }
    {   // RLE4: runs alternate the two nibbles; absolute runs pad to 16 bits
        BmpBuilder b;
        b.width = 7; b.height = 1; b.bits = 4; b.compression = 2;
        b.palette = {K, W, R};
        b.pixels = {3, 0x12,  0, 3, 0x21, 0x20,  0, 1};
        expectPixels(ReadBmp(b.build()), {{W, R, W, R, W, R, K}});
    }
}

// A part read at a smaller size takes, for each of its pixels, the picture's pixel
// nearest the centre, whatever the encoding and row order; a part reaching outside the
// picture is cut to it, and a size beyond the part is the part's.
TEST(BmpCodec, APartReadAtASizeTakesThePixelsNearestTheCentres) {
    std::vector<Pixel> palette;
    for (int i = 0; i < 40; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 6), static_cast<std::uint8_t>(255 - i * 5), static_cast<std::uint8_t>(i * 3 + 1)});
    auto index = [](int x, int y) { return static_cast<std::uint8_t>((x + 7 * y) % 40); };
    std::vector<std::pair<const char*, BmpBuilder>> files;
    {   // 8 bits, bottom-up, rows padded to 8 bytes
        BmpBuilder b;
        b.width = 7; b.height = 5; b.bits = 8; b.palette = palette;
        for (int fy = 0; fy < 5; ++fy) {
            for (int x = 0; x < 7; ++x)
                b.pixels.push_back(index(x, 4 - fy));
            b.pixels.push_back(0);
        }
        files.push_back({"8 bits", b});
    }
    {   // 24 bits, top-down
        BmpBuilder b;
        b.width = 7; b.height = -5; b.bits = 24;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const Pixel& p = palette[index(x, y)];
                b.pixels.insert(b.pixels.end(), p.begin(), p.end());
            }
            b.pixels.insert(b.pixels.end(), 3, 0);
        }
        files.push_back({"24 bits, top-down", b});
    }
    {   // RLE8: runs of two, the second row from the top left out by a delta
        BmpBuilder b;
        b.width = 7; b.height = 5; b.bits = 8; b.compression = 1; b.palette = palette;
        for (int fy = 0; fy < 5; ++fy) {
            if (fy == 2) {
                b.pixels.insert(b.pixels.end(), {0, 2, 0, 1});
                continue;
            }
            for (int x = 0; x < 7; x += 2)
                b.pixels.insert(b.pixels.end(), {static_cast<std::uint8_t>(std::min(2, 7 - x)), index(x, 4 - fy)});
            b.pixels.insert(b.pixels.end(), {0, 0});
        }
        b.pixels.insert(b.pixels.end(), {0, 1});
        files.push_back({"RLE8 with a delta", b});
    }
    struct Read {
        QRect part;
        QSize size;
    };
    const Read reads[] = {
        {{0, 0, 7, 5}, {7, 5}}, {{0, 0, 7, 5}, {3, 2}}, {{2, 1, 4, 3}, {4, 3}}, {{1, 1, 5, 4}, {2, 3}},
        {{5, 3, 9, 9}, {1, 1}}, {{-3, -3, 6, 6}, {2, 9}},
    };
    for (const auto& [name, builder] : files) {
        const QByteArray file = builder.build();
        const QImage whole = ReadBmp(file);
        for (const Read& r : reads) {
            SCOPED_TRACE(::testing::Message() << name << ": part " << r.part.x() << "," << r.part.y() << " "
                                              << r.part.width() << "x" << r.part.height() << " at " << r.size.width()
                                              << "x" << r.size.height());
            const QRect cut = r.part & whole.rect();
            const QImage read = ReadBmpPart(file, r.part, r.size);
            const int w = std::min(r.size.width(), cut.width()), h = std::min(r.size.height(), cut.height());
            ASSERT_EQ(read.size(), QSize(w, h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(at(read, x, y), at(whole, cut.x() + (2 * x + 1) * cut.width() / (2 * w),
                                                 cut.y() + (2 * y + 1) * cut.height() / (2 * h)))
                        << "x=" << x << " y=" << y;
        }
        EXPECT_TRUE(ReadBmpPart(file, QRect(7, 0, 3, 3), QSize(3, 3)).isNull());
    }
}

TEST(BmpCodec, BadFilesAreRefused) {
    BmpBuilder good;
    good.width = 2; good.height = 2;
    good.pixels.assign(16, 0);
    const QByteArray file = good.build();

    QByteArray truncated = file.left(file.size() - 9);
    QByteArray notBmp = file;
    notBmp[0] = 'X';
    BmpBuilder zeroWidth = good;
    zeroWidth.width = 0;
    BmpBuilder badBits = good;
    badBits.bits = 7;
    BmpBuilder huge = good;
    huge.width = 40000; huge.height = 40000;
    BmpBuilder jpegInside = good;
    jpegInside.compression = 4;
    BmpBuilder rleOverrun;
    rleOverrun.width = 4; rleOverrun.height = 1; rleOverrun.bits = 8; rleOverrun.compression = 1;
    rleOverrun.palette = {K};
    rleOverrun.pixels = {0, 200, 1, 1};
    QByteArray badOffset = file;
    badOffset[10] = static_cast<char>(0xF0);
    badOffset[11] = static_cast<char>(0xFF);

    for (const QByteArray& bad : {truncated, notBmp, zeroWidth.build(), badBits.build(), huge.build(),
                                  jpegInside.build(), rleOverrun.build(), badOffset, QByteArray(), file.left(20)})
        EXPECT_THROW(ReadBmp(bad), EInvalidGraphic);

    // the last row's padding may be missing, as some writers leave it off
    EXPECT_NO_THROW(ReadBmp(file.left(file.size() - 2)));
    EXPECT_FALSE(ReadBmpInfo(notBmp).has_value());
    ASSERT_TRUE(ReadBmpInfo(file).has_value());
    EXPECT_EQ(ReadBmpInfo(file)->BitCount, 24);
}

TEST(BmpCodec, WriterWritesWhatWindowsWritesAndReadsBack) {
    QImage image(3, 2, QImage::Format_BGR888);
    const Pixel pixels[2][3] = {{R, G, B}, {W, K, Y}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::memcpy(image.scanLine(y) + x * 3, pixels[y][x].data(), 3);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteBmp24(buffer, 3, 2, [&](std::int32_t y) { return image.constScanLine(y); }));
    // 14 + 40 header bytes, then two rows of 9 pixel bytes padded to 12, bottom row first
    ASSERT_EQ(bytes.size(), 54 + 24);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
    EXPECT_EQ(bytes.mid(54, 3), QByteArray("\xFF\xFF\xFF", 3));
    EXPECT_EQ(bytes.mid(54 + 9, 3), QByteArray(3, '\0'));
    EXPECT_EQ(bytes.mid(54 + 12, 3), QByteArray("\x00\x00\xFF", 3));
    expectPixels(ReadBmp(bytes), {{R, G, B}, {W, K, Y}});

    QTemporaryDir dir;
    const QString name = dir.filePath("Img0.bmp");
    ASSERT_TRUE(WriteBmp24File(name, image));
    expectPixels(ReadBmpFile(name), {{R, G, B}, {W, K, Y}});
    EXPECT_FALSE(WriteBmp24File(dir.filePath("missing/x.bmp"), image));
    EXPECT_THROW(ReadBmpFile(dir.filePath("none.bmp")), EInvalidGraphic);
}
