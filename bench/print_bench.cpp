// Printing the page: 30 image layers of 1000 x 750 pixels overlapping all over an A4 page,
// printed to the PDF printer at 600 dpi (or at the resolution given as the argument).
// Prints "<case> <milliseconds>"; the peak memory of the process goes to stderr beside
// the bound it must stay under (three 24-bit A4 pages at that resolution: one work
// bitmap and room for the bands and the PDF writer), and the program fails when it is
// above.

#include "bench/benchutil.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/nkprinter.h"
#include "printing/printrunner.h"
#include "settings/appfolders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

class TQuietUi final : public TPrintPageUi {
public:
    void ShowCaption(const QString&) override {}
    bool CheckPrintAbort() override { return false; }
    bool PrintAbortRequested() const override { return false; }
    void ShowError(const QString& message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
    void JobEnding() override {}
};

long peakKilobytes() {
    return long(ProcSelfNumber(QStringLiteral("status"), "VmHWM:"));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int dpi = argc > 1 ? std::max(72, std::atoi(argv[1])) : 600;
    QTemporaryDir dir;
    AppFolders().WorkFolder = dir.path() + QLatin1Char('/');
    qputenv(TNkPrinter::PdfDpiVariable, QByteArray::number(dpi));
    qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(dir.filePath(QStringLiteral("page.pdf"))));

    TDocument doc;
    std::mt19937 random(30);
    QImage picture(1000, 750, QImage::Format_BGR888);
    for (int n = 1; n <= 30; ++n) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor((x + n * 8) % 256, (y * 2) % 256, int(random() % 256)));
        WriteBmp24File(TWorkFiles::Img(n, QStringLiteral(".bmp")), picture);
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.LayerType = lkImage;
        l.CgType = fkBitmap;
        l.ImgPosition = n;
        // Five columns by six rows of 200 x 150 page pixels, each overlapping its
        // neighbours, over the whole sheet.
        l.ImgX = ((n - 1) % 5) * 150;
        l.ImgY = ((n - 1) / 5) * 180;
        l.ImgW = 200;
        l.ImgH = 150;
    }
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    TBigBitmap work;
    TPrintPageInput in;
    in.Mode = pmAllLayers;
    in.Image1 = QRect(300, 400, 0, 0);  // no working picture
    in.Plan = PlanPrintPage(doc, in.Mode, in.Image1, QSize(794, 1123));
    TQuietUi ui;

    const long before = peakKilobytes();
    QElapsedTimer t;
    t.start();
    RunPrintPage(doc, printer, work, in, ui);
    const QByteArray name = "print-a4-" + QByteArray::number(dpi) + "dpi-30-layers";
    std::printf("%s %lld\n", name.constData(), static_cast<long long>(t.elapsed()));
    const double page = (210 / 25.4 * dpi) * (297 / 25.4 * dpi) * 3 / (1 << 20);
    const double peak = peakKilobytes() / 1024.0;
    std::fprintf(stderr, "%s peak memory %.0f MB (%.0f MB before printing; bound %.0f MB)\n", name.constData(), peak,
                 before / 1024.0, 3 * page);
    return peak <= 3 * page ? 0 : 1;
}
