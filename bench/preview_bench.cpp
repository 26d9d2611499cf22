// Reduced mode and the preview window on a page of 30 image layers (sources of
// 1000 x 750 placed at half size on A4). Prints "<case> <milliseconds>".
//   reduced-mode-switch-30-layers: the page's layers drawn at half scale and back again,
//     their pictures saved, and the two backgrounds built.
//   preview-redraw-30-layers: one redraw of the preview while the working element is
//     dragged (the stored layers come from the cache made at the drag's start); median
//     of 200.

#include "document/previewpage.h"
#include "document/reducedmode.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "printing/pagebackground.h"
#include "settings/appfolders.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QSize A4(794, 1123);

QImage layerPicture(int w, int h, int n) {
    QImage picture(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = uchar((x * 7 + y * 3 + n * 31) & 0xFF);
    }
    return picture;
}

void buildPage(QImage& background, QImage& page, QSize size, Real viewScale) {
    BuildPageBackground(background, page, {size, viewScale, true}, [] { return QRect(13, 11, 767, 1081); },
                        [](const QString&) {});
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    AppFolders().WorkFolder = folder;

    TDocument doc;
    for (int n = 1; n <= 30; ++n) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = lkImage;
        l.ImgPosition = n;
        l.ImgX = (n * 37) % 300 + 1;
        l.ImgY = (n * 53) % 700 + 1;
        l.ImgW = 500;
        l.ImgH = 374;
        l.OrigWidth = 1000;
        l.OrigHeight = 750;
        const QImage picture = layerPicture(l.ImgW, l.ImgH, n);
        WriteBmp24File(LayerCacheFileName(folder, n), picture);
        WriteBmp24File(PlacedBitmapFileName(folder, n), picture);
        WriteBmp24File(SourceFileName(folder, n, TSourceExt::Bmp), layerPicture(1000, 750, n));
    }

    {
        QElapsedTimer t;
        t.start();
        QImage background, page;
        for (const bool reducing : {true, false}) {
            const QSize size = reducing ? QSize(A4.width() / 2, A4.height() / 2) : A4;
            buildPage(background, page, size, reducing ? 0.5L : 1.0L);
            TRescaleContext context;
            context.WorkFolder = folder;
            context.ViewScale = reducing ? 0.5L : 1.0L;
            context.PagePixels = size;
            context.Reducing = reducing;
            SaveRescaledLayers(RescaleLayers(doc, page, context), folder);
        }
        std::printf("reduced-mode-switch-30-layers %lld\n", static_cast<long long>(t.elapsed()));
    }

    // The working element: a 1000 x 750 picture dragged over the page.
    doc.ElementCaption = QStringLiteral("photo.bmp");
    doc.WorkingImage.Bmp.Assign(layerPicture(1000, 750, 0));
    TPreviewState preview;
    const TPreviewFit fit = FitPreviewPage(QSize(110, 137), A4, 1);
    preview.PreviewPage = QImage(fit.Page, QImage::Format_BGR888);
    preview.Offset = fit.Offset;
    TPreviewInputs in;
    in.PageModel = A4;
    in.WorkFolder = folder;
    in.SmoothZoom = true;
    in.Image1 = QRect(100, 100, 500, 375);
    preview.PreviewDragState = pdsCacheLayers;
    DrawPreviewPage(doc, preview, in);
    preview.PreviewDragState = pdsDragging;
    std::vector<qint64> times;
    for (int i = 0; i < 200; ++i) {
        in.Image1.translate(1, 1);
        QElapsedTimer t;
        t.start();
        DrawPreviewPage(doc, preview, in);
        const QImage buffer = AssemblePreviewBuffer(preview, QSize(110, 137));
        times.push_back(t.nsecsElapsed());
    }
    std::nth_element(times.begin(), times.begin() + 100, times.end());
    std::printf("preview-redraw-30-layers %.3f\n", double(times[100]) / 1e6);
    return 0;
}
