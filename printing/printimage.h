#pragma once
// Pictures on the printer at its own resolution: an image layer's bitmap resampled to
// its printed size, and the fallback that draws a layer's source straight into its
// rectangle. Both can also write what they print into the print work bitmap, so that
// the elements above are composed over the same pixels.

#include "document/figuredraw.h"
#include "platform/bigbitmap.h"

#include <QImage>
#include <QPainter>
#include <QRect>

// Prints `bitmap` into the printer rectangle `target` (printer pixels) and, when toWork,
// into job.WorkBitmap at the same place less job.WorkOrigin. smooth (the SmoothZoom
// setting): the bitmap is resampled smoothly to the target size, band by band of
// job.BandRows rows, so that no more than one band of the printed size is held at a
// time; the bands come out byte for byte as one resampling of the whole would. Otherwise
// the bitmap is stretched into the rectangle (nearest pixel). The bitmap is not changed.
// The job's abort hook is asked between bands, so that a large picture does not keep
// the cancel button waiting; false when it stopped the picture.
bool PrintBigBitmap(TFigurePrintJob& job, const TBigBitmap& bitmap, const QRect& target, bool smooth, bool toWork);

// The fallback of a picture that failed: `bitmap` stretched with smoothing into `target`.
void DrawBitmapAsDib(QPainter& canvas, const QRect& target, const QImage& bitmap);
