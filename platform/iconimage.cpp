#include "platform/iconimage.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/pngimage.h"

#include <QPainter>
#include <QtEndian>

namespace {

std::uint16_t U16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<std::uint16_t>(b.constData() + at);
}
std::uint32_t U32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

[[noreturn]] void Invalid(const char* why) {
    throw EInvalidGraphic(QStringLiteral("Icon: %1").arg(QLatin1String(why)));
}

qsizetype RowBytes(std::int64_t width, int bits) { return static_cast<qsizetype>((width * bits + 31) / 32 * 4); }

// One bitmap image of an icon: a BITMAPINFOHEADER whose height counts the colour
// rows and the AND-mask rows together, the colour table, the colour rows, the mask.
QImage DecodeDib(const QByteArray& dib) {
    if (dib.size() < 40)
        Invalid("image header truncated");
    const std::uint32_t headerSize = U32(dib, 0);
    if (headerSize < 40 || headerSize > static_cast<std::uint32_t>(dib.size()))
        Invalid("unsupported image header");
    const std::int32_t width = static_cast<std::int32_t>(U32(dib, 4));
    const std::int32_t doubled = static_cast<std::int32_t>(U32(dib, 8));
    const int bits = U16(dib, 14);
    const std::uint32_t compression = U32(dib, 16);
    std::uint32_t colours = U32(dib, 32);
    if (width <= 0 || doubled <= 1 || bits == 0)
        Invalid("bad image size");
    const std::int32_t height = doubled / 2;
    CheckGraphicSize(width, height, 4, "Icon");
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    const std::int64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    const std::int64_t colourOffset = headerSize + masks + std::int64_t(colours) * 4;

    // Where the image's transparency comes from, found in the file's bytes before any
    // pixel is decoded: 32-bit images carry their own alpha (when every alpha byte is 0
    // the image was written for the mask alone, as before Windows XP); the others have
    // their AND mask after the colour rows (some writers leave it out, and an image
    // packed by run lengths is read without it). Either makes the image transparent only
    // where it says so.
    const auto row = [&](qsizetype offset, qsizetype bytes, std::int32_t y) {
        return reinterpret_cast<const uchar*>(dib.constData()) + offset + bytes * (height - 1 - y);
    };
    const bool packed = compression == 1 || compression == 2;
    const qsizetype alphaRow = RowBytes(width, 32);
    const bool alphaInFile = bits == 32 && !packed && colourOffset + alphaRow * height <= dib.size();
    const auto anyAlpha = [&](const auto& test) {
        for (std::int32_t y = 0; y < height; ++y) {
            const uchar* src = row(colourOffset, alphaRow, y);
            for (std::int32_t x = 0; x < width; ++x)
                if (test(src[x * 4 + 3]))
                    return true;
        }
        return false;
    };
    const bool alphaUsed = alphaInFile && anyAlpha([](uchar a) { return a != 0; });
    const qsizetype maskOffset = colourOffset + RowBytes(width, bits) * height;
    const qsizetype maskRow = RowBytes(width, 1);
    const bool maskUsed = !alphaUsed && (compression == 0 || compression == 3) && maskOffset + maskRow * height <= dib.size();
    const auto masked = [&](const uchar* src, std::int32_t x) { return (src[x >> 3] & (0x80 >> (x & 7))) != 0; };
    bool transparent = false;
    if (alphaUsed) {
        transparent = anyAlpha([](uchar a) { return a != 255; });
    } else if (maskUsed) {
        for (std::int32_t y = 0; y < height && !transparent; ++y) {
            const uchar* src = row(maskOffset, maskRow, y);
            for (std::int32_t x = 0; x < width && !transparent; ++x)
                transparent = masked(src, x);
        }
    }
    // A transparent image is held as it is and drawn over white: both copies must fit.
    if (transparent && !TransparentGraphicSizeAllowed(width, height))
        throw EInvalidGraphic(QStringLiteral("Icon: picture size %1 x %2 not supported").arg(width).arg(height));

    // Hand the colour part to the BMP reader as a file of its own: a file header in
    // front and the height halved, so that the mask rows are not read as colour.
    QByteArray file;
    file.reserve(14 + dib.size());
    file.append(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(14 + dib.size()), file.data() + 2);
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(14 + colourOffset), file.data() + 10);
    file.append(dib);
    qToLittleEndian<std::int32_t>(height, file.data() + 14 + 8);
    if (compression == 0)
        qToLittleEndian<std::uint32_t>(0, file.data() + 14 + 20); // image size: let the reader compute it
    QImage colour = ReadBmp(file);
    file = QByteArray();
    if (colour.width() != width || colour.height() != height)
        Invalid("bad image");
    // An opaque image is the colour rows as they are: one copy, in 24 bits.
    if (!transparent)
        return colour;

    QImage image = colour.convertToFormat(QImage::Format_ARGB32);
    colour = QImage();
    if (image.isNull())
        throw EOutOfMemory(QStringLiteral("Icon: out of memory"));
    for (std::int32_t y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (alphaUsed) {
            const uchar* src = row(colourOffset, alphaRow, y);
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = (out[x] & 0x00FFFFFFu) | (QRgb(src[x * 4 + 3]) << 24);
        } else {
            const uchar* src = row(maskOffset, maskRow, y);
            for (std::int32_t x = 0; x < width; ++x)
                if (masked(src, x))
                    out[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

} // namespace

QImage DecodeIcon(const QByteArray& bytes) {
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 2) != 1)
        Invalid("not an icon file");
    const int count = U16(bytes, 4);
    if (count == 0 || 6 + std::int64_t(count) * 16 > bytes.size())
        Invalid("bad directory");
    int best = -1;
    std::int64_t bestPixels = -1;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        const qsizetype e = 6 + qsizetype(i) * 16;
        const int w = static_cast<uchar>(bytes[e]) ? static_cast<uchar>(bytes[e]) : 256;
        const int h = static_cast<uchar>(bytes[e + 1]) ? static_cast<uchar>(bytes[e + 1]) : 256;
        int bits = U16(bytes, e + 6);
        if (bits == 0) { // older writers give only the colour count
            const int colours = static_cast<uchar>(bytes[e + 2]);
            bits = colours == 0 ? 8 : colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
        }
        const std::int64_t pixels = std::int64_t(w) * h;
        if (pixels > bestPixels || (pixels == bestPixels && bits > bestBits)) {
            best = i;
            bestPixels = pixels;
            bestBits = bits;
        }
    }
    const qsizetype e = 6 + qsizetype(best) * 16;
    const std::uint32_t size = U32(bytes, e + 8);
    const std::uint32_t offset = U32(bytes, e + 12);
    if (offset >= static_cast<std::uint64_t>(bytes.size()) || size == 0)
        Invalid("image outside the file");
    // The image's bytes within the file's, not a copy of them.
    const QByteArray data = QByteArray::fromRawData(bytes.constData() + offset,
                                                    std::min<qsizetype>(size, bytes.size() - offset));
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return DecodePng(data);
    return DecodeDib(data);
}

QImage TIcon::Decode(const QByteArray& bytes) const { return DecodeIcon(bytes); }

QByteArray TIcon::SaveToStream() const {
    if (Bytes().isEmpty())
        throw EInvalidGraphic(QStringLiteral("Icon: no picture to save"));
    return Bytes();
}
