#pragma once
// TGraphic: what every picture class offers its callers. A picture is loaded from a
// file or from the file's bytes, reports its size, draws itself stretched into a
// rectangle of a QPainter (transparent parts leave what lies below untouched) and
// gives its pixels as a QImage when a caller wants a bitmap copy. Every loader is a
// parser of untrusted bytes: anything it cannot read raises EInvalidGraphic, and no
// picture whose pixel buffer would exceed MaxGraphicPixelBytes is allocated.
//
// Writing a new format: derive from TGraphic, parse in LoadFromStream (keep the
// previous picture when the bytes are refused), and register the class with its
// extensions in graphicformats.h.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class QPainter;

// The largest pixel buffer a picture class allocates (bytes of its decoded picture).
inline constexpr std::int64_t MaxGraphicPixelBytes = std::int64_t(1) << 30;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    // Reads the whole file and hands it to LoadFromStream. A file that cannot be read
    // raises EInvalidGraphic as a broken one does.
    virtual void LoadFromFile(const QString& fileName);
    // The file's bytes. On failure the picture held before stays as it was.
    virtual void LoadFromStream(const QByteArray& bytes) = 0;
    // The bytes SaveToFile writes: the file as loaded where the class keeps it.
    virtual QByteArray SaveToStream() const = 0;
    // Writes the picture as a file of the user's, replaced as ReplaceWithBytes does.
    // Raises Exception (in Japanese, with the cause) when the file cannot be written.
    void SaveToFile(const QString& fileName) const;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }

    // Draws the picture stretched into rect with the painter's composition mode and
    // render hints (plain source-over: transparent pixels keep what lies below).
    virtual void Draw(QPainter& painter, const QRect& rect) const = 0;
    // The picture at its own size: Format_BGR888 when it is opaque, Format_ARGB32
    // (not premultiplied) when it has transparent parts. Null when empty.
    virtual QImage ToImage() const = 0;
    // A copy of this picture (the class library's Assign between two graphics).
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

// Reads a whole file; raises EInvalidGraphic when it cannot.
QByteArray ReadGraphicFile(const QString& fileName);
// True when a picture of width x height with bytesPerPixel bytes a pixel (rows padded
// to 4 bytes) stays within MaxGraphicPixelBytes; sizes of 0 or less are refused too.
bool GraphicSizeAllowed(std::int64_t width, std::int64_t height, int bytesPerPixel);
// Raises EInvalidGraphic "<what>: picture too large" unless GraphicSizeAllowed.
void CheckGraphicSize(std::int64_t width, std::int64_t height, int bytesPerPixel, const char* what);
