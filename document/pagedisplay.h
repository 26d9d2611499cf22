#pragma once
// What the page box shows and the small pieces of arithmetic around the working
// element's own picture: the drag display, the working element's frame, the size of its
// thumbnail, and a layer's picture at preview scale.

#include "document/layertable.h"
#include "document/pagebitmaps.h"
#include "imaging/imagefiles.h"

#include <QImage>
#include <QSize>
#include <QString>

// The page box shows PageDisplay while an element is dragged or resized (or the resize
// frame moved) and during the combined preview, PageImage otherwise.
const QImage& PagePictureToShow(const TPageBitmaps& page, bool handleDragging, bool frameMoving,
                                bool combinedPreview);

// PageDisplay := PageImage with ElementDragBitmap copied in at (left, top). PageDisplay's
// pixels are reused while its size stays; throws EOutOfMemory when a new one cannot be had.
void ComposeDragDisplay(TPageBitmaps& page, int left, int top);

// The working element's frame: the outermost ring in WorkingElementFrameColour, the
// ring inside it white.
void DrawWorkingElementFrame(QImage& bitmap);

// The working element's transparent source (its metafile, PNG or GIF, as element 0's
// flags say) stretched into the rectangle `at` of target, over what target holds there.
// Nothing for an element without one or an empty rectangle.
void DrawWorkingTransparentSource(const TDocument& doc, QImage& target, const QRect& at);
// Whether the working element's source drawn over page at bounds would be its decoded
// picture again: a metafile is decoded by drawing it over white at its own size, so at
// that size over a white part of the page the decoded picture is that drawing already
// (a metafile whose records take seconds is then drawn once when it opens, not twice).
bool WorkingSourceIsItsDecodedPicture(const TDocument& doc, const QImage& page, const QRect& bounds);
// A 24-bit picture of bounds' size: the part of page under bounds (white where bounds
// leaves the page) with the working element's transparent source drawn over it.
QImage WorkingSourceOverPage(const TDocument& doc, const QImage& page, const QRect& bounds);

// The thumbnail Wz0.bmp of a source of w x h pixels at an initial print size of percent:
// half the printed size, truncated. An empty size at 100 %: the view's picture is copied.
QSize WorkingThumbnailSize(int w, int h, int percent);

// A layer's picture at preview scale: its width and height scaled by the preview's page
// picture against the page's pixel size, truncated.
QSize PreviewCacheSize(int width, int height, QSize previewPage, QSize page);

// Layer n's picture at preview scale: its source drawn into doc.PreviewBitmap[n] at
// width x height page pixels scaled by PreviewCacheSize, and the picture marked current.
// A size that comes out empty leaves an empty picture. A source that cannot be read is
// reported through report and raises, the picture left as it was and not marked current.
void CacheLayerPreview(TDocument& doc, const QString& workFolder, bool smoothZoom, int n, int width, int height,
                       QSize previewPage, QSize page, const TReportError& report);
