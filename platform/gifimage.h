#pragma once
// TGIFImage: the first frame of a GIF file on the file's logical screen. Pixels of
// the frame's transparent colour, and the screen outside the frame, are transparent:
// drawing leaves what lies below them. The file's bytes are kept and saved as they
// were loaded (every frame, comment and extension included); nothing is animated.

#include "platform/heldpicture.h"

#include <QSize>

#include <optional>

class TGIFImage : public THeldPicture {
public:
    // The file as loaded. A GIF is never encoded anew (it would need quantising to a
    // palette), so an empty object has nothing to save and raises EInvalidGraphic.
    QByteArray SaveToStream() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TGIFImage>(*this); }

protected:
    // The first frame on the logical screen: Format_ARGB32 (alpha 0 or 255) when some of
    // it may be transparent, else Format_BGR888.
    QImage Decode(const QByteArray& bytes) const override;
};

// Whether a file beginning with head (its first bytes) starts with the signature the
// decoder asks for.
bool GifHeadFits(const QByteArray& head);
// The size of the logical screen a GIF's header declares, as the decoder reads it; none
// when head (the file's first bytes, through its global colour table) does not hold it.
std::optional<QSize> GifScreenSize(const QByteArray& head);
// Decodes the first frame of GIF bytes: Format_BGR888 when the frame covers the screen
// without a transparent colour, else Format_ARGB32; raises EInvalidGraphic.
QImage DecodeGifFirstFrame(const QByteArray& bytes);
