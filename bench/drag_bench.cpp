// One step of dragging the working element over the page: its old place restored from
// the composed page, its picture drawn at the new place, and the changed part of the page
// picture copied to a screen-format picture as the page box's paint does. The stored
// layers are composed once before the drag and never during it.
// Prints "<case> <milliseconds>" (the median of 200 steps).

#include "document/pagedisplay.h"
#include "document/pagemouse.h"
#include "document/recompose.h"
#include "imaging/resample.h"

#include "thirtylayers.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TThirtyLayerPage bench;
    TPageBitmaps& page = bench.page;
    RecomposePage(bench.doc, page, bench.renderer, {});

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
    QImage screen(BenchA4, QImage::Format_RGB32);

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
