/*
 * Chooses and builds what the page view shows. PagePictureToShow picks PageDisplay while a handle
 * is dragged, a frame moves or the combined preview is on, and PageImage otherwise.
 * ComposeDragDisplay fills PageDisplay with the page and the dragged element. Further helpers draw
 * the working element's frame and its transparent sources (metafile, GIF, PNG) over a copy of the
 * page. Others size thumbnails and preview caches and store a layer's preview picture with its
 * valid flag.
 */
#include "document/pagedisplay.h"

#include "document/layersource.h"
#include "document/layersources.h"
#include "document/layertable.h"
#include "platform/canvasrules.h"
#include "platform/numeric.h"

#include <QPainter>

const QImage& PagePictureToShow(const TPageBitmaps& page, bool handleDragging, bool frameMoving,
                                bool combinedPreview) {
    return handleDragging || frameMoving || combinedPreview ? page.PageDisplay : page.PageImage;
}

void ComposeDragDisplay(TPageBitmaps& page, int left, int top) {
    const QSize size = page.PageImage.size();
    // PageDisplay is reallocated only when its size or format differs. It can stay unfilled
    // because the next line overwrites it whole.
    if (page.PageDisplay.size() != size || page.PageDisplay.format() != QImage::Format_BGR888)
        page.PageDisplay = NewPageBitmapUnfilled(size.width(), size.height()); // the page is copied over it whole
    CopyRect24(page.PageDisplay, 0, 0, size.width(), size.height(), page.PageImage, 0, 0);
    // CopyRect24 clips, so an element dragged partly off the page draws only its visible part.
    CopyRect24(page.PageDisplay, left, top, page.ElementDragBitmap.width(), page.ElementDragBitmap.height(),
               page.ElementDragBitmap, 0, 0);
}

void DrawWorkingElementFrame(QImage& bitmap) {
    if (bitmap.isNull())
        return;
    const int w = bitmap.width(), h = bitmap.height();
    FrameRectOnBitmap(bitmap, 1, 1, w - 2, h - 2, 0x00FFFFFF);
    FrameRectOnBitmap(bitmap, 0, 0, w - 1, h - 1, WorkingElementFrameColour);
}

void DrawWorkingTransparentSource(const TDocument& doc, QImage& target, const QRect& at) {
    if (at.width() < 1 || at.height() < 1 || target.isNull())
        return;
    const TLayer& element = doc.Layers[0];
    const TWorkingImage& source = doc.WorkingImage;
    // Metafiles and GIFs are drawn through QPainter as a TGraphic, PNGs through DrawWorkingPng.
    // Any other kind draws nothing here.
    if (element.MetaData == 1 || element.HsGif == 1) {
        QPainter painter(&target);
        (element.MetaData == 1 ? static_cast<const TGraphic&>(source.Meta) : source.Gif).Draw(painter, at);
    } else if (element.HsPng == 1) {
        DrawWorkingPng(source.Png, target, at.x(), at.y(), at.width(), at.height());
    }
}

bool WorkingSourceIsItsDecodedPicture(const TDocument& doc, const QImage& page, const QRect& bounds) {
    const TLayer& element = doc.Layers[0];
    const TBigBitmap& decoded = doc.WorkingImage.Bmp;
    // Holds only for a metafile element that is not flagged PNG or GIF, whose bounds match the
    // decoded bitmap's size and lie inside the page. Every page pixel within those bounds must
    // also be white. The & 0xFFFFFF mask ignores alpha.
    if (element.MetaData != 1 || element.HsPng == 1 || element.HsGif == 1 ||
        bounds.size() != QSize(decoded.Width(), decoded.Height()) || !page.rect().contains(bounds))
        return false;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

QImage WorkingSourceOverPage(const TDocument& doc, const QImage& page, const QRect& bounds) {
    // In that case the decoded bitmap is returned as it is, and nothing is drawn.
    if (WorkingSourceIsItsDecodedPicture(doc, page, bounds))
        return doc.WorkingImage.Bmp.ToImage();
    // Otherwise the page area under bounds is copied into a new white bitmap, and the transparent
    // source is drawn over it.
    QImage picture = NewPageBitmap(bounds.width(), bounds.height());
    CopyRect24(picture, 0, 0, bounds.width(), bounds.height(), page, bounds.x(), bounds.y());
    DrawWorkingTransparentSource(doc, picture, QRect(0, 0, bounds.width(), bounds.height()));
    return picture;
}

QSize WorkingThumbnailSize(int w, int h, int percent) {
    // 100 percent yields a default, invalid QSize. For example, 400×300 at 50 percent gives p =
    // 0.5 and 100×75, a further halving.
    if (percent == 100)
        return QSize();
    const Real p = Real(percent) / 100;
    return QSize(Trunc(w * p / 2), Trunc(h * p / 2));
}

QSize PreviewCacheSize(int width, int height, QSize previewPage, QSize page) {
    // A zero or negative page size gives 0×0 rather than dividing by zero. A preview page of
    // 200×280 for a 2000×2800 page scales a 500-wide layer to 50.
    if (page.width() <= 0 || page.height() <= 0)
        return QSize(0, 0);
    const Real sx = Real(previewPage.width()) / page.width();
    const Real sy = Real(previewPage.height()) / page.height();
    return QSize(Trunc(width * sx), Trunc(height * sy));
}

void CacheLayerPreview(TDocument& doc, const QString& workFolder, bool smoothZoom, int n, int width, int height,
                       QSize previewPage, QSize page, const TReportError& report) {
    const QSize size = PreviewCacheSize(width, height, previewPage, page);
    QImage picture;
    // With an empty size the load is skipped, yet a null picture is stored and the preview is
    // still marked valid.
    if (!size.isEmpty()) {
        QSize source;
        LoadLayerSource(doc, workFolder, smoothZoom, picture, n, size.width(), size.height(), source, report);
    }
    doc.PreviewBitmap[std::size_t(n)] = std::move(picture);
    doc.Layers[std::size_t(n)].PreviewValid = 1;
}
