// One step of dragging the working element over the page: its old place restored from
// the composed page, its picture drawn at the new place, and the changed part of the page
// picture copied to a screen-format picture as the page box's paint does. The stored
// layers are composed once before the drag and never during it.
// Prints "<case> <milliseconds>" (the median of 200 steps).

#include "settings/appfolders.h"
#include "document/layerrenderer.h"
#include "document/pagedisplay.h"
#include "document/pagemouse.h"
#include "document/recompose.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "printing/pagebackground.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    AppFolders().WorkFolder = dir.path() + QLatin1Char('/');
    const QSize a4(794, 1123);

    TDocument doc;
    TPageBitmaps page;
    BuildPageBackground(page.PageBackground, page.PageImage, {a4, 1, true}, [] { return QRect(13, 11, 767, 1081); },
                        [](const QString&) {});
    // Twenty photographs and ten half-transparent figures, as the page benchmark has them.
    for (int n = 1; n <= 30; ++n) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.ImgPosition = n;
        l.ImgX = (n * 37) % 600;
        l.ImgY = (n * 53) % 900;
        l.ImgW = 180;
        l.ImgH = 140;
        if (n <= 20) {
            QImage cache(l.ImgW, l.ImgH, QImage::Format_BGR888);
            cache.fill(QColor(n * 10, 80, 160));
            WriteBmp24File(TWorkFiles::Hs(n), cache);
        } else {
            l.LayerType = lkFigure;
            l.Figure.BoxBrushTrans = 50;
        }
    }
    TPageLayerRenderer renderer(1, a4);
    RecomposePage(doc, page, renderer, {});

    // The mouse-down: the 1000 x 750 element rendered once from its source.
    TBigBitmap source(1000, 750);
    for (int y = 0; y < 750; ++y) {
        std::uint8_t* row = source.GetScanline(y);
        for (int x = 0; x < 1000 * 3; ++x)
            row[x] = std::uint8_t(x * 7 + y);
    }
    page.ElementDragBitmap = NewPageBitmap(1000, 750);
    StretchGraphic(page.ElementDragBitmap, 0, 0, 1000, 750, source, rop::SRCCOPY, true);
    QRect shown(-200, 100, 1000, 750);
    ComposeDragDisplay(page, shown.x(), shown.y());
    QImage screen(a4, QImage::Format_RGB32);

    std::vector<qint64> steps;
    for (int i = 0; i < 200; ++i) {
        const QRect to = shown.translated(3, i % 2 == 0 ? 2 : -1);
        QElapsedTimer t;
        t.start();
        const QRect changed = EraseDraggedElement(page, shown) | PlaceDraggedElement(page, to);
        {
            QPainter painter(&screen);
            painter.drawImage(changed.topLeft(), page.PageDisplay, changed);
        }
        steps.push_back(t.nsecsElapsed());
        shown = to;
    }
    std::nth_element(steps.begin(), steps.begin() + 100, steps.end());
    std::printf("drag-step-a4-30-layers %.3f\n", double(steps[100]) / 1e6);
    return 0;
}
