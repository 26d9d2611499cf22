/*
 * Builds the combined preview. FitPreviewPage picks the preview page's size and its centring
 * offset in the client area. DrawPreviewPage redraws state.PreviewPage: stored layers bottom to
 * top, then the working element, each scaled from page-model pixels by the preview-to-model ratio.
 * AssemblePreviewBuffer places that picture on a grey client-sized buffer. doc.PreviewBitmap holds
 * one picture per slot, plus one at ElementCount for the working element.
 */
#include "document/previewpage.h"

#include "document/figuredraw.h"
#include "document/frameclip.h"
#include "document/layersources.h"
#include "document/pagebitmaps.h"
#include "document/pagedisplay.h"
#include "document/recompose.h"
#include "imaging/resample.h"
#include "platform/errors.h"

#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcPreview, "kw.preview")

TPreviewFit FitPreviewPage(QSize client, QSize pageModel, Real viewScale) {
    const int cw = client.width(), ch = client.height();
    const Real w = pageModel.width(), h = pageModel.height();
    // In reduced mode the model is half size, so the full-size comparison and the unshrunk preview
    // use double its pixels.
    const int fullW = viewScale == 0.5L ? 2 * pageModel.width() : pageModel.width();
    const int fullH = viewScale == 0.5L ? 2 * pageModel.height() : pageModel.height();
    const int aw = cw - 8, ah = ch - 8;
    TPreviewFit fit;
    // The page is shrunk only when the client, less an 8-pixel margin, is smaller than full size.
    // Example: client 508x408, model 1000x800 at scale 1 gives aw 500, ah 400, pw 500, ph 400, and
    // offset (4,4).
    if ((ah < fullH || aw < fullW) && w > 0 && h > 0) {
        int pw = Trunc(ah * w / h);
        int ph = ah;
        if (aw < pw) {
            ph = Trunc(aw * h / w);
            pw = aw;
        }
        fit.Page = QSize(pw, ph);
    } else {
        fit.Page = QSize(fullW, fullH);
    }
    fit.Offset = QPoint(Trunc(cw / 2.0L - fit.Page.width() / 2.0L), Trunc(ch / 2.0L - fit.Page.height() / 2.0L));
    return fit;
}

namespace {

struct TScaled {
    int x, y, w, h;
};

TScaled scaleRect(int x, int y, int w, int h, Real sx, Real sy) {
    // Width and height are truncated separately from the corner, so a right edge can differ by a
    // pixel from Trunc((x + w)·sx).
    return {Trunc(x * sx), Trunc(y * sy), Trunc(w * sx), Trunc(h * sy)};
}

void copyOnto(QImage& page, const QImage& picture, int x, int y) {
    CopyRect24(page, x, y, picture.width(), picture.height(), picture, 0, 0);
}

TTextRenderContext textContext(const TPreviewInputs& in, const QImage& previewPage) {
    TTextRenderContext context;
    context.ViewScale = in.ViewScale;
    context.PagePixels = in.PageModel;
    context.PreviewPagePixels = previewPage.size();
    context.Box = in.TextBox;
    return context;
}

// A text or figure element drawn at preview size into its own preview picture over
// the preview page, then copied onto it.
void drawTextOrFigure(TDocument& doc, QImage& page, const TPreviewInputs& in, int slot, int picture,
                      const TScaled& r, Real sx) {
    // The picture index can differ from the slot: the working element uses slot 0's layer data and
    // picture ElementCount.
    QImage& target = doc.PreviewBitmap[std::size_t(picture)];
    if (doc.Layers[slot].LayerType == lkText) {
        RenderTextLayer(doc, textContext(in, page), target, &page, r.w, r.h, slot, false, trmPreview);
    } else {
        target = NewPageBitmap(r.w, r.h);
        TFigureSources sources;
        sources.PreviewPageImage = &page;
        DrawFigure(doc, target, 0, 0, r.w, r.h, slot, double(sx), double(sx * in.ViewScale), fkPreview, r.x, r.y,
                   sources);
    }
    copyOnto(page, target, r.x, r.y);
}

void drawStoredLayer(TDocument& doc, QImage& page, const TPreviewInputs& in, int j, Real sx, Real sy) {
    const TLayer& layer = doc.Layers[j];
    const TScaled r = scaleRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH, sx, sy);
    // A layer that comes out under one pixel has nothing to show at this size.
    if (r.w < 1 || r.h < 1)
        return;
    switch (layer.LayerType) {
    case lkText:
    case lkFigure:
        drawTextOrFigure(doc, page, in, j, j, r, sx);
        return;
    case lkImage:
        // A current cached picture is copied as it is. Otherwise CacheLayerPreview builds one from
        // ImgW x ImgH, scaling it itself by the preview page against PageModel, and marks it
        // current.
        if (layer.PreviewValid == 1) {
            copyOnto(page, doc.PreviewBitmap[std::size_t(j)], r.x, r.y);
        } else if (HasTransparentSource(layer)) {
            QPainter painter(&page);
            DrawStoredTransparentLayer(doc, painter, j, r.x, r.y, r.w, r.h);
        } else {
            // If the source cannot be read, CacheLayerPreview raises, the copy below is skipped,
            // and DrawPreviewPage logs the layer as left out.
            CacheLayerPreview(doc, in.WorkFolder, in.SmoothZoom, j, layer.ImgW, layer.ImgH, page.size(), in.PageModel,
                              [](const QString& message) { qCInfo(lcPreview).noquote() << message; });
            copyOnto(page, doc.PreviewBitmap[std::size_t(j)], r.x, r.y);
        }
        return;
    }
}

void drawWorkingElement(TDocument& doc, QImage& page, const TPreviewInputs& in, Real sx, Real sy) {
    const TLayer& element = doc.Layers[0];
    const TScaled r = scaleRect(in.Image1.x(), in.Image1.y(), in.Image1.width(), in.Image1.height(), sx, sy);
    QImage& picture = doc.PreviewBitmap[ElementCount];
    // A figure with BoxType above 3 is drawn straight onto the page at the scaled Shape4. This
    // comes before the one-pixel check on Image1.
    if (element.LayerType == lkFigure && element.Figure.BoxType > 3) {
        const TScaled s = scaleRect(in.Shape4.x(), in.Shape4.y(), in.Shape4.width(), in.Shape4.height(), sx, sy);
        DrawFigure(doc, page, s.x, s.y, s.x + s.w, s.y + s.h, 0, double(sx), double(sx * in.ViewScale), fkDirect, 0,
                   0);
        return;
    }
    if (r.w < 1 || r.h < 1)
        return;
    if (element.LayerType != lkImage) {
        drawTextOrFigure(doc, page, in, 0, ElementCount, r, sx);
        return;
    }
    // Nothing is drawn for the blank picture of a cleared page.
    if (doc.ElementCaption.isEmpty())
        return;
    const TWorkingImage& source = doc.WorkingImage;
    if (HasTransparentSource(element)) {
        QPainter painter(&page);
        // The metafile takes precedence, then the PNG, then the GIF.
        const TGraphic& graphic = element.MetaData == 1 ? static_cast<const TGraphic&>(source.Meta)
                                  : element.HsPng == 1  ? static_cast<const TGraphic&>(source.Png)
                                                        : static_cast<const TGraphic&>(source.Gif);
        if (element.MetaData == 1)
            DrawWithinFrame(painter, graphic, QRect(r.x, r.y, r.w, r.h));
        else
            graphic.Draw(painter, QRect(r.x, r.y, r.w, r.h));
        return;
    }
    // The picture is kept in doc.PreviewBitmap[ElementCount], so it is replaced on every redraw.
    picture = NewPageBitmap(r.w, r.h);
    if (element.CgType == fkJpeg)
        StretchJpeg(picture, 0, 0, r.w, r.h, doc.WorkingImage.Jpeg, rop::SRCCOPY, true);
    else
        StretchGraphic(picture, 0, 0, r.w, r.h, source.Bmp, rop::SRCCOPY, true);
    copyOnto(page, picture, r.x, r.y);
}

} // namespace

// Returns true only when the working element was drawn. It returns false for a null page or empty
// model, and while layers are only being cached.
bool DrawPreviewPage(TDocument& doc, TPreviewState& state, const TPreviewInputs& in) {
    QImage& page = state.PreviewPage;
    if (page.isNull() || in.PageModel.isEmpty())
        return false;
    page.fill(Qt::white);
    const Real sx = Real(page.width()) / in.PageModel.width();
    const Real sy = Real(page.height()) / in.PageModel.height();

    // While dragging, a cache of the same size stands in for all stored layers, so each step
    // redraws only the working element.
    if (state.PreviewDragState == pdsDragging && state.PreviewLayersCache.size() == page.size()) {
        page = state.PreviewLayersCache.copy();
    } else {
        for (const int j : LayersBottomToTop(doc.Layers)) {
            // Each layer is caught on its own, so one unreadable source leaves out only that
            // layer.
            try {
                drawStoredLayer(doc, page, in, j, sx, sy);
            } catch (const std::exception& e) {
                qCInfo(lcPreview) << "layer" << j << "left out of the preview:" << e.what();
            }
        }
        if (state.PreviewDragState == pdsCacheLayers) {
            state.PreviewLayersCache = page.copy();
            return false;
        }
    }
    try {
        drawWorkingElement(doc, page, in, sx, sy);
    } catch (const std::exception& e) {
        qCInfo(lcPreview) << "working element left out of the preview:" << e.what();
    }
    return true;
}

QImage AssemblePreviewBuffer(const TPreviewState& state, QSize client) {
    // expandedTo keeps the buffer at least 1x1 for an empty client. The grey fill shows around the
    // page's offset.
    QImage buffer(client.expandedTo(QSize(1, 1)), QImage::Format_BGR888);
    if (buffer.isNull())
        return buffer;
    buffer.fill(QColor(192, 192, 192));
    CopyRect24(buffer, state.Offset.x(), state.Offset.y(), state.PreviewPage.width(), state.PreviewPage.height(),
               state.PreviewPage, 0, 0);
    return buffer;
}
