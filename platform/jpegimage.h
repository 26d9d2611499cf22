#pragma once
// TJPEGImage: a JPEG file held as its bytes and decoded only when pixels are wanted
// (drawing, Bitmap(), ToImage()). The decoder can scale by 1/2, 1/4 and 1/8 while it
// decodes, which costs a fraction of a full decode, and runs either accurately or at
// best speed (fast integer DCT, plain upsampling). Each scale's picture is kept once
// decoded, so drawing the same file at the same scale twice (a layer and its
// thumbnail) decodes it once. A picture assigned from a bitmap is held as pixels until
// Compress() encodes it at CompressionQuality.

#include "platform/graphic.h"

#include <QIODevice>
#include <QSize>

#include <array>
#include <optional>

enum class TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

class TJPEGImage : public TGraphic {
public:
    // Reads the header only; the bytes are kept as they are. A picture whose full-size
    // 24-bit buffer would exceed MaxGraphicPixelBytes is refused.
    void LoadFromStream(const QByteArray& bytes) override;
    // The file as loaded, or the picture compressed at CompressionQuality when it was
    // assigned from a bitmap. Raises EInvalidGraphic when there is nothing to write.
    QByteArray SaveToStream() const override;

    // The size at the current Scale, rounded up as the decoder rounds it (a 1001-pixel
    // wide picture is 126 pixels wide at one eighth).
    int Width() const override;
    int Height() const override;
    bool Empty() const override;

    void Draw(QPainter& painter, const QRect& rect) const override;
    // Format_BGR888, at the current Scale.
    QImage ToImage() const override { return Bitmap(); }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }

    // The decoded picture at the current Scale and Performance, 24 bits, decoded on the
    // first call at that scale and kept until the bytes or the performance change.
    const QImage& Bitmap() const;
    // Holds image (converted to 24 bits) as the picture; the bytes are dropped until
    // Compress. A null or empty image empties the object.
    void Assign(const QImage& image);
    // Encodes the held picture at CompressionQuality into the bytes. Nothing happens
    // for an empty picture.
    void Compress();
    // Frees the decoded pixels (they are decoded again when needed).
    void FreeBitmap() const { decoded_ = {}; }
    // Lets go of the file's bytes (and every decode) once everything wanted of them is
    // drawn and they are kept elsewhere: the picture's size stays known, nothing can be
    // decoded or saved any more (Empty).
    void FreeData() {
        data_ = QByteArray();
        decoded_ = {};
    }

    const QByteArray& Data() const { return data_; }
    TJPEGScale Scale() const { return scale_; }
    void SetScale(TJPEGScale scale);
    TJPEGPerformance Performance() const { return performance_; }
    void SetPerformance(TJPEGPerformance performance);
    int CompressionQuality() const { return quality_; }
    // 1..100; values outside are clamped.
    void SetCompressionQuality(int quality);
    bool ProgressiveEncoding() const { return progressive_; }
    void SetProgressiveEncoding(bool progressive) { progressive_ = progressive; }
    // The full-size dimensions from the header (or of the assigned picture).
    int FullWidth() const { return fullWidth_; }
    int FullHeight() const { return fullHeight_; }

private:
    QByteArray data_;
    QImage bitmap_;               // the picture assigned, until it is compressed
    bool bitmapIsSource_ = false; // the picture came from Assign and is not compressed yet
    mutable std::array<QImage, 4> decoded_; // data_ decoded at 1, 1/2, 1/4, 1/8
    int fullWidth_ = 0;
    int fullHeight_ = 0;
    TJPEGScale scale_ = TJPEGScale::jsFullSize;
    TJPEGPerformance performance_ = TJPEGPerformance::jpBestQuality;
    int quality_ = 90;
    bool progressive_ = false;
};

// The full size a JPEG's header declares, as the reader reads it; none when head (the
// file's first bytes, through its first scan's header) does not hold it.
std::optional<QSize> JpegHeaderSize(const QByteArray& head);
// The same, read from file (open, at the file's start) without reading what lies between
// the header's parts: applications' segments (a colour profile, EXIF, XMP, each up to 64
// KiB and as many as the writer likes) and comments are passed over by their lengths,
// and only the markers' heads, the frame's tables and header and the first scan's header
// are read. None, as for a header that cannot be read, past JpegHeaderMarkersMax markers.
std::optional<QSize> JpegHeaderSize(QIODevice& file);
// Far more segments before the first scan than any writer puts there (a legal header may
// have more; its size is then simply not told ahead).
inline constexpr int JpegHeaderMarkersMax = 65536;

// The denominator of a scale: 1, 2, 4 or 8.
int JpegScaleDenominator(TJPEGScale scale);
// A picture dimension at a scale, rounded up as libjpeg does.
int JpegScaledSize(int fullSize, TJPEGScale scale);

// Decodes JPEG bytes at 1/denominator (1, 2, 4 or 8) into Format_BGR888, on the
// huge-page-backed memory of pixelmemory.h (a fresh picture of photo size is mostly
// page faults otherwise). Raises EInvalidGraphic for anything it cannot decode
// (truncated data included).
QImage DecodeJpeg(const QByteArray& bytes, int denominator, bool bestSpeed);
// How many pictures DecodeJpeg has decoded since the program started (for the tests and
// the benchmarks: how often a file was decoded).
std::int64_t JpegDecodesMade();
// Encodes a picture (converted to 24 bits when needed) at quality 1..100.
QByteArray EncodeJpeg(const QImage& image, int quality, bool progressive = false);
