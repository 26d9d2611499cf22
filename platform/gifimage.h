#pragma once
// TGIFImage: the first frame of a GIF file on the file's logical screen. Pixels of
// the frame's transparent colour, and the screen outside the frame, are transparent:
// drawing leaves what lies below them. The file's bytes are kept and saved as they
// were loaded (every frame, comment and extension included); nothing is animated.

#include "platform/graphic.h"

class TGIFImage : public TGraphic {
public:
    void LoadFromStream(const QByteArray& bytes) override;
    // The file as loaded. A GIF is never encoded anew (it would need quantising to a
    // palette), so an empty object has nothing to save and raises EInvalidGraphic.
    QByteArray SaveToStream() const override;
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Draw(QPainter& painter, const QRect& rect) const override;
    QImage ToImage() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TGIFImage>(*this); }

    // The first frame on the logical screen: Format_ARGB32 (alpha 0 or 255) when some of
    // it is transparent, else Format_BGR888 (shared with what ToImage gives).
    const QImage& Image() const { return image_; }
    bool HasTransparency() const { return transparent_; }

private:
    QImage image_;
    QByteArray data_;
    bool transparent_ = false;
};

// Whether a file beginning with head (its first bytes) starts with the signature the
// decoder asks for.
bool GifHeadFits(const QByteArray& head);
// Decodes the first frame of GIF bytes: Format_BGR888 when the frame covers the screen
// without a transparent colour, else Format_ARGB32; raises EInvalidGraphic.
QImage DecodeGifFirstFrame(const QByteArray& bytes);
