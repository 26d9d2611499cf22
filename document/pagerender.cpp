#include "document/pagerender.h"

#include "document/figuredraw.h"
#include "document/layersource.h"
#include "document/layersources.h"
#include "document/pagebitmaps.h"
#include "document/recompose.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cerrno>
#include <optional>

namespace {

QSize BmpSize(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<BmpInfo> info = ReadBmpInfo(file.read(64));
    return info ? QSize(info->Width, info->Height) : QSize();
}

// Element n drawn onto the page picture in (x, y, w, h). A source that cannot be drawn
// leaves the element out; the layer's own work files tell of it when the page is used.
void DrawElement(TDocument& doc, const TPageRenderInput& input, const TTextRenderContext& context,
                 QImage& page, int n, const QRect& r, float scale) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const TLayer& layer = doc.Layers[n];
    const TReportError silent = [](const QString&) {};
    try {
        QImage picture;
        switch (layer.LayerType) {
        case lkText:
            RenderTextLayer(doc, context, picture, &page, r.width(), r.height(), n, false,
                            trmEditDataPicture);
            break;
        case lkFigure:
            DrawFigure(doc, page, r.x(), r.y(), r.right() + 1, r.bottom() + 1, n, 1.0,
                       double(scale), fkDirect, 0, 0);
            return;
        case lkImage:
            if (HasTransparentSource(layer)) {
                QPainter painter(&page);
                DrawTransparentLayer(doc, painter, n, r.x(), r.y(), r.width(), r.height());
                return;
            }
            if (n == 0 && Real(scale) == input.ViewScale) {
                // The working element as its view shows it.
                picture = ReadBmpFile(WorkingViewFileName(input.WorkFolder));
            } else if (const QString placed = PlacedBitmapFileName(input.WorkFolder, n);
                       n != 0 && Real(scale) == 1 && QFileInfo(placed).isFile() &&
                       BmpSize(placed) == r.size()) {
                // A layer already drawn at this size at view scale 1: a page of large
                // photos is saved without decoding every one of them again.
                picture = ReadBmpFile(placed);
            } else {
                // Drawn at the size straight from its source, as smooth as a full-size
                // picture resampled, without decoding a large photo whole.
                QSize source;
                LoadLayerSource(doc, input.WorkFolder, input.SmoothZoom, picture, n, r.width(),
                                r.height(), source, silent);
            }
            break;
        default:
            return;
        }
        if (!picture.isNull())
            CopyRect24(page, r.x(), r.y(), picture.width(), picture.height(),
                       picture.convertToFormat(QImage::Format_BGR888), 0, 0);
    } catch (const Exception&) {
        // Left out; see above.
    }
}

} // namespace

QImage RenderPage(TDocument& doc, const TPageRenderInput& input, float scale) {
    const Real s = scale;
    const Real viewScale = input.ViewScale;
    auto at = [&](int v) { return Trunc(s * (v / viewScale)); };
    auto place = [&](const QRect& r) {
        return QRect(at(r.x()), at(r.y()), at(r.width()), at(r.height()));
    };

    QImage page = NewPageBitmap(Trunc(input.PagePixels.width() / viewScale * s),
                                Trunc(s * (input.PagePixels.height() / viewScale)));
    TTextRenderContext context;
    context.ViewScale = viewScale;
    context.PagePixels = input.PagePixels;
    context.Box = input.WorkingText;
    context.Box.Bounds = input.WorkingBounds;

    for (const int n : LayersBottomToTop(doc.Layers)) {
        const TLayer& layer = doc.Layers[n];
        DrawElement(doc, input, context, page, n,
                    place(QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH)), scale);
    }
    if (input.WithWorkingElement)
        DrawElement(doc, input, context, page, 0, place(input.WorkingBounds), scale);
    return page;
}

void RenderPageToFile(TDocument& doc, const TPageRenderInput& input, float scale) {
    const QImage page = RenderPage(doc, input, scale);
    const QString fileName = PageSampleFileName(input.WorkFolder);
    int failure = 0;
    if (!WriteBmp24CacheFile(fileName, page, &failure))
        throw Exception(NotSavedText(fileName, SystemErrorText(failure != 0 ? failure : ENOMEM)));
}
