// The wizard's layout: 100 photographs of 4000 x 3000 on an A4 page, each with the
// thumbnail the program keeps of it. Prints "<case> <milliseconds>" (the median of
// several runs): the first layout of a run, with every tile resampled from its thumbnail
// (at the default magnification, and small enough for all to lie on the page); a new
// magnification later in the run; and a change that only moves tiles, as each keystroke
// in a number field does.

#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "settings/sizetext.h"
#include "wizard/wizardlayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

template <typename Prepare, typename Run> void timeCase(const char* name, Prepare&& prepare, Run&& run) {
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s %.1f\n", name, times[times.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString work = dir.path() + QLatin1Char('/');

    // Half the initial print size, as opening a photograph leaves it.
    TInitialSizeInput in;
    in.Width = 4000;
    in.Height = 3000;
    in.PrintableWidth = 767;
    in.PrintableHeight = 1081;
    const std::int32_t p = GetInitialPercent(in);
    QImage thumbnail(Trunc(4000 * (p / 100.0L) / 2), Trunc(3000 * (p / 100.0L) / 2), QImage::Format_BGR888);

    TLayerTable layers;
    TWizardData data;
    for (int n = 1; n <= 100; ++n) {
        thumbnail.fill(QColor(n * 2, 255 - n * 2, 128));
        WriteBmp24File(ThumbnailFileName(work, n), thumbnail);
        layers[n].Existence = 1;
        layers[n].OrigWidth = 4000;
        layers[n].OrigHeight = 3000;
        layers[n].WzPrint = n - 1;
        data[n].WzUsed = 1;
    }
    data.WzImageCount = 100;
    TWizardPage page;
    page.OnScreen = QSize(794, 1123);
    page.Printable = QRect(13, 11, 767, 1081);
    TakeWizardPage(data, page);
    data.WizardPreview = QImage(WizardPreviewSize(page), QImage::Format_BGR888);
    data.WzMaxWidth = WizardMaxWidth(data, layers);
    const TWizardDefaults defaults = DefaultWizardValues(data, page, TSizeUnits::Percent);
    TWizardLayout layout;
    layout.WzRow = defaults.WzRow;
    layout.WzStretch = defaults.WzStretch;
    layout.WzBaseSpace = 4;
    layout.WzRowCollect = 1;
    TThumbnailLoader thumbnails;

    // A new run: no thumbnail read yet.
    timeCase("wizard-layout-100-images",
             [&] {
                 data.EmptyTileCache();
                 thumbnails = WorkFolderThumbnails(work);
             },
             [&] { LayoutWizardImages(data, layers, layout, thumbnails); });
    // At the default magnification most photographs fall below the page and get no tile;
    // small enough, every one of them is resampled onto the preview.
    TWizardLayout small = layout;
    small.WzRow = 9;
    small.WzStretch = 0.018;
    timeCase("wizard-layout-100-images-all-on-page",
             [&] {
                 data.EmptyTileCache();
                 thumbnails = WorkFolderThumbnails(work);
             },
             [&] { LayoutWizardImages(data, layers, small, thumbnails); });
    // A new magnification within the run: every tile resampled from the thumbnails read.
    timeCase("wizard-layout-100-images-all-on-page-new-magnification", [&] { data.EmptyTileCache(); },
             [&] { LayoutWizardImages(data, layers, small, thumbnails); });
    int space = 0;
    timeCase("wizard-layout-100-images-moved", [&] { layout.WzBaseSpace = 4 + (++space % 2); },
             [&] { LayoutWizardImages(data, layers, layout, thumbnails); });
    return 0;
}
