#pragma once
// TBitmapGraphic: a BMP file as a picture class, for the callers that take any
// registered format (the format registry, the loaders). Reading and writing go
// through the BMP codec; the picture is always 24 bits and opaque.

#include "platform/graphic.h"

class TBitmapGraphic : public TGraphic {
public:
    void LoadFromStream(const QByteArray& bytes) override;
    // A 24-bit bottom-up BMP file of the picture.
    QByteArray SaveToStream() const override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& rect) const override;
    QImage ToImage() const override { return image_; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmapGraphic>(*this); }

    // Format_BGR888.
    const QImage& Image() const { return image_; }
    void Assign(const QImage& image);

private:
    QImage image_;
};
