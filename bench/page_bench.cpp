// The page: building the background for a paper and recomposing a page of layers.
// Prints "<case> <milliseconds>".

#include "document/recompose.h"
#include "printing/pagebackground.h"

#include "thirtylayers.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Runs f once and prints the name with the wall-clock milliseconds it took, so each case is a
// single sample rather than a median.
template <typename F> void timeCase(const char* name, F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    std::printf("%s %lld\n", name, static_cast<long long>(t.elapsed()));
}

void background(const char* name, QSize pixels) {
    QImage bg, page;
    timeCase(name, [&] {
        // Builds the background at view scale 1 into fresh images, with a fixed printable
        // rectangle and an error callback that drops any message.
        BuildPageBackground(bg, page, {pixels, 1, true}, [] { return QRect(13, 11, 767, 1081); },
                            [](const QString&) {});
    });
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    background("background-a4", QSize(794, 1123));
    background("background-2000mm", QSize(7559, 7559));

    TThirtyLayerPage bench;
    TDocument& doc = bench.doc;
    TPageBitmaps& page = bench.page;
    TPageLayerRenderer& renderer = bench.renderer;
    timeCase("recompose-a4-30-layers", [&] { RecomposePage(doc, page, renderer, {}); });
    // The second recompose differs from the first only in ReusePixels being set on each of the
    // thirty layers, and it runs on the page and renderer the first one left.
    for (int n = 1; n <= 30; ++n)
        doc.Layers[n].ReusePixels = 1;
    timeCase("recompose-a4-30-reused", [&] { RecomposePage(doc, page, renderer, {}); });
    return 0;
}
