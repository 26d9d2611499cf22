#include "bmpcodec.h"

#include "errors.h"
#include "filereplace.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr int kFileHeaderSize = 14;

// Little-endian reads that never leave the buffer: the caller checks the range first.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void invalid(const char* why) {
    throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid (%1)").arg(QLatin1String(why)));
}

struct Header {
    BmpInfo info;
    std::uint32_t headerSize = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::size_t paletteAt = 0;
    int paletteEntrySize = 4;
};

std::optional<Header> parseHeader(const std::uint8_t* d, std::size_t n) {
    if (n < kFileHeaderSize + 12 || d[0] != 'B' || d[1] != 'M')
        return std::nullopt;
    Header h;
    h.pixelOffset = u32(d + 10);
    h.headerSize = u32(d + 14);
    const std::uint8_t* ih = d + kFileHeaderSize;
    if (h.headerSize == 12) {
        h.info.Width = u16(ih + 4);
        h.info.Height = u16(ih + 6);
        h.info.BitCount = u16(ih + 10);
        h.paletteEntrySize = 3;
    } else if (h.headerSize >= 40 && h.headerSize <= 124) {
        if (n < kFileHeaderSize + h.headerSize)
            return std::nullopt;
        h.info.Width = static_cast<std::int32_t>(u32(ih + 4));
        const auto height = static_cast<std::int32_t>(u32(ih + 8));
        if (height == INT32_MIN)
            return std::nullopt;
        h.info.TopDown = height < 0;
        h.info.Height = height < 0 ? -height : height;
        h.info.BitCount = u16(ih + 14);
        h.info.Compression = u32(ih + 16);
        h.colorsUsed = u32(ih + 32);
        // OS/2 2.x headers (64 bytes) number their Huffman and RLE24 compressions 3 and 4.
        if (h.headerSize == 64 && h.info.Compression >= BI_BITFIELDS)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    h.paletteAt = kFileHeaderSize + h.headerSize;

    const int bits = h.info.BitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    if (h.info.Width <= 0 || h.info.Height <= 0)
        return std::nullopt;
    switch (h.info.Compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        if (bits != 8)
            return std::nullopt;
        break;
    case BI_RLE4:
        if (bits != 4)
            return std::nullopt;
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (bits != 16 && bits != 32)
            return std::nullopt;
        break;
    default:
        return std::nullopt; // embedded JPEG or PNG, which Windows' bitmaps do not draw
    }

    if (bits == 16)
        h.masks = {0x7C00, 0x03E0, 0x001F};
    else if (bits == 32)
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (h.info.Compression == BI_BITFIELDS || h.info.Compression == BI_ALPHABITFIELDS) {
        // In a 40-byte header the masks follow it; the later headers carry them inside.
        const std::size_t at = kFileHeaderSize + 40;
        if (n < at + 12)
            return std::nullopt;
        h.masks = {u32(d + at), u32(d + at + 4), u32(d + at + 8)};
        if (h.headerSize == 40)
            h.paletteAt += h.info.Compression == BI_ALPHABITFIELDS ? 16 : 12;
    }
    return h;
}

bool runLength(const Header& h) {
    return h.info.Compression == BI_RLE8 || h.info.Compression == BI_RLE4;
}

// Bytes a row of the file takes, padded to 4.
std::int64_t fileStride(const Header& h) {
    return ((std::int64_t(h.info.Width) * h.info.BitCount + 31) / 32) * 4;
}

// What the reader asks of a file of `length` bytes with this header before it reads
// the pixels; nullptr when it passes, else why not.
const char* layoutProblem(const Header& h, std::uint64_t length) {
    const std::int64_t width = h.info.Width, height = h.info.Height;
    const std::int64_t outStride = (width * 3 + 3) & ~std::int64_t(3);
    // Divided, not multiplied: two sides near 2^31 would overflow their product.
    if (height > MaxBmpPixelBytes / outStride)
        return "picture too large";
    if (h.pixelOffset < h.paletteAt || h.pixelOffset >= length)
        return "pixel offset";
    if (runLength(h))
        return nullptr;
    const std::int64_t lastRowBytes = (width * h.info.BitCount + 7) / 8;
    // The last row's padding may be missing; anything shorter is a truncated file.
    if (static_cast<std::int64_t>(length - h.pixelOffset) < fileStride(h) * (height - 1) + lastRowBytes)
        return "truncated pixel data";
    return nullptr;
}

// One channel of a bit-field pixel widened to 8 bits by repeating its bits, as GDI does.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
            // A mask with holes is not a channel Windows draws; use its lowest run only.
            if (std::countr_one(m >> shift) != bits)
                bits = std::countr_one(m >> shift);
        }
    }
    std::uint8_t operator()(std::uint32_t px) const {
        if (bits == 0)
            return 0;
        std::uint32_t v = (px >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
        if (bits >= 8)
            return static_cast<std::uint8_t>(v >> (bits - 8));
        std::uint32_t out = 0;
        int have = 0;
        while (have < 8) {
            out = (out << bits) | v;
            have += bits;
        }
        return static_cast<std::uint8_t>(out >> (have - 8));
    }
};

} // namespace

std::optional<BmpInfo> ReadBmpInfo(const QByteArray& bytes) {
    auto h = parseHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    if (!h)
        return std::nullopt;
    return h->info;
}

namespace {

// The picture's pixels that a part of it read at a smaller size takes along one
// direction: output pixel o takes the source pixel nearest its centre, as a plain stretch
// does. At the part's own size it is every pixel in turn.
struct Sampling {
    std::int64_t first = 0; // the part: source pixels [first, first + count)
    std::int64_t count = 1;
    std::int64_t out = 1;   // output pixels, 1..count
    std::int64_t source(std::int64_t o) const { return first + ((2 * o + 1) * count) / (2 * out); }
    // The output pixel that takes source pixel s, or -1 when none does.
    std::int64_t target(std::int64_t s) const {
        const std::int64_t d = s - first;
        if (d < 0 || d >= count)
            return -1;
        if (count == out)
            return d;
        const std::int64_t o = ((2 * d + 1) * out) / (2 * count);
        return source(o) == s ? o : -1;
    }
};

} // namespace

QImage ReadBmp(const QByteArray& bytes) {
    const auto info = ReadBmpInfo(bytes);
    if (!info)
        invalid("header");
    return ReadBmpPart(bytes, QRect(0, 0, info->Width, info->Height), QSize(info->Width, info->Height));
}

QImage ReadBmpPart(const QByteArray& bytes, const QRect& part, const QSize& size) {
    const auto* d = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto n = static_cast<std::size_t>(bytes.size());
    const auto parsed = parseHeader(d, n);
    if (!parsed)
        invalid("header");
    const Header& h = *parsed;
    const std::int64_t width = h.info.Width, height = h.info.Height;
    const int bits = h.info.BitCount;

    if (const char* problem = layoutProblem(h, n))
        invalid(problem);
    const QRect within = part & QRect(0, 0, h.info.Width, h.info.Height);
    if (within.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return {};
    const Sampling cols{within.x(), within.width(), std::min(size.width(), within.width())};
    const Sampling rows{within.y(), within.height(), std::min(size.height(), within.height())};

    // Palette (1, 4 and 8 bits): missing entries are black.
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    if (bits <= 8) {
        std::size_t count = h.colorsUsed ? h.colorsUsed : (std::size_t(1) << bits);
        count = std::min<std::size_t>(count, 256);
        if (h.pixelOffset > h.paletteAt)
            count = std::min<std::size_t>(count, (h.pixelOffset - h.paletteAt) / static_cast<std::size_t>(h.paletteEntrySize));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = h.paletteAt + i * static_cast<std::size_t>(h.paletteEntrySize);
            if (at + 3 > n)
                break;
            palette[i] = {d[at], d[at + 1], d[at + 2]};
        }
    }

    const std::size_t pixelAt = h.pixelOffset;

    QImage image(static_cast<int>(cols.out), static_cast<int>(rows.out), QImage::Format_BGR888);
    if (image.isNull())
        throw EOutOfMemory(QStringLiteral("Out of memory while reading a bitmap"));
    // The picture's row of a row of the file.
    auto pictureRow = [&](std::int64_t fileRow) { return h.info.TopDown ? fileRow : height - 1 - fileRow; };

    if (runLength(h)) {
        // Rows the file leaves out (RLE skips) show palette colour 0, as GDI paints them.
        // A few bytes may rightly describe millions of such rows: one row is filled pixel
        // by pixel and the picture's block copied from its filled start in doubling parts.
        std::uint8_t* bits = image.bits();
        for (int x = 0; x < image.width(); ++x)
            std::memcpy(bits + x * 3, palette[0].data(), 3);
        const qsizetype total = image.sizeInBytes();
        for (qsizetype filled = image.bytesPerLine(); filled < total;) {
            const qsizetype part = std::min(filled, total - filled);
            std::memcpy(bits + filled, bits, static_cast<std::size_t>(part));
            filled += part;
        }
        const bool four = h.info.Compression == BI_RLE4;
        std::int64_t x = 0, y = 0;
        std::uint8_t* row = nullptr; // the output row of file row y, when one takes it
        auto seekRow = [&] {
            const std::int64_t o = y < height ? rows.target(pictureRow(y)) : -1;
            row = o < 0 ? nullptr : image.scanLine(static_cast<int>(o));
        };
        seekRow();
        std::size_t p = pixelAt;
        auto plot = [&](unsigned index) {
            if (row && x < width) {
                const std::int64_t o = cols.target(x);
                if (o >= 0)
                    std::memcpy(row + o * 3, palette[index & 0xFF].data(), 3);
            }
            ++x;
        };
        while (p + 1 < n && y < height) {
            const unsigned count = d[p], value = d[p + 1];
            p += 2;
            if (count > 0) {
                for (unsigned i = 0; i < count && x < width; ++i)
                    plot(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                ++y;
                seekRow();
            } else if (value == 1) { // end of bitmap
                break;
            } else if (value == 2) { // delta
                if (p + 1 >= n)
                    break;
                x += d[p];
                y += d[p + 1];
                p += 2;
                seekRow();
            } else { // absolute run of `value` pixels, padded to a 16-bit boundary
                const std::size_t dataBytes = four ? (value + 1) / 2 : value;
                if (p + dataBytes > n)
                    invalid("truncated run");
                for (unsigned i = 0; i < value; ++i) {
                    const std::uint8_t b = d[p + (four ? i / 2 : i)];
                    plot(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
                }
                p += (dataBytes + 1) & ~std::size_t(1);
            }
        }
        return image;
    }

    const std::int64_t inStride = fileStride(h);

    std::vector<std::int64_t> sourceColumn(static_cast<std::size_t>(cols.out));
    for (std::int64_t o = 0; o < cols.out; ++o)
        sourceColumn[static_cast<std::size_t>(o)] = cols.source(o);
    const bool wholeColumns = cols.out == cols.count;
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (std::int64_t oy = 0; oy < rows.out; ++oy) {
        const std::uint8_t* in = d + pixelAt + pictureRow(rows.source(oy)) * inStride;
        std::uint8_t* out = image.scanLine(static_cast<int>(oy));
        switch (bits) {
        case 1:
        case 4:
        case 8:
            for (std::int64_t o = 0; o < cols.out; ++o) {
                const std::int64_t bit = sourceColumn[static_cast<std::size_t>(o)] * bits;
                const unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                std::memcpy(out + o * 3, palette[index].data(), 3);
            }
            break;
        case 16:
        case 32:
            for (std::int64_t o = 0; o < cols.out; ++o) {
                const std::int64_t x = sourceColumn[static_cast<std::size_t>(o)];
                const std::uint32_t px = bits == 16 ? u16(in + x * 2) : u32(in + x * 4);
                out[o * 3] = blue(px);
                out[o * 3 + 1] = green(px);
                out[o * 3 + 2] = red(px);
            }
            break;
        case 24:
            if (wholeColumns) {
                std::memcpy(out, in + cols.first * 3, static_cast<std::size_t>(cols.out * 3));
                break;
            }
            for (std::int64_t o = 0; o < cols.out; ++o)
                std::memcpy(out + o * 3, in + sourceColumn[static_cast<std::size_t>(o)] * 3, 3);
            break;
        }
    }
    return image;
}

bool BmpHeadFits(const QByteArray& head, std::int64_t fileLength) {
    const auto parsed = parseHeader(reinterpret_cast<const std::uint8_t*>(head.constData()),
                                    static_cast<std::size_t>(head.size()));
    if (!parsed || fileLength < head.size() || layoutProblem(*parsed, std::uint64_t(fileLength)) != nullptr)
        return false;
    // Run-length rows take at most two bytes a pixel and two more a row, less than the
    // 24-bit rows the picture is read into.
    const std::int64_t height = parsed->info.Height;
    const std::int64_t rows = std::max((std::int64_t(parsed->info.Width) * 3 + 3) & ~std::int64_t(3),
                                       runLength(*parsed) ? 0 : fileStride(*parsed));
    return fileLength - std::int64_t(parsed->pixelOffset) <= rows * height + MaxBmpTrailingBytes;
}

QImage ReadBmpFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    // Mapped, not read: a page-sized BMP is not held twice while it is decoded.
    const qint64 size = file.size();
    if (size <= 0)
        invalid("empty file");
    if (uchar* mapped = file.map(0, size))
        return ReadBmp(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), static_cast<qsizetype>(size)));
    return ReadBmp(file.readAll());
}

bool WriteBmp24(QIODevice& out, std::int32_t width, std::int32_t height,
                const std::function<const std::uint8_t*(std::int32_t y)>& row) {
    if (width <= 0 || height <= 0)
        return false;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t imageSize = stride * static_cast<std::uint64_t>(height);
    const std::uint64_t fileSize = kFileHeaderSize + 40 + imageSize;
    if (fileSize > 0xFFFFFFFFull)
        return false;

    std::uint8_t header[kFileHeaderSize + 40] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<std::uint32_t>(fileSize));
    put32(header + 10, kFileHeaderSize + 40);
    put32(header + 14, 40);
    put32(header + 18, static_cast<std::uint32_t>(width));
    put32(header + 22, static_cast<std::uint32_t>(height));
    put16(header + 26, 1);
    put16(header + 28, 24);
    put32(header + 34, static_cast<std::uint32_t>(imageSize));
    if (out.write(reinterpret_cast<const char*>(header), sizeof header) != sizeof header)
        return false;

    // Rows bottom-up, gathered into blocks of about 1 MB for fewer writes. One block
    // serves every file written on this thread: a fresh zeroed megabyte for each file
    // costs more in page faults than the rows cost to copy.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, (1u << 20) / stride);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    static thread_local std::vector<char> shared;
    std::vector<char> own;
    const std::size_t blockBytes = rowsPerBlock * stride;
    // A row of several megabytes (a very wide picture) gets a block of its own, so the
    // shared one never keeps more than it usually needs.
    std::vector<char>& block = blockBytes <= (std::size_t{2} << 20) ? shared : own;
    if (block.size() < blockBytes)
        block.resize(blockBytes);
    std::size_t filled = 0;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        char* target = block.data() + filled * stride;
        std::memcpy(target, row(y), rowBytes);
        std::memset(target + rowBytes, 0, stride - rowBytes); // the row's padding
        if (++filled == rowsPerBlock || y == 0) {
            const auto bytes = static_cast<qint64>(filled * stride);
            if (out.write(block.data(), bytes) != bytes)
                return false;
            filled = 0;
        }
    }
    return true;
}

bool WriteBmp24File(const QString& fileName, std::int32_t width, std::int32_t height,
                    const std::function<const std::uint8_t*(std::int32_t y)>& row) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!WriteBmp24(file, width, height, row)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {

// The scratch file written by write, its failure told as WriteBmp24CacheFile tells it.
bool WriteScratchBmp(const QString& fileName, int* failure, const std::function<bool(QIODevice&)>& write) {
    TScratchFile file(fileName);
    const bool written = file.Open() && write(file) && file.Commit();
    if (!written && failure)
        *failure = file.Failure();
    return written;
}

} // namespace

bool WriteBmp24CacheFile(const QString& fileName, std::int32_t width, std::int32_t height,
                         const std::function<const std::uint8_t*(std::int32_t y)>& row, int* failure) {
    return WriteScratchBmp(fileName, failure, [&](QIODevice& out) { return WriteBmp24(out, width, height, row); });
}

bool WriteBmp24(QIODevice& out, const QImage& image) {
    const QImage bgr = image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return false;
    return WriteBmp24(out, bgr.width(), bgr.height(), [&](std::int32_t y) { return bgr.constScanLine(y); });
}

bool WriteBmp24CacheFile(const QString& fileName, const QImage& image, int* failure) {
    return WriteScratchBmp(fileName, failure, [&](QIODevice& out) { return WriteBmp24(out, image); });
}

bool WriteBmp24File(const QString& fileName, const QImage& image) {
    const QImage bgr = image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return false;
    return WriteBmp24File(fileName, bgr.width(), bgr.height(),
                          [&](std::int32_t y) { return bgr.constScanLine(y); });
}
