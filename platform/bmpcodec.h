#pragma once
// The BMP format as Windows writes it. One reader for every variant (1, 4, 8, 16, 24
// and 32 bits per pixel, RLE4 and RLE8, bit-field masks, OS/2 core headers, top-down
// rows) that yields 24-bit blue-green-red pixels, and the 24-bit writer: bottom-up
// rows padded to 4 bytes, as Windows writes them. Every picture class and TBigBitmap
// reads and writes BMP files through these.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

struct BmpInfo {
    std::int32_t Width = 0;
    std::int32_t Height = 0; // always positive; TopDown tells the row order
    int BitCount = 0;        // 1, 4, 8, 16, 24 or 32
    std::uint32_t Compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields (6 alpha bit fields)
    bool TopDown = false;
};

// The header of a BMP file, or nullopt when the bytes are not a BMP file it can read.
std::optional<BmpInfo> ReadBmpInfo(const QByteArray& bytes);

// Decodes the file's bytes into a QImage of Format_BGR888 (rows padded to 4 bytes).
// Throws EInvalidGraphic for anything it cannot read, and for pictures whose 24-bit
// buffer would exceed MaxBmpPixelBytes; never reads outside the bytes given.
QImage ReadBmp(const QByteArray& bytes);
// The rectangle `part` of the picture (in its pixels, the top row 0; cut to the picture)
// read at `size`, no larger than the part each way: each pixel is the picture's pixel
// nearest its centre, as a plain stretch takes it, so a part drawn reduced costs its
// drawn size, not the picture's. Refuses what ReadBmp refuses; null for an empty part.
QImage ReadBmpPart(const QByteArray& bytes, const QRect& part, const QSize& size);
QImage ReadBmpFile(const QString& fileName);

inline constexpr std::int64_t MaxBmpPixelBytes = std::int64_t(1) << 30;

// Whether a file of fileLength bytes that begins with head (its first bytes: the
// headers, or the whole file when it is shorter) can be a picture the reader takes:
// headers it reads, a picture within MaxBmpPixelBytes, pixel data where the headers put
// it and as long as they say, and no more than MaxBmpTrailingBytes beyond the most
// its rows can take. Windows writes no bytes after the pixels.
bool BmpHeadFits(const QByteArray& head, std::int64_t fileLength);
inline constexpr std::int64_t MaxBmpTrailingBytes = std::int64_t(1) << 20;

// Writes a 24-bit bottom-up BMP of width x height. row(y) returns the y-th row from
// the top: width * 3 bytes blue, green, red. Returns false when the device fails.
bool WriteBmp24(QIODevice& out, std::int32_t width, std::int32_t height,
                const std::function<const std::uint8_t*(std::int32_t y)>& row);
// The same for a picture held as a QImage (converted to 24 bits when needed).
bool WriteBmp24(QIODevice& out, const QImage& image);
// The same into a file, replaced only once the whole picture is written.
bool WriteBmp24File(const QString& fileName, std::int32_t width, std::int32_t height,
                    const std::function<const std::uint8_t*(std::int32_t y)>& row);
// Convenience for a picture held as a QImage (converted to 24 bits when needed).
bool WriteBmp24File(const QString& fileName, const QImage& image);
// The same for a scratch file (a cache made again from its source whenever it is
// missing, any file of the work folder): written under a temporary name and renamed
// over the old file, but not synced to disk, which would cost more than writing it.
// failure, when given, holds the system's error number when the file could not be
// written (0 when the picture itself could not be had).
bool WriteBmp24CacheFile(const QString& fileName, std::int32_t width, std::int32_t height,
                         const std::function<const std::uint8_t*(std::int32_t y)>& row, int* failure = nullptr);
bool WriteBmp24CacheFile(const QString& fileName, const QImage& image, int* failure = nullptr);
