// The page on the main window: the paper combo and the user-defined size, the page
// background, the recomposition and the page box's painting. The arithmetic lives in
// printing/ and document/; here it meets the controls.

#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "app/form1.h"
#include "settings/modeflags.h"
#include "app/pageview.h"
#include "app/supportlibrary.h"
#include "document/figuredraw.h"
#include "document/layerrenderer.h"
#include "document/layersource.h"
#include "document/layersources.h"
#include "document/putdown.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "document/pagedisplay.h"
#include "document/recompose.h"
#include "document/textrender.h"
#include "imaging/resample.h"
#include "printing/pagebackground.h"
#include "printing/paperapply.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include "platform/richedit.h"
#include <QPainter>

Q_LOGGING_CATEGORY(lcPageView, "kw.pageview")

namespace {

// Only BoxType 0 through 3 are drawn by DrawFigure here. A figure layer with any other BoxType
// gets a blank view in Image1 and a blank drag bitmap on the page.
bool isDrawnFigure(const TLayer& l) { return l.Figure.BoxType >= 0 && l.Figure.BoxType <= 3; }

// Lets the printing routine report errors, ask the support library for a user size and select a
// combo entry without knowing the main window's controls. It keeps a reference to the controls, so
// it is built on the stack for one call and must not outlive the form.
class TForm1PaperUi final : public TPaperUi {
public:
    explicit TForm1PaperUi(const Ui::TForm1& controls) : controls_(controls) {}
    void ShowError(const QString& message) override { ::ShowError(message); }
    std::int32_t SetUserSize() override { return CallSupportLibrary(skSetUserSize); }
    void SelectPaperEntry(const QString& entry) override { SelectComboText(controls_.ComboBox3, entry); }

private:
    const Ui::TForm1& controls_;
};

} // namespace

// Gathers the non-printable margins from the options in force, the page margins in millimetres and
// the view scale, then hands the combo's current text to the printing routine. Shape1 is replaced
// only when that routine yields a result; otherwise the previous printable-area frame stays.
void ApplyPaperSize() {
    if (!Form1)
        return;
    TForm1& form = *Form1;
    const TAppOptions& options = AppOptions();
    TPaperFrameSettings settings;
    settings.NonPrintableW = options.NonPrintableW;
    settings.NonPrintableH = options.NonPrintableH;
    settings.TopMarginMm = form.PageModel().PageValue(TQuickRep::TopMargin);
    settings.LeftMarginMm = form.PageModel().PageValue(TQuickRep::LeftMargin);
    settings.ViewScale = form.Page().ViewScale;
    // The option is stored as 0 or 1; only exactly 1 turns the printer line on.
    settings.ShowPrinterLine = options.ShowPrinterLine == 1;
    TForm1PaperUi ui(form.Controls());
    if (const std::optional<TAppliedPaper> applied =
            ApplyPaperSize(form.Controls().ComboBox3->currentText(), ui, form.PageModel(), settings))
        form.Page().Shape1 = applied->Frame;
}

// Does nothing while PageSetupFailed is set. When the background cannot be built, NkTransparent1
// and the page box keep their previous sizes. On success both take the page model's pixel size,
// and the page box is scheduled for a paint.
void BuildPageBackground() {
    if (!Form1 || PageSetupFailed)
        return;
    TForm1& form = *Form1;
    TPageState& page = form.Page();
    const QSize size(form.PageModel().PixelWidth(), form.PageModel().PixelHeight());
    const bool built = BuildPageBackground(
        page.Bitmaps.PageBackground, page.Bitmaps.PageImage,
        {size, page.ViewScale, AppOptions().ShowPrinterLine == 1},
        [&page] {
            // The frame is fetched fresh: ApplyPaperSize stores it in page.Shape1 before it is
            // handed back.
            ApplyPaperSize();
            return page.Shape1;
        },
        [](const QString& message) { ShowError(message); });
    if (!built)
        return;
    const Ui::TForm1& ui = form.Controls();
    ui.NkTransparent1->resize(size);
    ui.PaintBox1->setGeometry(0, 0, size.width(), size.height());
    ui.PaintBox1->update();
}

// Does nothing while BringingUpLayers is set. The renderer draws at the current view scale and the
// page model's pixel size.
void RecomposePage() {
    if (!Form1 || BringingUpLayers)
        return;
    TForm1& form = *Form1;
    TPageState& page = form.Page();
    TRecomposeSettings settings;
    settings.RecomposeThreshold = page.RecomposeThreshold;
    settings.ReloadSourcesOnRecompose = page.ReloadSourcesOnRecompose;
    settings.ViewScale = page.ViewScale;
    TPageLayerRenderer renderer(page.ViewScale, QSize(form.PageModel().PixelWidth(), form.PageModel().PixelHeight()),
                                &form);
    try {
        RecomposePage(form.Document(), page.Bitmaps, renderer, settings);
    } catch (const Exception& e) {
        // No new page could be had: the old one stays on screen.
        ShowError(e.Message());
    }
    // These steps run whether or not the recomposition threw, so the screen is refreshed in either
    // case.
    const Ui::TForm1& ui = form.Controls();
    // Only when SuppressRecomposePaint is 0 are pending events processed here and the page box
    // repainted at once. Any other value leaves PaintBox1 and Image1 to their next scheduled
    // paint.
    if (form.Document().SuppressRecomposePaint == 0)
        QCoreApplication::processEvents();
    // A one-shot request: it is cleared after the text box is scheduled for an update, so the next
    // recomposition does not repeat it.
    if (page.RefreshTextBoxAfterRecompose) {
        QCoreApplication::processEvents();
        ui.RichEdit1->update();
        page.RefreshTextBoxAfterRecompose = false;
    }
    if (form.Document().SuppressRecomposePaint == 0) {
        ui.PaintBox1->repaint();
        ui.Image1->update();
    }
}

void ShowOnImage1(QLabel* image1, QImage&& picture) {
    // The caller's image is moved in, so it must not be used after this call.
    image1->setPixmap(QPixmap::fromImage(std::move(picture), Qt::NoFormatConversion));
}

namespace {

// The working image at its view's size from its source, transparent kinds over the page
// beneath, with the working element's frame; with makeThumbnail also its source size and
// its thumbnail Wz0.bmp.
void RenderWorkingImage(TForm1& form, bool makeThumbnail) {
    TDocument& doc = form.Document();
    TPageState& page = form.Page();
    QLabel* image1 = form.Controls().Image1;
    const QString folder = AppFolders().WorkFolder;
    const bool smoothZoom = AppOptions().SmoothZoom == 1;
    const auto report = [](const QString& message) { ShowError(message); };
    // When Image1 has no width or no height, nothing is loaded or shown. A thumbnail can still be
    // made, with its source size taken from the working image itself.
    const int w = image1->width(), h = image1->height();
    QImage b;
    QSize source;
    try {
        if (w > 0 && h > 0) {
            LoadLayerSource(doc, folder, smoothZoom, b, 0, w, h, source, report);
            // The view picture is cached as the working view file, which the thumbnail step copies
            // at 100%.
            WriteCacheBitmap(WorkingViewFileName(folder), b);
            const TLayer& element = doc.Layers[0];
            // b holds the decoded picture at the view's size.
            if (HasTransparentSource(element) &&
                !WorkingSourceIsItsDecodedPicture(doc, page.Bitmaps.PageImage, image1->geometry())) {
                // For a transparent source whose view is not just its decoded picture, b is
                // overwritten with the page pixels under Image1's position. The source is then
                // drawn over them, so the page shows through its transparent parts.
                CopyRect24(b, 0, 0, w, h, page.Bitmaps.PageImage, image1->x(), image1->y());
                DrawWorkingTransparentSource(doc, b, QRect(0, 0, w, h));
            }
            DrawWorkingElementFrame(b);
            ShowOnImage1(image1, std::move(b));
        }
        if (makeThumbnail) {
            const TLayer& element = doc.Layers[0];
            // The source size is empty when no view was drawn. In that case it is read from the
            // JPEG or the BMP working image, as CgType chooses.
            if (source.isEmpty())
                source = element.CgType == fkJpeg
                             ? QSize(doc.WorkingImage.Jpeg.Width(), doc.WorkingImage.Jpeg.Height())
                             : QSize(doc.WorkingImage.Bmp.Width(), doc.WorkingImage.Bmp.Height());
            doc.Layers[0].OrigWidth = source.width();
            doc.Layers[0].OrigHeight = source.height();
            const TElementSettings settings = form.Settings();
            const std::int32_t p = GetInitialPercent(InitialSizeInput(settings, source.width(), source.height()));
            const QString thumbnail = ThumbnailFileName(folder, 0);
            // At 100% with a drawn view, the cached view file serves as the thumbnail. The old
            // thumbnail is deleted first because QFile::copy does not overwrite an existing file.
            if (p == 100 && w > 0 && h > 0) {
                DeleteWorkFile(thumbnail);
                QFile::copy(WorkingViewFileName(folder), thumbnail);
            } else {
                // Otherwise a thumbnail is drawn only when the size computed for that percent is
                // not empty.
                if (!WorkingThumbnailSize(source.width(), source.height(), p).isEmpty())
                    WriteCacheBitmap(thumbnail, DrawLayerThumbnail(settings, &doc.WorkingImage.Bmp,
                                                                   &doc.WorkingImage.Jpeg, element.CgType == fkJpeg,
                                                                   source));
            }
        }
    } catch (const std::exception& e) {
        // A failure is only logged, and Image1 may be left cleared.
        qCWarning(lcPageView) << "working image not drawn:" << e.what();
    }
}

} // namespace

// Does nothing while a pick-up opens the element (PickUpOpening is 1) or layers are being brought
// up.
void RenderWorkingElement(bool makeThumbnail) {
    if (!Form1)
        return;
    TForm1& form = *Form1;
    TPageState& page = form.Page();
    if (form.Document().PickUpOpening == 1 || BringingUpLayers)
        return;
    QLabel* image1 = form.Controls().Image1;
    // Image1 is cleared first, so a layer kind that draws nothing here leaves it blank rather than
    // showing the previous element.
    image1->setScaledContents(false);
    image1->clear();
    TDocument& doc = form.Document();
    const TLayer& element = doc.Layers[0];
    if (element.LayerType == lkFigure && isDrawnFigure(element)) {
        QImage picture(image1->size(), QImage::Format_BGR888);
        // The picture is null when Image1 has no size. Then the function returns without
        // scheduling an update.
        if (picture.isNull())
            return;
        picture.fill(Qt::white);
        TFigureSources sources;
        sources.PageImage = &page.Bitmaps.PageImage;
        try {
            // The figure is drawn on white at Image1's size and the view scale. Image1's position
            // is passed so that DrawFigure can read the page beneath it. If drawing throws, the
            // partly drawn picture is still shown.
            DrawFigure(doc, picture, 0, 0, picture.width(), picture.height(), 0, 1.0, double(page.ViewScale),
                       fkWorkingView, image1->x(), image1->y(), sources);
        } catch (const Exception& e) {
            qCWarning(lcPageView) << "working figure not drawn:" << e.Message();
        }
        ShowOnImage1(image1, std::move(picture));
    }
    // Nothing is drawn for the blank picture of a cleared page (no element loaded).
    if (element.LayerType == lkImage && !doc.ElementCaption.isEmpty())
        RenderWorkingImage(form, makeThumbnail);
    image1->update();
}

void RefreshWorkingElement() {
    if (!Form1 || Form1->Document().UndoRestoring == 1)
        return;
    RenderWorkingElement(true);
    Form1->ComboBox2Change();
    Form1->Controls().Image1->update();
}

void DrawWorkingElementOnPage(QWidget* view, bool visible) {
    if (!Form1 || !view)
        return;
    TForm1& form = *Form1;
    TPageState& page = form.Page();
    TDocument& doc = form.Document();
    const Ui::TForm1& ui = form.Controls();
    const QRect bounds = view->geometry();
    const int w = bounds.width(), h = bounds.height();
    // The drag bitmap is rebuilt at the view's bounds on every call. Text is rendered, figures are
    // drawn only for BoxType 0 to 3, JPEGs and plain bitmaps are stretched, and metafile, PNG or
    // GIF sources are composed over the page.
    QImage& drag = page.Bitmaps.ElementDragBitmap;
    try {
        drag = NewPageBitmap(w, h);
        const TLayer& element = doc.Layers[0];
        if (element.LayerType == lkText) {
            RenderTextLayer(doc, form.TextBoxContext(bounds), drag, &page.Bitmaps.PageImage, w, h, 0, true, trmPage);
        } else if (element.LayerType == lkFigure) {
            if (isDrawnFigure(element)) {
                TFigureSources sources;
                sources.PageImage = &page.Bitmaps.PageImage;
                DrawFigure(doc, drag, 0, 0, w, h, 0, 1.0, double(page.ViewScale), fkWorkingView, bounds.x(),
                           bounds.y(), sources);
            }
        } else if (element.CgType == fkJpeg) {
            StretchJpeg(drag, 0, 0, w, h, doc.WorkingImage.Jpeg, rop::SRCCOPY, true);
        } else if (element.MetaData || element.HsPng || element.HsGif) {
            drag = WorkingSourceOverPage(doc, page.Bitmaps.PageImage, bounds);
        } else {
            StretchGraphic(drag, 0, 0, w, h, doc.WorkingImage.Bmp, rop::SRCCOPY, true);
        }
        // The drag bitmap is placed at the view's position on the page.
        ComposeDragDisplay(page.Bitmaps, bounds.x(), bounds.y());
    } catch (const Exception& e) {
        qCWarning(lcPageView) << "working element not drawn on the page:" << e.Message();
    }
    // repaint() paints at once; a page box not on screen paints nothing and the flag
    // must not linger for its next paint.
    page.PaintDisplayOnce = true;
    ui.PaintBox1->repaint();
    page.PaintDisplayOnce = false;
    view->setVisible(visible);
}

void TForm1::PaintBox1Paint() {
    // The one-shot flag is read and cleared before anything else, so it applies to exactly this
    // paint. The picture shown is chosen by the drag and frame-move states and
    // CombinedPreviewMode, and it is drawn clipped to PageImage's size.
    const bool once = page_.PaintDisplayOnce;
    page_.PaintDisplayOnce = false;
    const QImage& picture = PagePictureToShow(page_.Bitmaps, page_.HandleDragging || page_.ElementDragging || once,
                                              page_.FrameMoving, CombinedPreviewMode);
    if (picture.isNull())
        return;
    QPainter painter(ui->PaintBox1);
    painter.drawImage(QPoint(0, 0), picture, QRect(QPoint(0, 0), page_.Bitmaps.PageImage.size()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // PaintBox1's paint events are consumed here and go nowhere else. The page's mouse events are
    // handled by PageMouseEvent, and everything else goes to the base class.
    if (watched == ui->PaintBox1 && event->type() == QEvent::Paint) {
        PaintBox1Paint();
        return true;
    }
    if (PageMouseEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ComboBox3Change() {
    ::ApplyPaperSize();
    // The paper is applied even before the page is ready. The background, the layer previews and
    // the layout only follow once PageReady is set.
    if (!PageReady)
        return;
    ::BuildPageBackground();
    // Every layer from 1 to LastLayer has its preview marked invalid.
    for (int n = 1; n <= LastLayer; ++n)
        document_.Layers[n].PreviewValid = 0;
    ComboBox2Change();
    document_.WzOkOne = 0; // the page no longer holds the wizard's layout
    ui->Image1->update();
    // The page takes the focus only after start-up has finished.
    if (::StartupDone)
        FocusPage();
}

void TForm1::N3Click() {
    // Does nothing while EditDataBusy is set.
    if (EditDataBusy)
        return;
    if (CallSupportLibrary(skSetUserSize) == 1)
        return; // nothing changed
    // After a new user size, the combo is switched to the user entry before the paper is applied,
    // so ApplyPaperSize reads that entry.
    SelectComboText(ui->ComboBox3, UserPaperEntry);
    ::ApplyPaperSize();
    ::BuildPageBackground();
    ComboBox2Change();
}

