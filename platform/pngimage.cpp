#include "platform/pngimage.h"
#include "platform/errors.h"
#include "platform/pixelmemory.h"

#include <QPainter>
#include <QtEndian>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// Limits for the chunks libpng still reads. A chunk may declare up to 2 GiB in a file of
// a hundred bytes, and libpng allocates (and clears) what a chunk declares before it
// reads it; the picture's own chunks are small, so these limits never touch a real file.
constexpr png_alloc_size_t kChunkBytesMax = 8'000'000; // also caps an iCCP's inflated profile
constexpr png_uint_32 kCachedChunksMax = 128;

// Only the chunks that make the picture are read; every other one (texts, EXIF,
// palettes of suggestions, unknown private chunks) is skipped unread, however large it
// claims to be. (libpng's simplified reader cannot be told so before it has read every
// chunk ahead of the pixels, hence the reader's own steps here.)
constexpr png_byte kPictureChunks[] = "bKGD\0cHRM\0gAMA\0iCCP\0sBIT\0sRGB";

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const QByteArray* bytes = nullptr;
    qsizetype at = 0;
    bool opaque = false; // no alpha channel and no transparent colour: read as 24 bits
    char message[128] = {};

    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > static_cast<size_t>(r->bytes->size() - r->at))
        png_error(png, "read beyond end of data");
    std::memcpy(out, r->bytes->constData() + r->at, count);
    r->at += static_cast<qsizetype>(count);
}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    std::strncpy(r->message, message ? message : "error", sizeof r->message - 1);
    std::longjmp(png_jmpbuf(png), 1);
}

void Ignore(png_structp, png_const_charp) {}

// The steps that may fail inside libpng, each behind its own setjmp. They hold nothing
// that a jump would skip the release of: the reader and the rows belong to the caller.
// Reads the header and sets the transformations to 8-bit blue, green, red, alpha.
bool ReadHeader(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, &ReadBytes);
    png_set_chunk_malloc_max(r.png, kChunkBytesMax);
    png_set_chunk_cache_max(r.png, kCachedChunksMax);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kPictureChunks, 6);
    png_set_benign_errors(r.png, 1); // damaged ancillary chunks cost the chunk, not the picture
    png_read_info(r.png, r.info);

    const int depth = png_get_bit_depth(r.png, r.info);
    const int type = png_get_color_type(r.png, r.info);
    png_set_expand(r.png); // palette, low depths and tRNS to 8-bit channels with alpha
    if (!(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(r.png);
    // Samples of a file without a gamma of its own (a gAMA chunk, an sRGB chunk or a
    // profile libpng knows as sRGB) are sRGB, at 16 bits as at 8, as every viewer shows
    // them; any other colour profile says nothing libpng reads of their gamma. One call
    // gives the file that gamma where it has none (libpng keeps a gamma the file states)
    // and the output sRGB's.
    png_set_alpha_mode_fixed(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (depth == 16)
        png_set_scale_16(r.png); // rounds: value x 255 / 65535
    r.opaque = !(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    png_set_bgr(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

bool ReadRows(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    return true;
}

} // namespace

namespace {
std::atomic<std::int64_t> pngDecodesMade{0};
} // namespace

std::int64_t PngDecodesMade() { return pngDecodesMade.load(); }

QImage DecodePng(const QByteArray& bytes) {
    ++pngDecodesMade;
    PngReader r;
    r.bytes = &bytes;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, &Fail, &Ignore);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info)
        throw EOutOfMemory(QStringLiteral("PNG: out of memory"));
    if (!ReadHeader(r))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(r.message)));
    const png_uint_32 width = png_get_image_width(r.png, r.info), height = png_get_image_height(r.png, r.info);
    if (!GraphicSizeAllowed(width, height, 4) || (!r.opaque && !TransparentGraphicSizeAllowed(width, height)))
        throw EInvalidGraphic(QStringLiteral("PNG: picture size %1 x %2 not supported").arg(width).arg(height));
    const int channels = r.opaque ? 3 : 4;
    if (png_get_rowbytes(r.png, r.info) != size_t{width} * channels)
        throw EInvalidGraphic(QStringLiteral("PNG: unsupported pixel layout"));
    // Blue, green, red, alpha in memory is QImage's ARGB32 on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    // An opaque picture is read straight into the 24-bit form it is drawn and kept in:
    // the one copy of it a picture of the largest size can have.
    QImage image = r.opaque ? NewBgrImage(static_cast<int>(width), static_cast<int>(height), TPixelPages::OnFirstTouch)
                            : QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull())
        throw EOutOfMemory(QStringLiteral("PNG: out of memory"));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(static_cast<int>(y));
    if (!ReadRows(r, rows.data()))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(r.message)));
    return image;
}

std::optional<TPngHeader> ReadPngHeader(const QByteArray& head) {
    PngReader r;
    r.bytes = &head;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, &Fail, &Ignore);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info || !ReadHeader(r))
        return std::nullopt;
    return TPngHeader{static_cast<int>(std::min<png_uint_32>(png_get_image_width(r.png, r.info), INT_MAX)),
                      static_cast<int>(std::min<png_uint_32>(png_get_image_height(r.png, r.info), INT_MAX)),
                      r.opaque};
}

std::optional<TPngHeader> ReadPngHeader(QIODevice& file) {
    QByteArray kept = file.read(8);
    if (kept.size() != 8)
        return std::nullopt;
    for (int chunks = 0; chunks < PngHeaderChunksMax; ++chunks) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return std::nullopt;
        const std::uint32_t length = qFromBigEndian<std::uint32_t>(head.constData());
        const QByteArray name = head.mid(4);
        if (length > PNG_UINT_31_MAX)
            return std::nullopt;
        // The picture data's first chunk ends the header; its name is all the reading asks.
        if (name == "IDAT")
            return ReadPngHeader(kept + head);
        // The chunks that tell the size and the transparency, each at most a palette of
        // 256 colours; the reader refuses or passes over a longer one as it does a
        // missing one.
        constexpr std::uint32_t TellingMax = 3 * 256;
        const bool telling = name == "IHDR" || name == "PLTE" || name == "tRNS";
        if (telling && length <= TellingMax) {
            const QByteArray body = file.read(qint64(length) + 4);
            if (body.size() != qint64(length) + 4)
                return std::nullopt;
            kept += head + body;
            continue;
        }
        const qint64 next = file.pos() + qint64(length) + 4;
        if (next > file.size() || !file.seek(next))
            return std::nullopt;
    }
    return std::nullopt;
}

QByteArray EncodePng(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("PNG: no picture to save"));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    const auto stride = static_cast<png_int_32>(image.bytesPerLine());
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.constBits(), stride, nullptr))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(png.message)));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.constBits(), stride, nullptr))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(png.message)));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

bool PngHeadFits(const QByteArray& head) {
    // The signature, then IHDR's length (13) and type.
    static const QByteArray start("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    if (!head.startsWith(start))
        return false;
    // Every chunk that begins within the head must begin as a chunk does: a length below
    // 2^31 and a type of four letters. Zeros or noise after a good IHDR fail at once.
    const auto* d = reinterpret_cast<const unsigned char*>(head.constData());
    for (qint64 at = 8; at + 8 <= head.size();) {
        const std::uint32_t length = qFromBigEndian<std::uint32_t>(d + at);
        if (length > 0x7FFFFFFFu)
            return false;
        for (int i = 4; i < 8; ++i) {
            const unsigned char c = d[at + i];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return false;
        }
        if (std::memcmp(d + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + qint64(length); // length, type, data and CRC
    }
    return true;
}

QImage TPNGObject::Decode(const QByteArray& bytes) const { return DecodePng(bytes); }

QByteArray TPNGObject::SaveToStream() const {
    if (!Bytes().isEmpty())
        return Bytes();
    return EncodePng(Image());
}

void TPNGObject::Assign(const QImage& image) {
    Hold(image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32), QByteArray());
}
