#pragma once
// TPNGObject: a PNG file decoded on load (every colour type and bit depth, palette
// and tRNS transparency, alpha, interlacing, the file's gamma; samples without a gamma
// of the file's own, 16-bit ones too, are sRGB) into 8-bit blue, green, red, alpha. Drawing blends the picture by its alpha over what lies below.
// The file's bytes are kept, so saving writes the file exactly as loaded; a picture
// assigned from a bitmap is encoded anew.

#include "platform/heldpicture.h"

#include <QIODevice>

#include <cstdint>
#include <optional>

class TPNGObject : public THeldPicture {
public:
    QByteArray SaveToStream() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPNGObject>(*this); }

    // The picture held as a bitmap (kept with its alpha when it has one).
    void Assign(const QImage& image);

protected:
    QImage Decode(const QByteArray& bytes) const override;
};

// Decodes PNG bytes into Format_ARGB32 (not premultiplied), or Format_BGR888 for a file
// without alpha or a transparent colour; raises EInvalidGraphic.
QImage DecodePng(const QByteArray& bytes);
// How many pictures DecodePng has decoded since the program started (for the tests and
// the benchmarks: how often a file was decoded).
std::int64_t PngDecodesMade();
// Encodes a picture as an 8-bit RGB or RGBA PNG.
QByteArray EncodePng(const QImage& image);
// The size and form a PNG's header declares, as DecodePng reads it: Opaque when the file
// has neither an alpha channel nor a transparent colour (its picture is held in 24 bits).
struct TPngHeader {
    int Width = 0;
    int Height = 0;
    bool Opaque = false;
};
// The header of a file beginning with head (its first bytes, up to its picture data);
// none when they do not hold it.
std::optional<TPngHeader> ReadPngHeader(const QByteArray& head);
// The same, read from file (open, at the file's start) without reading the chunks that
// say nothing of the size or of transparency (texts, a colour profile, EXIF, private
// chunks: any of them up to 2 GiB): only the signature, every chunk's length and name,
// and IHDR, PLTE and tRNS are read. None, as for a header that cannot be read, past
// PngHeaderChunksMax chunks before the picture data.
std::optional<TPngHeader> ReadPngHeader(QIODevice& file);
// Far more chunks before the picture data than any writer puts there (a legal file may
// have more; its header is then simply not told ahead).
inline constexpr int PngHeaderChunksMax = 65536;
// Whether a file beginning with head (its first bytes) starts as a PNG must: the
// signature and then the IHDR chunk.
bool PngHeadFits(const QByteArray& head);
