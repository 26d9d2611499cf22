#pragma once
// TIcon: an ICO file shown by its largest image (most pixels, then most colours).
// The images may be device-independent bitmaps of any depth with their AND mask, or
// 32-bit ones with alpha, or PNG files (as Windows Vista and later write the 256 x 256
// image). The file's bytes are kept and saved as loaded. An opaque image (every one
// packed by run lengths, which has no mask) is held in 24 bits, once.

#include "platform/heldpicture.h"

class TIcon : public THeldPicture {
public:
    QByteArray SaveToStream() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }

protected:
    QImage Decode(const QByteArray& bytes) const override;
};

// Decodes the largest image of ICO bytes: Format_BGR888 when it is opaque, else
// Format_ARGB32 (not premultiplied); raises EInvalidGraphic.
QImage DecodeIcon(const QByteArray& bytes);
