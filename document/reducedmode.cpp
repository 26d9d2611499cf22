#include "document/reducedmode.h"

#include "document/layerrenderer.h"
#include "document/pagebitmaps.h"
#include "document/recompose.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "imaging/prefetch.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "platform/filereplace.h"
#include "settings/appoptions.h"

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

// A layer with an empty side (a thin rule loaded in reduced mode) has no picture to draw
// or to write, at either scale.
bool drawsNothing(const TLayer& layer) { return layer.ImgW <= 0 || layer.ImgH <= 0; }

// A picture drawn from its own cache file alone: an image layer whose source is not
// drawn over the page. Such pictures are drawn ahead on worker threads.
bool fromCacheAlone(const TLayer& layer) {
    return layer.LayerType == lkImage && !HasTransparentSource(layer) && !drawsNothing(layer);
}

// Layer j's picture at width x height from the cache at the scale left: reduced from its
// picture there, or, going back, its placed picture at full scale. Framed.
QImage cachePicture(const QString& workFolder, int j, int width, int height, bool reducing, bool smoothZoom) {
    QImage q;
    if (reducing) {
        const QImage full = readWorkPicture(LayerCacheFileName(workFolder, j));
        ResampleBitmap(q, width, height, full, true, smoothZoom);
    } else {
        q = readWorkPicture(PlacedBitmapFileName(workFolder, j));
        if (q.format() != QImage::Format_BGR888)
            q = q.convertToFormat(QImage::Format_BGR888);
    }
    DrawLayerFrame(q);
    return q;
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
        // Only a transparent source comes here: the others are drawn from their cache.
        CopyRect24(q, 0, 0, q.width(), q.height(), page, layer.ImgX, layer.ImgY);
        try {
            renderer.DrawTransparentLayer(doc, j, q);
        } catch (const std::exception&) {
            throw ERescaleSource(SourceFileName(context.WorkFolder, j, FlaggedSourceExt(layer)));
        }
        DrawLayerFrame(q);
        break;
    }
    return q;
}

// The layers' geometry as it was before a switch, to put back when it fails.
class TKeptGeometry {
public:
    explicit TKeptGeometry(const TDocument& doc) {
        for (const int j : LayersBottomToTop(doc.Layers)) {
            const TLayer& l = doc.Layers[j];
            rects_.emplace_back(j, QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH));
        }
    }
    void Restore(TDocument& doc) const {
        for (const auto& [j, r] : rects_) {
            TLayer& l = doc.Layers[j];
            l.ImgX = r.x();
            l.ImgY = r.y();
            l.ImgW = r.width();
            l.ImgH = r.height();
            l.PreviewValid = 0;
        }
    }

private:
    std::vector<std::pair<int, QRect>> rects_;
};

} // namespace

QRect ReducedGeometry(const QRect& r) {
    return QRect(r.x() / 2, r.y() / 2, halvedLength(r.width()), halvedLength(r.height()));
}

QRect RestoredGeometry(const QRect& r) { return QRect(r.x() * 2 + 1, r.y() * 2 + 1, r.width() * 2, r.height() * 2); }

std::vector<TRescaledLayer> RescaleLayers(TDocument& doc, QImage& pageImage, const TRescaleContext& context) {
    const std::vector<int> order = LayersBottomToTop(doc.Layers);
    const TKeptGeometry before(doc);
    for (const int j : order) {
        TLayer& l = doc.Layers[j];
        const QRect was(l.ImgX, l.ImgY, l.ImgW, l.ImgH);
        const QRect r = context.Reducing ? ReducedGeometry(was) : RestoredGeometry(was);
        l.ImgX = r.x();
        l.ImgY = r.y();
        l.ImgW = r.width();
        l.ImgH = r.height();
    }

    TPageLayerRenderer renderer(context.ViewScale, context.PagePixels);
    std::vector<TRescaledLayer> pictures;
    pictures.reserve(order.size());
    // The pictures drawn from their cache alone are drawn ahead, in z-order.
    struct TCached {
        int Slot, Width, Height;
    };
    std::vector<TCached> cached;
    for (const int j : order)
        if (fromCacheAlone(doc.Layers[j]))
            cached.push_back({j, doc.Layers[j].ImgW, doc.Layers[j].ImgH});
    const bool smoothZoom = AppOptions().SmoothZoom == 1;
    const auto draw = [&cached, &context, smoothZoom](int k) {
        const TCached& c = cached[std::size_t(k)];
        return cachePicture(context.WorkFolder, c.Slot, c.Width, c.Height, context.Reducing, smoothZoom);
    };
    // The picture read from its cache (four times the new one when reducing) and the one drawn.
    const auto cost = [&cached](int k) {
        const TCached& c = cached[std::size_t(k)];
        return std::int64_t(c.Width) * c.Height * 3 * (1 + 4);
    };
    TPrefetch<QImage> ahead(int(cached.size()), draw, cost);
    int k = 0;
    try {
        for (const int j : order) {
            doc.Layers[j].PreviewValid = 0;
            if (drawsNothing(doc.Layers[j]))
                continue;
            QImage q;
            if (fromCacheAlone(doc.Layers[j])) {
                std::optional<QImage> drawn = ahead.Take(k);
                q = drawn ? std::move(*drawn) : draw(k);
                ++k;
            } else {
                q = layerPicture(doc, j, pageImage, renderer, context);
            }
            CopyRect24(pageImage, doc.Layers[j].ImgX, doc.Layers[j].ImgY, q.width(), q.height(), q, 0, 0);
            pictures.push_back({j, std::move(q)});
        }
    } catch (...) {
        before.Restore(doc);
        throw;
    }
    return pictures;
}

bool SaveRescaledLayers(const std::vector<TRescaledLayer>& layers, const QString& workFolder) {
    std::vector<QString> names;
    names.reserve(layers.size());
    for (const TRescaledLayer& layer : layers)
        names.push_back(LayerCacheFileName(workFolder, layer.Slot));
    return WriteScratchFilesTogether(names, [&layers](std::size_t i, QIODevice& part) {
        return WriteBmp24(part, layers[i].Picture);
    });
}

bool SwitchLayersToScale(TDocument& doc, QImage& pageImage, const TRescaleContext& context) {
    const TKeptGeometry before(doc);
    if (SaveRescaledLayers(RescaleLayers(doc, pageImage, context), context.WorkFolder))
        return true;
    before.Restore(doc);
    return false;
}
