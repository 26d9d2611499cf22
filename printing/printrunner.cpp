#include "printing/printrunner.h"

#include "document/figuredraw.h"
#include "document/layersource.h"
#include "document/layersources.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "platform/metafile.h"
#include "platform/nkprinter.h"
#include "printing/printimage.h"

#include <QPainter>

namespace {

QRect layerRect(const TLayer& l) { return QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH); }

// The job's state while it draws one element after the other.
class TPageJob {
public:
    TPageJob(TDocument& doc, TNkPrinter& printer, TBigBitmap& work, const TPrintPageInput& in, TPrintPageUi& ui)
        : doc_(doc), printer_(printer), work_(work), in_(in), ui_(ui) {}

    TPrintResult Run() {
        // A metafile being printed ends at a cancel, not only the job after it.
        const TMetafileStop cancel([this] { return ui_.CheckPrintAbort(); });
        printer_.BeginDoc(PrintJobTitle);
        scales_ = PrinterScalesFor(printer_.XDpi(), printer_.YDpi(), printer_.Scale(), in_.ViewScale);
        offset_ = printer_.PrintableOffset();
        device_.ScreenPpi = in_.ScreenPpi;
        device_.PrinterPpi = printer_.YDpi();

        job_.Printer = &printer_.Canvas();
        job_.Printer->setRenderHint(QPainter::LosslessImageRendering, true);
        job_.ViewScale = in_.ViewScale;
        job_.ShowCaption = [this](const QString& text) { ui_.ShowCaption(text); };
        job_.CheckAbort = [this] { return ui_.CheckPrintAbort(); };

        const TPrintPlan& plan = in_.Plan;
        if (plan.Union) {
            ui_.ShowCaption(QStringLiteral("作業領域を確保中・・"));
            const QSize canvas(printer_.Handle().width(), printer_.Handle().height());
            const QRect box = WorkBitmapBox(*plan.Union, scales_, offset_, canvas);
            if (plan.NeedsWorkBitmap() && !box.isEmpty()) {
                work_.SetSize(box.width(), box.height());
                job_.WorkBitmap = &work_;
                job_.WorkOrigin = box.topLeft();
            }
        }
        bandRows_ = UsableLayerPartitionLine(in_.LayerPartitionLine);
        job_.BandRows = bandRows_;

        std::int32_t counter = 0;
        bool stopped = false;
        if (in_.Mode == pmAllLayers) {
            for (int u : plan.Order) {
                if (ui_.CheckPrintAbort()) {
                    stopped = true;
                    break;
                }
                const QRect r = MapToPrinter(layerRect(doc_.Layers[u]), scales_, offset_);
                job_.ProgressText = PrintProgressText(in_.Mode, ++counter, plan.Total);
                if (!printElement(u, r, plan.Overlapped[size_t(u)])) {
                    stopped = true;
                    break;
                }
            }
        }
        ui_.CheckPrintAbort();
        if (!stopped && !ui_.PrintAbortRequested()) {
            const QRect r = MapToPrinter(in_.Image1, scales_, offset_);
            job_.ProgressText = PrintProgressText(in_.Mode, ++counter, plan.Total);
            printElement(0, r, false);
        }

        work_.SetSize(0, 0);
        job_.WorkBitmap = nullptr;
        if (ui_.PrintAbortRequested()) {
            printer_.Abort();
            ui_.ShowError(QStringLiteral("印刷中止しました。"));
            return TPrintResult::Cancelled;
        }
        ui_.JobEnding();
        if (in_.DebugPrinterAbort) {
            printer_.Abort();
            return TPrintResult::Discarded;
        }
        printer_.EndDoc();
        return TPrintResult::Printed;
    }

private:
    // False when the user stopped the job while the element was drawn.
    bool printElement(int n, const QRect& r, bool overlapped) {
        const TLayer& layer = doc_.Layers[n];
        switch (layer.LayerType) {
        case lkText:
            return PrintTextLayer(job_, doc_, in_.WorkingText, device_, n, r.x(), r.y(), r.width(), r.height(),
                                  scales_.Y, overlapped);
        case lkFigure: {
            job_.BandRows = BandRowsFor(bandRows_, r.height());
            const bool done = PrintFigure(doc_, job_, r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), n,
                                          scales_.X, scales_.X, fkDirect, r.x(), r.y(), overlapped);
            job_.BandRows = bandRows_;
            return done;
        }
        case lkImage:
            ui_.ShowCaption(job_.ProgressText + QStringLiteral(" 画像処理中･･"));
            return HasTransparentSource(layer) ? printTransparent(n, r, overlapped) : printPicture(n, r, overlapped);
        }
        return true;  // a kind that nothing draws
    }

    // One message per element however many loaders fail on the same file.
    TReportError reporter() {
        return [this, last = std::make_shared<QString>()](const QString& message) {
            if (*last == message)
                return;
            *last = message;
            ui_.ShowError(message);
        };
    }

    QString sourceName(int n) const { return ReopenSourceFileName(AppFolders().WorkFolder, n, doc_.Layers[n]); }

    bool printTransparent(int n, const QRect& r, bool overlapped) {
        if (r.width() <= 0 || r.height() <= 0)
            return true;
        const bool toWork = overlapped && job_.WorkBitmap != nullptr;
        try {
            if (doc_.Layers[n].HsPng == 1) {
                // The bands it prints are already composed over the work bitmap: they go
                // back there as they are, and the file is read once.
                PrintPngLayer(*job_.Printer, job_.WorkBitmap, job_.WorkOrigin, n, r.x(), r.y(), r.width(), r.height(),
                              BandRowsFor(bandRows_, r.height()), toWork);
                return !ui_.CheckPrintAbort();
            }
            DrawTransparentLayer(doc_, *job_.Printer, n, r.x(), r.y(), r.width(), r.height());
            if (ui_.CheckPrintAbort())
                return false;
            if (toWork)
                DrawTransparentLayerBig(doc_, *job_.WorkBitmap, n, r.x() - job_.WorkOrigin.x(),
                                        r.y() - job_.WorkOrigin.y(), r.width(), r.height());
        } catch (const Exception&) {
            // A transparent picture that cannot be read is left out.
            reporter()(CannotOpenMessage(sourceName(n)));
        }
        return true;
    }

    // The element's picture as a 24-bit bitmap: the JPEG decoded at full size, else the
    // bitmap. Element 0's are the working image's own objects; a layer's are read from its
    // work file. False when it could not be had (reported).
    bool loadPicture(int n, TBigBitmap& picture, const TBigBitmap*& use, const TReportError& report) {
        const TLayer& layer = doc_.Layers[n];
        if (n == 0) {
            TWorkingImage& image = doc_.WorkingImage;
            if (layer.CgType == fkJpeg) {
                // Decoded at full size and full quality, as a layer's JPEG is: the page
                // view's fast decoding is no print.
                const TJPEGScale scale = image.Jpeg.Scale();
                const TJPEGPerformance performance = image.Jpeg.Performance();
                image.Jpeg.SetScale(TJPEGScale::jsFullSize);
                image.Jpeg.SetPerformance(TJPEGPerformance::jpBestQuality);
                try {
                    picture.Assign(image.Jpeg.Bitmap());
                } catch (...) {
                    image.Jpeg.SetScale(scale);
                    image.Jpeg.SetPerformance(performance);
                    throw;
                }
                image.Jpeg.SetScale(scale);
                image.Jpeg.SetPerformance(performance);
                image.Jpeg.FreeBitmap();
                use = &picture;
            } else {
                use = &image.Bmp;  // printing leaves it as it is: no copy needed
            }
            return true;
        }
        use = &picture;
        if (layer.CgType == fkJpeg) {
            TJPEGImage jpeg;
            if (!LoadImageFile(nullptr, &jpeg, nullptr, nullptr, nullptr, TWorkFiles::Img(n, QStringLiteral(".jpg")),
                               report))
                return false;
            if (ui_.CheckPrintAbort())
                return true;
            picture.Assign(jpeg.Bitmap());
            return true;
        }
        return LoadImageFile(&picture, nullptr, nullptr, nullptr, nullptr, TWorkFiles::Img(n, QStringLiteral(".bmp")),
                             report);
    }

    bool printPicture(int n, const QRect& r, bool overlapped) {
        const TReportError report = reporter();
        bool printing = false;
        try {
            TBigBitmap picture;
            const TBigBitmap* use = nullptr;
            if (loadPicture(n, picture, use, report)) {
                if (ui_.CheckPrintAbort())
                    return false;
                printing = true;
                if (!PrintBigBitmap(job_, *use, r, in_.SmoothZoom, overlapped))
                    return false;
                return !ui_.CheckPrintAbort();
            }
        } catch (const Exception&) {
            // Something of it may be on the printer already: the job cannot go on as if
            // nothing happened.
            if (printing)
                throw;
        }
        // Nothing of it was printed: its source, drawn straight into its rectangle.
        QImage source;
        try {
            if (n == 0) {
                source = doc_.WorkBitmap;
            } else {
                QSize size;
                LoadLayerSource(doc_, AppFolders().WorkFolder, in_.SmoothZoom, source, n, -1, -1, size, report);
            }
        } catch (const Exception&) {
            return true;  // left out; the loader has said why
        }
        if (source.isNull())
            return true;
        DrawBitmapAsDib(*job_.Printer, r, source);
        if (overlapped && job_.WorkBitmap != nullptr)
            job_.WorkBitmap->Canvas().StretchDraw(r.translated(-job_.WorkOrigin), source);
        return !ui_.CheckPrintAbort();
    }

    TDocument& doc_;
    TNkPrinter& printer_;
    TBigBitmap& work_;
    const TPrintPageInput& in_;
    TPrintPageUi& ui_;
    TFigurePrintJob job_;
    TPrinterScales scales_;
    QPoint offset_;
    TTextPrintDevice device_;
    std::int32_t bandRows_ = kDefaultLayerPartitionLine;
};

} // namespace

TPrintResult RunPrintPage(TDocument& doc, TNkPrinter& printer, TBigBitmap& workBitmap, const TPrintPageInput& in,
                          TPrintPageUi& ui) {
    try {
        return TPageJob(doc, printer, workBitmap, in, ui).Run();
    } catch (...) {
        if (printer.Printing())
            printer.Abort();
        workBitmap.SetSize(0, 0);
        throw;
    }
}
