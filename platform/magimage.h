#pragma once
// TMAGImage: pictures in the MAG format (MAKI02) of Japanese PC graphics software,
// in 16 and 256 colours. Load only; the picture is opaque 24-bit.
//
// The file: "MAKI02  ", machine code, user name, a comment up to 0x1A, then a 32-byte
// header whose offsets count from its own first byte: screen mode (bit 7: 256
// colours), the picture's rectangle, and the places of flag stream A, flag stream B
// and the pixel stream. The palette (green, red, blue) follows the header.
// Each line holds a row of flag nibbles, one per two pixel bytes: a bit of stream A
// says whether the next byte of stream B is XORed into the flag row carried over from
// the line above. A flag of 0 takes two bytes from the pixel stream; any other copies
// two bytes from one of 15 places to the left of and above the current one.

#include "platform/graphic.h"

class TMAGImage : public TGraphic {
public:
    void LoadFromStream(const QByteArray& bytes) override;
    // MAG files are not written: raises EInvalidGraphic.
    QByteArray SaveToStream() const override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& rect) const override;
    QImage ToImage() const override { return image_; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMAGImage>(*this); }

    // Format_BGR888.
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};

// Decodes MAG bytes into Format_BGR888 (the header's rectangle, start to end inclusive).
QImage DecodeMag(const QByteArray& bytes);
