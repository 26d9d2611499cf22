#include "document/sourceprefetch.h"

#include "document/pagedisplay.h"
#include "imaging/resample.h"

bool ReadSourceAtItsTurn(TPreparedSource& source, const QString& fileName, const TReportError& report) {
    if (source.Prepared) {
        for (const QString& message : source.Messages)
            report(message);
        return source.Loaded;
    }
    TWorkingImage& image = *source.Image;
    return LoadImageFile(&image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif, fileName, report);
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

TPreparedSource PrepareSource(const QString& fileName) {
    TPreparedSource source;
    if (!CanPrepareOffThread(fileName))
        return source;
    source.Prepared = true;
    TWorkingImage& image = *source.Image;
    source.Loaded = LoadImageFile(&image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif, fileName,
                                  [&source](const QString& message) { source.Messages << message; });
    return source;
}

QSize PreparedSourceSize(const TWorkingImage& image, bool fromJpeg) {
    return fromJpeg ? QSize(image.Jpeg.Width(), image.Jpeg.Height()) : QSize(image.Bmp.Width(), image.Bmp.Height());
}

void PrepareLayerPictures(TPreparedSource& source, const TElementSettings& settings, bool fromJpeg, bool transparent,
                          int width, int height) {
    if (!source.Prepared || !source.Loaded)
        return;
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
        return;
    try {
        DrawPlacedPictures(settings, &image.Bmp, &image.Jpeg, fromJpeg, width, height, pictures);
    } catch (...) {
        pictures.Placed.Failure = std::current_exception();
        pictures.Placed.Drawn = true;
    }
    // Everything is drawn from them now; until its turn the item holds only what it hands over.
    if (!pictures.Placed.Failure && !pictures.Thumbnail.Failure)
        image.Jpeg.FreeBitmap();
}

void PrepareWorkingDecodes(TPreparedSource& source, const TElementSettings& settings, int width, int height) {
    TJPEGImage& jpeg = source.Image->Jpeg;
    if (!source.Prepared || !source.Loaded || jpeg.Empty())
        return;
    const QSize size = PreparedSourceSize(*source.Image, true);
    const QSize thumbnail = WorkingThumbnailSize(size.width(), size.height(),
                                                 GetInitialPercent(InitialSizeInput(settings, size.width(), size.height())));
    try {
        if (width > 0 && height > 0)
            DecodeJpegFor(jpeg, width, height);
        if (!thumbnail.isEmpty())
            DecodeJpegFor(jpeg, thumbnail.width(), thumbnail.height());
    } catch (const std::exception&) {
        // Drawing the element meets the same failure at its turn and deals with it there.
    }
}
