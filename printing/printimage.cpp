/*
 * Prints a big bitmap to the printer and optionally to the print work bitmap, stretched by nearest
 * pixel or resampled smoothly band by band, and draws a failed picture's fallback with a smoothing
 * stretch.
 */
#include "printing/printimage.h"

#include "document/pagebitmaps.h"
#include "imaging/smoothstretch.h"
#include "platform/pixelmemory.h"
#include "printing/printplan.h"

#include <algorithm>

bool PrintBigBitmap(TFigurePrintJob& job, const TBigBitmap& bitmap, const QRect& target, bool smooth, bool toWork) {
    // An empty target or bitmap prints nothing and still counts as done.
    if (target.width() <= 0 || target.height() <= 0 || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return true;
    TBigBitmap* work = toWork ? job.WorkBitmap : nullptr;
    // The work bitmap's coordinates are the printer's less job.WorkOrigin.
    const QPoint inWork = target.topLeft() - job.WorkOrigin;
    if (!smooth) {
        if (job.Printer != nullptr) {
            job.Printer->save();
            job.Printer->setRenderHint(QPainter::SmoothPixmapTransform, false);
            bitmap.StretchDrawTo(*job.Printer, target);
            job.Printer->restore();
        }
        if (work != nullptr)
            work->Canvas().StretchDraw(QRect(inWork, target.size()), bitmap);
        return true;
    }
    const TBgrConstView source(bitmap.GetScanline(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine());
    // Band height is the job's setting clamped to 1 .. target height: 300 rows for a 1000-row
    // target gives bands of 300, 300, 300 and 100.
    const std::int32_t rows = BandRowsFor(job.BandRows, target.height());
    QImage band = NewBgrImage(target.width(), rows);
    for (std::int32_t top = 0; top < target.height(); top += rows) {
        // No check before the first band, so a started picture prints at least one band.
        if (top > 0 && job.CheckAbort && job.CheckAbort())
            return false;
        const std::int32_t count = std::min(rows, target.height() - top);
        // The view covers only count rows of the band image, so the shorter last band reuses the
        // same buffer.
        const TBgrView view{band.bits(), band.width(), count, band.bytesPerLine()};
        SmoothStretchBand(source, target.width(), target.height(), top, view);
        const QRect part(0, 0, target.width(), count);
        if (job.Printer != nullptr)
            job.Printer->drawImage(QPoint(target.x(), target.y() + top), band, part);
        if (work != nullptr)
            CopyRect24(*work, inWork.x(), inWork.y() + top, target.width(), count, band, 0, 0);
    }
    return true;
}

void DrawBitmapAsDib(QPainter& canvas, const QRect& target, const QImage& bitmap) {
    if (bitmap.isNull() || target.isEmpty())
        return;
    canvas.save();
    // HALFTONE: an averaging stretch, whatever the picture's size.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Other formats are converted to BGR888 first; a BGR888 bitmap is drawn as it is.
    canvas.drawImage(target, bitmap.format() == QImage::Format_BGR888 ? bitmap
                                                                       : bitmap.convertToFormat(QImage::Format_BGR888));
    canvas.restore();
}
