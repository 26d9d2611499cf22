#include "document/reducedmode.h"

#include "document/layerrenderer.h"
#include "document/pagebitmaps.h"
#include "document/recompose.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"

#include <algorithm>

namespace {

// A layer one pixel wide or high keeps one pixel: halved to nothing it could never be
// drawn or brought back.
int halvedLength(int v) { return std::max(v / 2, std::min(v, 1)); }

QImage readWorkPicture(const QString& fileName) {
    try {
        QImage picture = LoadImageFileAsBitmap(fileName);
        if (!picture.isNull())
            return picture;
    } catch (const std::exception&) {
    }
    throw ERescaleSource(fileName);
}

QImage layerPicture(TDocument& doc, int j, const QImage& page, TPageLayerRenderer& renderer,
                    const TRescaleContext& context) {
    const TLayer& layer = doc.Layers[j];
    QImage q = NewPageBitmap(layer.ImgW, layer.ImgH);
    switch (layer.LayerType) {
    case lkText:
        renderer.RenderTextLayer(doc, j, q, page);
        break;
    case lkFigure:
        renderer.DrawFigure(doc, j, q, page, context.ViewScale);
        break;
    case lkImage:
        if (HasTransparentSource(layer)) {
            CopyRect24(q, 0, 0, q.width(), q.height(), page, layer.ImgX, layer.ImgY);
            try {
                renderer.DrawTransparentLayer(doc, j, q);
            } catch (const std::exception&) {
                throw ERescaleSource(SourceFileName(context.WorkFolder, j, FlaggedSourceExt(layer)));
            }
        } else if (context.Reducing) {
            const QImage full = readWorkPicture(LayerCacheFileName(context.WorkFolder, j));
            ResampleBitmap(q, layer.ImgW, layer.ImgH, full, true);
        } else {
            q = readWorkPicture(PlacedBitmapFileName(context.WorkFolder, j));
            if (q.format() != QImage::Format_BGR888)
                q = q.convertToFormat(QImage::Format_BGR888);
        }
        DrawLayerFrame(q);
        break;
    }
    return q;
}

} // namespace

QRect ReducedGeometry(const QRect& r) {
    return QRect(r.x() / 2, r.y() / 2, halvedLength(r.width()), halvedLength(r.height()));
}

QRect RestoredGeometry(const QRect& r) { return QRect(r.x() * 2 + 1, r.y() * 2 + 1, r.width() * 2, r.height() * 2); }

std::vector<TRescaledLayer> RescaleLayers(TDocument& doc, QImage& pageImage, const TRescaleContext& context) {
    const std::vector<int> order = LayersBottomToTop(doc.Layers);
    std::vector<QRect> before;
    before.reserve(order.size());
    for (const int j : order) {
        TLayer& l = doc.Layers[j];
        before.emplace_back(l.ImgX, l.ImgY, l.ImgW, l.ImgH);
        const QRect r = context.Reducing ? ReducedGeometry(before.back()) : RestoredGeometry(before.back());
        l.ImgX = r.x();
        l.ImgY = r.y();
        l.ImgW = r.width();
        l.ImgH = r.height();
    }
    const auto restore = [&] {
        for (std::size_t i = 0; i < order.size(); ++i) {
            TLayer& l = doc.Layers[order[i]];
            l.ImgX = before[i].x();
            l.ImgY = before[i].y();
            l.ImgW = before[i].width();
            l.ImgH = before[i].height();
        }
    };

    TPageLayerRenderer renderer(context.ViewScale, context.PagePixels);
    std::vector<TRescaledLayer> pictures;
    pictures.reserve(order.size());
    try {
        for (const int j : order) {
            QImage q = layerPicture(doc, j, pageImage, renderer, context);
            CopyRect24(pageImage, doc.Layers[j].ImgX, doc.Layers[j].ImgY, q.width(), q.height(), q, 0, 0);
            doc.Layers[j].PreviewValid = 0;
            pictures.push_back({j, std::move(q)});
        }
    } catch (...) {
        restore();
        throw;
    }
    return pictures;
}

bool SaveRescaledLayers(const std::vector<TRescaledLayer>& layers, const QString& workFolder) {
    bool saved = true;
    for (const TRescaledLayer& layer : layers)
        saved = WriteCacheBitmap(LayerCacheFileName(workFolder, layer.Slot), layer.Picture) && saved;
    return saved;
}
