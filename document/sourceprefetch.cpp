#include "document/sourceprefetch.h"

#include "document/pagedisplay.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "platform/gifimage.h"
#include "platform/graphic.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <optional>

bool ReadSourceAtItsTurn(TPreparedSource& source, const QString& fileName, const TReportError& report,
                         const TJpegDrawingScale& drawingScale) {
    if (source.Prepared) {
        for (const QString& message : source.Messages)
            report(message);
        return source.Loaded;
    }
    TWorkingImage& image = *source.Image;
    return LoadImageFile(&image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif, fileName, report,
                         drawingScale);
}

bool CanPrepareOffThread(const QString& fileName) {
    switch (ReaderKindOf(fileName)) {
    case TReaderKind::Jpeg:
    case TReaderKind::Bmp:
    case TReaderKind::Png:
    case TReaderKind::Gif:
        return true;
    default:
        return false;
    }
}

namespace {

// The picture head declares, by its reader's own reading of the header; none when head
// does not hold the header.
std::optional<TDeclaredPicture> DeclaredIn(TReaderKind kind, const QByteArray& head) {
    switch (kind) {
    case TReaderKind::Gif:
        // Whether the first frame covers the screen opaquely is known only once it is read.
        if (const std::optional<QSize> screen = GifScreenSize(head))
            return TDeclaredPicture{screen->width(), screen->height(), 4 + 3};
        return std::nullopt;
    case TReaderKind::Bmp:
        if (const std::optional<BmpInfo> info = ReadBmpInfo(head))
            return TDeclaredPicture{info->Width, info->Height, 3};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<TDeclaredPicture> DeclaredPicture(QIODevice& file, TReaderKind kind) {
    switch (kind) {
    case TReaderKind::Jpeg:
        if (const std::optional<QSize> size = JpegHeaderSize(file))
            return TDeclaredPicture{size->width(), size->height(), 3};
        return std::nullopt;
    case TReaderKind::Png:
        // A picture that may be transparent is held with its alpha, and again drawn over white.
        if (const std::optional<TPngHeader> png = ReadPngHeader(file))
            return TDeclaredPicture{png->Width, png->Height, png->Opaque ? 3 : 4 + 3};
        return std::nullopt;
    default:
        // These headers lie at a file's start.
        return DeclaredIn(kind, file.read(256 * 1024));
    }
}

namespace {

std::optional<TDeclaredPicture> DeclaredPicture(const QString& fileName) {
    // Only the header's bytes are read, on the window thread: unbuffered, so that passing
    // over a photo's metadata reads none of it.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return DeclaredPicture(file, ReaderKindOf(fileName));
}

// About the most memory reading fileName as LoadImageFile does takes: the file's bytes
// and its picture, twice where it may have transparent parts. A JPEG whose drawing
// scale is known is decoded at that scale only: its picture there and what is drawn
// from it, each at most that size. A header that cannot be read counts as the largest
// picture a reader accepts.
std::int64_t PictureReadingCost(const QString& fileName, const TJpegDrawingScale& drawingScale) {
    const std::int64_t fileBytes = GetFileSizeOf(fileName);
    const std::optional<TDeclaredPicture> picture = DeclaredPicture(fileName);
    if (!picture || picture->Width <= 0 || picture->Height <= 0)
        return fileBytes + MaxGraphicPixelBytes;
    // A reader refuses more than its limit, at most after allocating that.
    // Each side cut first: two sides of 32 bits would overflow their product.
    std::int64_t width = std::min(picture->Width, MaxGraphicPixelBytes);
    std::int64_t height = std::min(picture->Height, MaxGraphicPixelBytes);
    int copies = 1;
    if (drawingScale && ReaderKindOf(fileName) == TReaderKind::Jpeg && width <= INT_MAX && height <= INT_MAX) {
        const TJPEGScale scale = drawingScale(QSize(int(width), int(height)));
        width = JpegScaledSize(int(width), scale);
        height = JpegScaledSize(int(height), scale);
        copies = 2;
    }
    const std::int64_t pixels = std::min(width * height, MaxGraphicPixelBytes / 3);
    return fileBytes + std::min(copies * pixels * picture->BytesPerPixel, MaxGraphicPixelBytes);
}

} // namespace

std::int64_t PreparedSourceCost(const QString& fileName, const TJpegDrawingScale& drawingScale) {
    return CanPrepareOffThread(fileName) ? PictureReadingCost(fileName, drawingScale) : 0;
}

TPreparedSource PrepareSource(const QString& fileName, const TJpegDrawingScale& drawingScale) {
    TPreparedSource source;
    if (!CanPrepareOffThread(fileName))
        return source;
    source.Prepared = true;
    TWorkingImage& image = *source.Image;
    source.Loaded = LoadImageFile(&image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif, fileName,
                                  [&source](const QString& message) { source.Messages << message; },
                                  drawingScale);
    return source;
}

QSize PreparedSourceSize(const TWorkingImage& image, bool fromJpeg) {
    return fromJpeg ? QSize(image.Jpeg.Width(), image.Jpeg.Height()) : QSize(image.Bmp.Width(), image.Bmp.Height());
}

bool PrepareLayerPictures(TPreparedSource& source, const TElementSettings& settings, bool fromJpeg, bool transparent,
                          int width, int height) {
    if (!source.Prepared || !source.Loaded)
        return false;
    TWorkingImage& image = *source.Image;
    TLayerPictures& pictures = source.Pictures;
    try {
        pictures.Thumbnail.Image =
            DrawLayerThumbnail(settings, &image.Bmp, &image.Jpeg, fromJpeg, PreparedSourceSize(image, fromJpeg));
    } catch (...) {
        pictures.Thumbnail.Failure = std::current_exception();
    }
    pictures.Thumbnail.Drawn = true;
    if (transparent || width <= 0 || height <= 0)
        return false;
    try {
        DrawPlacedPictures(settings, &image.Bmp, &image.Jpeg, fromJpeg, width, height, pictures);
    } catch (...) {
        pictures.Placed.Failure = std::current_exception();
        pictures.Placed.Drawn = true;
    }
    const bool drawn = !pictures.Placed.Failure && !pictures.Thumbnail.Failure;
    // Everything is drawn from them now; until its turn the item holds only what it hands over.
    if (drawn)
        image.Jpeg.FreeBitmap();
    return drawn;
}

void WriteSourceCopyAhead(TPreparedSource& source, const QString& workFolder) {
    TJPEGImage& jpeg = source.Image->Jpeg;
    if (jpeg.Data().isEmpty())
        return;
    source.SourceCopy = TScratchCopy(AheadCopyName(workFolder), jpeg.Data());
    if (source.SourceCopy.Written())
        jpeg.FreeData();
}

void PrepareWorkingDecodes(TPreparedSource& source, const TElementSettings& settings) {
    TJPEGImage& jpeg = source.Image->Jpeg;
    if (!source.Prepared || !source.Loaded || jpeg.Empty())
        return;
    const QSize size = PreparedSourceSize(*source.Image, true);
    const QSize thumbnail = WorkingThumbnailSize(size.width(), size.height(),
                                                 GetInitialPercent(InitialSizeInput(settings, size.width(), size.height())));
    try {
        if (const QSize decoded = ThumbnailDecodeSize(thumbnail); !decoded.isEmpty())
            DecodeJpegFor(jpeg, decoded.width(), decoded.height());
    } catch (const std::exception&) {
        // Drawing the element meets the same failure at its turn and deals with it there.
    }
}
