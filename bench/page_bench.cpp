// The page: building the background for a paper and recomposing a page of layers.
// Prints "<case> <milliseconds>".

#include "settings/appfolders.h"
#include "document/layerrenderer.h"
#include "document/recompose.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "printing/pagebackground.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

template <typename F> void timeCase(const char* name, F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    std::printf("%s %lld\n", name, static_cast<long long>(t.elapsed()));
}

void background(const char* name, QSize pixels) {
    QImage bg, page;
    timeCase(name, [&] {
        BuildPageBackground(bg, page, {pixels, 1, true}, [] { return QRect(13, 11, 767, 1081); },
                            [](const QString&) {});
    });
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    background("background-a4", QSize(794, 1123));
    background("background-2000mm", QSize(7559, 7559));

    QTemporaryDir dir;
    AppFolders().WorkFolder = dir.path() + QLatin1Char('/');
    TDocument doc;
    TPageBitmaps page;
    BuildPageBackground(page.PageBackground, page.PageImage, {QSize(794, 1123), 1, true},
                        [] { return QRect(13, 11, 767, 1081); }, [](const QString&) {});
    // Twenty photographs from their caches and ten figures drawn again.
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
    TPageLayerRenderer renderer(1, QSize(794, 1123));
    timeCase("recompose-a4-30-layers", [&] { RecomposePage(doc, page, renderer, {}); });
    for (int n = 1; n <= 30; ++n)
        doc.Layers[n].ReusePixels = 1;
    timeCase("recompose-a4-30-reused", [&] { RecomposePage(doc, page, renderer, {}); });
    return 0;
}
