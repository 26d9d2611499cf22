#include "document/recompose.h"

#include "document/workfiles.h"
#include "platform/bmpcodec.h"

#include <QFile>
#include <optional>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecompose, "kw.recompose")

namespace {

bool isTransparentImage(const TLayer& l) {
    return l.LayerType == lkImage && (l.MetaData != 0 || l.HsPng != 0 || l.HsGif != 0);
}

bool isFigureDrawn(const TLayer& l) { return l.Figure.BoxType >= 0 && l.Figure.BoxType <= 3; }

// Drawn over what lies under it (and so over its own old pixels, were they there).
bool drawnOverPage(const TLayer& l) {
    return l.LayerType == lkText || l.LayerType == lkFigure || isTransparentImage(l);
}

// Rectangles that share a pixel or touch count as overlapping, as the pick-up's own
// test has it: only a layer wholly clear of another may keep its old pixels.
bool overlaps(const TLayer& a, const TLayer& b) {
    const bool clear = a.ImgX + a.ImgW < b.ImgX || b.ImgX + b.ImgW < a.ImgX || a.ImgY + a.ImgH < b.ImgY ||
                       b.ImgY + b.ImgH < a.ImgY;
    return !clear;
}

std::optional<QImage> readCache(const QString& fileName) {
    try {
        return ReadBmpFile(fileName);
    } catch (const Exception& e) {
        qCWarning(lcRecompose) << "layer cache" << fileName << "unreadable:" << e.Message();
        return std::nullopt;
    }
}

} // namespace

int SlotAtPosition(const TLayerTable& layers, int z) {
    bool held = false;
    for (int n = 1; n <= LastLayer; ++n) {
        if (layers[n].ImgPosition != z)
            continue;
        if (layers[n].Existence == 1)
            return n;
        held = true;
    }
    return held ? 0 : -1;
}

std::vector<int> LayersBottomToTop(const TLayerTable& layers) {
    std::vector<int> order;
    for (int z = 1; z <= LastLayer; ++z) {
        const int n = SlotAtPosition(layers, z);
        if (n < 0)
            break;
        if (n > 0)
            order.push_back(n);
    }
    return order;
}

std::vector<TRecomposeStep> RecomposePage(TDocument& doc, TPageBitmaps& page, TLayerRenderer& renderer,
                                          const TRecomposeSettings& settings) {
    TLayerTable& layers = doc.Layers;
    const std::vector<int> order = LayersBottomToTop(layers);

    // Which reuses stand: walking down from the top, a layer loses its reuse when a layer
    // above it that is drawn again over the page overlaps it.
    std::vector<bool> reuse(ElementCount, false);
    bool anyReuse = false;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int m = *it;
        if (layers[m].ReusePixels != 1)
            continue;
        bool keep = true;
        for (auto above = order.rbegin(); above != it && keep; ++above) {
            const int k = *above;
            const bool redrawn = !reuse[size_t(k)] && layers[k].ImgPosition >= settings.RecomposeThreshold &&
                                 drawnOverPage(layers[k]);
            keep = !(redrawn && overlaps(layers[k], layers[m]));
        }
        reuse[size_t(m)] = keep;
        anyReuse = anyReuse || keep;
    }

    // The previous page is kept only while some layer copies from it.
    const QSize size = page.PageImage.isNull() ? page.PageBackground.size() : page.PageImage.size();
    // The background is copied over the whole page at once; a fresh page needs no
    // white of its own unless the background does not cover it.
    const bool backgroundCovers =
        page.PageBackground.size() == size && page.PageBackground.format() == QImage::Format_BGR888;
    const auto newPage = [&] {
        return backgroundCovers ? NewPageBitmapUnfilled(size.width(), size.height())
                                : NewPageBitmap(size.width(), size.height());
    };
    QImage previous;
    if (anyReuse) {
        QImage fresh = newPage();
        previous = std::move(page.PageImage);
        page.PageImage = std::move(fresh);
    } else if (page.PageImage.size() != size || page.PageImage.format() != QImage::Format_BGR888) {
        page.PageImage = newPage();
    }
    CopyRect24(page.PageImage, 0, 0, size.width(), size.height(), page.PageBackground, 0, 0);

    std::vector<TRecomposeStep> steps;
    for (const int n : order) {
        TLayer& l = layers[n];
        const bool wasReuse = l.ReusePixels == 1;
        l.ReusePixels = 0;
        TRecomposeStep step{n, TLayerSource::Skipped};
        if (wasReuse && reuse[size_t(n)]) {
            CopyRect24(page.PageImage, l.ImgX, l.ImgY, l.ImgW, l.ImgH, previous, l.ImgX, l.ImgY);
            steps.push_back({n, TLayerSource::Reused});
            continue;
        }
        const QString cacheFile = TWorkFiles::Hs(n);
        const bool plainImage = l.LayerType == lkImage && !isTransparentImage(l);
        if (l.ImgPosition < settings.RecomposeThreshold || plainImage) {
            if (plainImage && l.ImgPosition >= settings.RecomposeThreshold && settings.ReloadSourcesOnRecompose) {
                renderer.ReloadPlainImage(doc, n);
                doc.DocumentLoaded = 1;
            }
            if (const std::optional<QImage> b = readCache(cacheFile)) {
                CopyRect24(page.PageImage, l.ImgX, l.ImgY, l.ImgW, l.ImgH, *b, 0, 0);
                step.Source = TLayerSource::Cache;
            }
            steps.push_back(step);
            continue;
        }
        if (l.ImgW <= 0 || l.ImgH <= 0 || (l.LayerType == lkFigure && !isFigureDrawn(l)) ||
            (l.LayerType != lkImage && l.LayerType != lkText && l.LayerType != lkFigure)) {
            steps.push_back(step);
            continue;
        }
        QImage b = NewPageBitmap(l.ImgW, l.ImgH);
        // A source that cannot be drawn (its work file gone or broken) leaves what was
        // drawn of it so far; the rest of the page is still composed.
        try {
            if (l.LayerType == lkImage) {
                CopyRect24(b, 0, 0, l.ImgW, l.ImgH, page.PageImage, l.ImgX, l.ImgY);
                try {
                    renderer.DrawTransparentLayer(doc, n, b);
                } catch (const Exception& e) {
                    qCWarning(lcRecompose) << "layer" << n << "not drawn:" << e.Message();
                }
                DrawLayerFrame(b);
            } else if (l.LayerType == lkText) {
                renderer.RenderTextLayer(doc, n, b, page.PageImage);
            } else {
                renderer.DrawFigure(doc, n, b, page.PageImage, settings.ViewScale);
            }
        } catch (const Exception& e) {
            qCWarning(lcRecompose) << "layer" << n << "not drawn:" << e.Message();
        }
        if (b.format() != QImage::Format_BGR888)
            b = b.convertToFormat(QImage::Format_BGR888);
        CopyRect24(page.PageImage, l.ImgX, l.ImgY, l.ImgW, l.ImgH, b, 0, 0);
        if (!WriteCacheBitmap(cacheFile, b))
            qCWarning(lcRecompose) << "layer cache" << cacheFile << "not written";
        steps.push_back({n, TLayerSource::Redrawn});
    }
    return steps;
}
