#include "document/sourceprefetch.h"

#include "document/pagedisplay.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "platform/graphic.h"

#include <QFile>
#include <QtEndian>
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

// Width, height and bytes a pixel of the picture a header declares; none when the
// header cannot be read.
struct TDeclaredPicture {
    std::int64_t Width = 0, Height = 0;
    int BytesPerPixel = 0;
};

std::optional<TDeclaredPicture> JpegHeaderPicture(QFile& file) {
    // Segments are skipped by their lengths up to the frame header.
    uchar mark[2];
    if (file.read(reinterpret_cast<char*>(mark), 2) != 2 || mark[0] != 0xFF || mark[1] != 0xD8)
        return std::nullopt;
    for (int segments = 0; segments < 4096; ++segments) {
        uchar head[4];
        if (file.read(reinterpret_cast<char*>(head), 4) != 4 || head[0] != 0xFF)
            return std::nullopt;
        const int marker = head[1];
        const int length = (head[2] << 8) | head[3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            uchar sof[5];
            if (length < 7 || file.read(reinterpret_cast<char*>(sof), 5) != 5)
                return std::nullopt;
            return TDeclaredPicture{(sof[3] << 8) | sof[4], (sof[1] << 8) | sof[2], 3};
        }
        if (length < 2 || !file.seek(file.pos() + length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TDeclaredPicture> DeclaredPicture(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    switch (ReaderKindOf(fileName)) {
    case TReaderKind::Jpeg:
        return JpegHeaderPicture(file);
    case TReaderKind::Png: {
        const QByteArray head = file.read(26);
        if (head.size() < 26 || !head.startsWith("\x89PNG"))
            return std::nullopt;
        const auto* h = reinterpret_cast<const uchar*>(head.constData());
        const bool alpha = (h[25] & 4) != 0;
        return TDeclaredPicture{qFromBigEndian<std::uint32_t>(h + 16), qFromBigEndian<std::uint32_t>(h + 20),
                                alpha ? 4 + 3 : 4};
    }
    case TReaderKind::Gif: {
        const QByteArray head = file.read(10);
        if (head.size() < 10 || !head.startsWith("GIF"))
            return std::nullopt;
        const auto* h = reinterpret_cast<const uchar*>(head.constData());
        return TDeclaredPicture{qFromLittleEndian<std::uint16_t>(h + 6), qFromLittleEndian<std::uint16_t>(h + 8), 4 + 3};
    }
    case TReaderKind::Bmp:
        if (const std::optional<BmpInfo> info = ReadBmpInfo(file.read(14 + 124)))
            return TDeclaredPicture{info->Width, info->Height, 3};
        return std::nullopt;
    default:
        return std::nullopt;
    }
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
