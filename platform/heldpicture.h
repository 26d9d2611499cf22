#pragma once
// THeldPicture: a picture decoded once when it is loaded and held as pixels, as the PNG,
// GIF and icon classes hold theirs, with the file's bytes kept to save as loaded.
//
// How many copies opening such a picture holds: an opaque picture is kept in the 24-bit
// form the big bitmaps hold, so that the bitmap made from it shares its pixels and the
// picture is held once. One with transparent parts is kept as it is (32 bits with alpha)
// and is drawn over white into a bitmap of its own: it is held twice, and a reader
// refuses it unless both copies together stay within MaxGraphicPixelBytes.

#include "platform/graphic.h"

class THeldPicture : public TGraphic {
public:
    // Decodes the bytes (Decode) and holds the picture in its form; the bytes are kept.
    void LoadFromStream(const QByteArray& bytes) override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& rect) const override;
    // The picture held (no copy).
    QImage ToImage() const override { return image_; }

    // Format_ARGB32 (not premultiplied) when it has transparent parts, else
    // Format_BGR888 (shared with what ToImage gives); null when empty.
    const QImage& Image() const { return image_; }
    // True when some pixel is not fully opaque.
    bool HasTransparency() const { return transparent_; }

protected:
    // The picture of the bytes: Format_BGR888, or Format_ARGB32 when it may have
    // transparent parts. Raises EInvalidGraphic.
    virtual QImage Decode(const QByteArray& bytes) const = 0;
    // Holds a decoded picture in its form (see Image) with the bytes it was read from.
    void Hold(QImage image, QByteArray bytes);
    const QByteArray& Bytes() const { return data_; }

private:
    QImage image_;
    QByteArray data_;
    bool transparent_ = false;
};

// True when a picture that may have transparent parts stays within MaxGraphicPixelBytes
// with both of its copies (as it is, and drawn over white).
bool TransparentGraphicSizeAllowed(std::int64_t width, std::int64_t height);

// An opaque picture in Format_BGR888 (no copy when it is in that form already). Throws
// EOutOfMemory.
QImage OpaqueForm(QImage image);

// True when some pixel of an ARGB32 picture has alpha below 255 (never for a picture
// without alpha).
bool ImageHasTransparency(const QImage& argb32);
