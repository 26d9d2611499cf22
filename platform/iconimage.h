#pragma once
// TIcon: an ICO file shown by its largest image (most pixels, then most colours).
// The images may be device-independent bitmaps of any depth with their AND mask, or
// 32-bit ones with alpha, or PNG files (as Windows Vista and later write the 256 x 256
// image). The file's bytes are kept and saved as loaded.

#include "platform/graphic.h"

class TIcon : public TGraphic {
public:
    void LoadFromStream(const QByteArray& bytes) override;
    QByteArray SaveToStream() const override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& rect) const override;
    QImage ToImage() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }

    // The largest image, Format_ARGB32 (not premultiplied).
    const QImage& Image() const { return image_; }

private:
    QImage image_;
    QByteArray data_;
    bool transparent_ = false;
};

// Decodes the largest image of ICO bytes; raises EInvalidGraphic.
QImage DecodeIcon(const QByteArray& bytes);
