#include "platform/magimage.h"
#include "platform/errors.h"
#include "platform/pixelmemory.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

[[noreturn]] void Invalid(const char* why) {
    throw EInvalidGraphic(QStringLiteral("MAG: %1").arg(QLatin1String(why)));
}

// Where a non-zero flag copies from: (units of two bytes to the left, lines above).
constexpr int CopyLeft[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int CopyUp[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

// A byte stream from a section's offset through the end of the file. Past the end it
// gives zeros: only a file whose flags were written short (see DecodeMag) reads there,
// every section that the header declares having been checked to lie in the file.
struct Stream {
    const uchar* p;
    const uchar* end;
    uchar Next() { return p < end ? *p++ : 0; }
};

} // namespace

QImage DecodeMag(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 8 || !bytes.startsWith("MAKI02  "))
        Invalid("not a MAG file");
    // The comment runs to the first 0x1A after the machine code and user name.
    const qsizetype eof = bytes.indexOf('\x1a', 8);
    if (eof < 0)
        Invalid("no header");
    const qsizetype h = eof + 1;
    if (size - h < 32)
        Invalid("header truncated");
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<std::uint16_t>(data + h + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<std::uint32_t>(data + h + at); };
    const bool colours256 = (data[h + 3] & 0x80) != 0;
    const int startX = u16(4), startY = u16(6), endX = u16(8), endY = u16(10);
    const std::uint32_t flagA = u32(12), flagB = u32(16), flagBSize = u32(20), pixels = u32(24), pixelSize = u32(28);
    if (endX < startX || endY < startY)
        Invalid("bad picture size");

    // Lines are coded from a left edge rounded down and a right edge rounded up to a
    // whole flag byte: 8 pixels in 16 colours, 4 in 256.
    const int align = colours256 ? 4 : 8;
    const int left = startX / align * align;
    const int right = (endX / align + 1) * align; // exclusive
    const int lineBytes = colours256 ? right - left : (right - left) / 2;
    const int flagBytes = lineBytes / 4;
    const int width = endX - startX + 1;
    const int height = endY - startY + 1;
    CheckGraphicSize(width, height, 3, "MAG");
    CheckGraphicSize(lineBytes, height, 1, "MAG");

    const int colours = colours256 ? 256 : 16;
    if (size - h - 32 < qsizetype(colours) * 3)
        Invalid("palette truncated");
    QRgb palette[256];
    for (int i = 0; i < colours; ++i) {
        const uchar* c = data + h + 32 + i * 3; // green, red, blue
        palette[i] = qRgb(c[1], c[0], c[2]);
    }

    // Flag A is read as the common decoders read it: from its offset, as many bytes as
    // the picture needs, whatever follows it. Some writers make its area (up to flag B)
    // shorter than that, rounding its size down; the bits they left out are then taken
    // from flag B, which may make the last units of the picture read past the data
    // the header declares. A section that itself runs past the end of the file means
    // the file is cut short, and is refused.
    const std::uint64_t available = static_cast<std::uint64_t>(size - h);
    const std::uint64_t flagABytes = (static_cast<std::uint64_t>(flagBytes) * static_cast<std::uint64_t>(height) + 7) / 8;
    auto section = [&](std::uint64_t offset, std::uint64_t length) {
        if (offset > available || length > available - offset)
            Invalid("data truncated");
        return Stream{data + h + offset, data + size};
    };
    Stream a = section(flagA, flagABytes), b = section(flagB, flagBSize), pix = section(pixels, pixelSize);

    // Flags copy from at most 16 lines above: the lines decoded are kept in a ring of
    // 17, and each is written into the picture once it is complete, so the picture is
    // the one large buffer decoding holds.
    constexpr int KeptLines = 17;
    static_assert(KeptLines > *std::max_element(std::begin(CopyUp), std::end(CopyUp)));
    QImage image = NewBgrImage(width, height, TPixelPages::OnFirstTouch);
    std::vector<uchar> flags(static_cast<std::size_t>(flagBytes), 0);
    std::vector<uchar> lines(static_cast<std::size_t>(lineBytes) * KeptLines, 0);
    const auto lineAt = [&](int y) { return lines.data() + std::size_t(y % KeptLines) * std::size_t(lineBytes); };
    const int skip = startX - left;
    uchar bitsA = 0;
    int bitsLeft = 0;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < flagBytes; ++i) {
            if (bitsLeft == 0) {
                bitsA = a.Next();
                bitsLeft = 8;
            }
            --bitsLeft;
            if (bitsA & (1 << bitsLeft))
                flags[static_cast<std::size_t>(i)] ^= b.Next();
        }
        uchar* line = lineAt(y);
        int x = 0;
        for (int i = 0; i < flagBytes; ++i) {
            for (int half = 0; half < 2; ++half, x += 2) {
                const int flag = half == 0 ? flags[static_cast<std::size_t>(i)] >> 4 : flags[static_cast<std::size_t>(i)] & 15;
                if (flag == 0) {
                    line[x] = pix.Next();
                    line[x + 1] = pix.Next();
                    continue;
                }
                const int sy = y - CopyUp[flag];
                const int sx = x - CopyLeft[flag] * 2;
                // A reference before the picture's start (only a broken file makes one)
                // reads as colour 0.
                if (sy < 0 || sx < 0) {
                    line[x] = line[x + 1] = 0;
                    continue;
                }
                const uchar* src = lineAt(sy) + std::size_t(sx);
                line[x] = src[0];
                line[x + 1] = src[1];
            }
        }
        uchar* out = image.scanLine(y);
        for (int px = skip; px < skip + width; ++px, out += 3) {
            const int index = colours256 ? line[px] : (px & 1) ? line[px / 2] & 15 : line[px / 2] >> 4;
            const QRgb c = palette[index];
            out[0] = static_cast<uchar>(qBlue(c));
            out[1] = static_cast<uchar>(qGreen(c));
            out[2] = static_cast<uchar>(qRed(c));
        }
    }
    return image;
}

void TMAGImage::LoadFromStream(const QByteArray& bytes) { image_ = DecodeMag(bytes); }

QByteArray TMAGImage::SaveToStream() const { throw EInvalidGraphic(QStringLiteral("MAG: saving is not supported")); }

void TMAGImage::Draw(QPainter& painter, const QRect& rect) const {
    if (!image_.isNull())
        painter.drawImage(rect, image_);
}
