#pragma once
// The page the page benchmarks share: an A4 page at view scale 1 with twenty photographs
// taken from their caches and ten half-transparent figures drawn again, their caches
// written to a temporary work folder of the page's own.

#include "document/layerrenderer.h"
#include "document/layertable.h"
#include "document/pagebitmaps.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "printing/pagebackground.h"
#include "settings/appfolders.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

inline constexpr QSize BenchA4(794, 1123);

// The background built into page and the thirty layers put into doc (not yet composed).
inline void SetUpThirtyLayers(TDocument& doc, TPageBitmaps& page) {
    BuildPageBackground(page.PageBackground, page.PageImage, {BenchA4, 1, true},
                        [] { return QRect(13, 11, 767, 1081); }, [](const QString&) {});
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
}

// The thirty layers in a temporary work folder, made the program's work folder, and the
// renderer that composes them.
struct TThirtyLayerPage {
    QTemporaryDir work;
    TDocument doc;
    TPageBitmaps page;
    TPageLayerRenderer renderer{1, BenchA4};

    TThirtyLayerPage() {
        AppFolders().WorkFolder = work.path() + QLatin1Char('/');
        SetUpThirtyLayers(doc, page);
    }
};
