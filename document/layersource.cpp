#include "document/layersource.h"

#include "document/pagebitmaps.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/canvasrules.h"

void LoadLayerSource(TDocument& doc, const QString& workFolder, bool smoothZoom, QImage& bitmap, int n,
                     int width, int height, QSize& sourceSize, const TReportError& report) {
    if (width > 0)
        bitmap = QImage(width, height, QImage::Format_BGR888);
    else if (!bitmap.isNull() && bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);

    const TLayer& layer = doc.Layers[n];
    const bool jpegSource = layer.CgType == fkJpeg;
    TBigBitmap ownBmp;
    TJPEGImage ownJpeg;
    TMetafile meta;
    TPNGObject png;
    TGIFImage gif;
    const TBigBitmap* bmp = &doc.WorkingImage.Bmp;
    TJPEGImage* jpeg = &doc.WorkingImage.Jpeg;
    if (n != 0) {
        const QString file = ReopenSourceFileName(workFolder, n, layer);
        // A picture drawn at a size is checked at the scale its drawing decodes at.
        const TJpegDrawingScale drawingScale =
            width >= 0 && !bitmap.isNull() ? DrawingScaleAt(bitmap.width(), bitmap.height()) : TJpegDrawingScale();
        if (!LoadImageFile(&ownBmp, &ownJpeg, &meta, &png, &gif, file, report, drawingScale))
            throw EInvalidGraphic(CannotOpenMessage(file));
        bmp = &ownBmp;
        jpeg = &ownJpeg;
    }
    sourceSize = jpegSource ? QSize(jpeg->Width(), jpeg->Height()) : QSize(bmp->Width(), bmp->Height());

    if (width == -1) {
        // The source itself, shared until one side writes: a picture near the limit is
        // not held twice.
        bitmap = jpegSource ? jpeg->Bitmap() : bmp->View();
        return;
    }
    if (width < -1) {
        const int d = -width;
        bitmap = QImage(sourceSize.width() / d, sourceSize.height() / d, QImage::Format_BGR888);
    }
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return;
    // The source is drawn over the whole bitmap; white only where there is none.
    if (sourceSize.isEmpty()) {
        bitmap.fill(Qt::white);
        return;
    }
    if (jpegSource)
        StretchJpeg(bitmap, 0, 0, bitmap.width(), bitmap.height(), *jpeg, rop::SRCCOPY, true, smoothZoom);
    else
        StretchGraphic(bitmap, 0, 0, bitmap.width(), bitmap.height(), bmp->View(), rop::SRCCOPY, true, smoothZoom);
}
