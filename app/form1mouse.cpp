// The mouse on the page: dragging, hit testing, the popup menus, resize mode and the wheel.
// The arithmetic (hit test, handles, frame limits, wheel steps) is document/pagemouse;
// here it meets the controls.

#include "form1.h"

#include "app/pageview.h"
#include "app/previewwindow.h"
#include "app/toolicons.h"
#include "document/figuredraw.h"
#include "settings/layerlimits.h"
#include "document/pagedisplay.h"
#include "document/putdown.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "platform/canvasrules.h"
#include "platform/errors.h"
#include "platform/metafile.h"
#include "platform/paths.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "settings/sizetext.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>

// Warnings for drawings that fail while dragging, dropping or resizing go to this category; the
// action that hit the failure goes on with what it has.
Q_LOGGING_CATEGORY(lcPageMouse, "kw.pagemouse")

namespace {

// The system's drag cursor; while Image1 wears it a drag is under way.
constexpr Qt::CursorShape DragCursor = Qt::DragMoveCursor;

// The handles' pointers, by handle number (1..8).
constexpr Qt::CursorShape HandleCursors[9] = {Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::SizeHorCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor};

// True only for an image layer whose source HasTransparentSource reports, so any working element
// can be tested with it; figures and text always give false.
bool hasTransparentSource(const TLayer& element) {
    return element.LayerType == lkImage && HasTransparentSource(element);
}

// Only figures with BoxType 0..3 reach DrawFigure in this file; a figure of any other box type is
// erased while dragged and left blank in resize mode.
bool isDrawnFigure(const TLayer& element) {
    return element.LayerType == lkFigure && element.Figure.BoxType >= 0 && element.Figure.BoxType <= 3;
}

// The pointer in the watched widget's own coordinates, rounded to whole pixels.
QPoint pointOf(const QMouseEvent* event) { return event->position().toPoint(); }

} // namespace

// Wires the layer menu slots and the resize-mode entry points, styles the eight handles and
// installs this window as the event filter that PageMouseEvent relies on for every widget it
// routes.
void TForm1::ConnectMouseCommands() {
    connect(ui->F1, &QAction::triggered, this, &TForm1::F1Click);
    connect(ui->Delete2, &QAction::triggered, this, &TForm1::Delete2Click);
    connect(ui->E6, &QAction::triggered, this, &TForm1::E6Click);
    connect(ui->W4, &QAction::triggered, this, &TForm1::W4Click);
    // Five commands and the move button all enter resize mode through Z1Click, which ignores any
    // entry while ResizeMode is already set.
    for (QAction* item : {ui->Z1, ui->M2, ui->Z2, ui->Z3, ui->GoTo1})
        connect(item, &QAction::triggered, this, &TForm1::Z1Click);
    connect(ui->MoveBtn2, &QToolButton::clicked, this, &TForm1::Z1Click);

    // Slot 0 stays null so that a handle's index equals its number 1..8, as in HandleCursors;
    // every search over the array starts at begin() + 1 to skip it.
    resizeHandles_ = {nullptr,     ui->ShapeP1, ui->ShapeP2, ui->ShapeP3, ui->ShapeP4,
                      ui->ShapeP5, ui->ShapeP6, ui->ShapeP7, ui->ShapeP8};
    for (int i = 1; i <= 8; ++i) {
        QFrame* handle = resizeHandles_[std::size_t(i)];
        handle->setFrameShape(QFrame::NoFrame);
        // Each handle is a plain black square: autoFillBackground paints its palette's Window
        // colour, which is set to black here.
        QPalette black = handle->palette();
        black.setColor(QPalette::Window, Qt::black);
        handle->setPalette(black);
        handle->setAutoFillBackground(true);
        handle->setCursor(HandleCursors[i]);
        handle->installEventFilter(this);
    }
    ui->Shape3->setFrameShape(QFrame::NoFrame);
    ui->Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QWidget* w : {static_cast<QWidget*>(ui->Image1), static_cast<QWidget*>(ui->Image2),
                       static_cast<QWidget*>(ui->Shape2), static_cast<QWidget*>(ui->Shape3), ui->ScrollBox1->viewport()})
        w->installEventFilter(this);
    // The wheel turned over any other part of the window reaches the window itself. The
    // lists of the tool bar would take it for a choice and change the working element.
    installEventFilter(this);
    for (QComboBox* list : {ui->ComboBox1, ui->ComboBox2, ui->ComboBox3})
        list->installEventFilter(this);
}

// Event filter for the page: true swallows the event, false hands it on to the watched widget. It
// replaces Shape3's painting, takes the wheel over the scroll view, the window and the three
// lists, and routes the four mouse event kinds by which widget was watched.
bool TForm1::PageMouseEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
        // Of the watched widgets only Shape3 has its painting replaced; the others paint as usual.
        if (watched != ui->Shape3)
            return false;
        PaintResizeFrame();
        return true;
    case QEvent::Wheel: {
        // The wheel over the three lists is consumed below, so it never changes their choice and
        // scrolls or resizes as over the page.
        const bool list = watched == ui->ComboBox1 || watched == ui->ComboBox2 || watched == ui->ComboBox3;
        if (watched != ui->ScrollBox1->viewport() && watched != this && !list)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        // A purely horizontal turn is handed on untouched.
        if (delta == 0)
            return false;
        // One step per notch; the finer steps of a smooth wheel add up to notches.
        wheelRemainder_ += delta;
        const QPoint at = wheel->globalPosition().toPoint();
        bool handled = true;
        // With DefaultDeltasPerStep at 120, a smooth wheel sending +40 three times calls
        // FormMouseWheelUp once, on the third event, leaving 0; -90 followed by +30 leaves -60 and
        // calls nothing. A negative remainder gives down steps.
        for (; wheelRemainder_ <= -QWheelEvent::DefaultDeltasPerStep; wheelRemainder_ += QWheelEvent::DefaultDeltasPerStep)
            FormMouseWheelDown(wheel->modifiers(), at, handled);
        for (; wheelRemainder_ >= QWheelEvent::DefaultDeltasPerStep; wheelRemainder_ -= QWheelEvent::DefaultDeltasPerStep)
            FormMouseWheelUp(wheel->modifiers(), at, handled);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QEvent::Type type = event->type();
    // A double click counts as a press too, so it runs the press handler before its own
    // double-click action.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const QPoint p = pointOf(mouse);
    auto* control = qobject_cast<QWidget*>(watched);

    // While Image1 is dragged the page box holds the mouse (Image1 is hidden at the first
    // step and can take no events): its events are Image1's, in Image1's coordinates.
    const bool dragging = !DragEnded && ui->Image1->cursor().shape() == DragCursor;
    if (watched == ui->Image1 || (watched == ui->PaintBox1 && dragging)) {
        // Converted to Image1's coordinates: a press at (5,5) on a PaintBox1 placed at (0,0), with
        // Image1 at (100,40), gives (-95,-35). For Image1 itself the two positions cancel and at
        // equals p.
        const QPoint at = p + control->pos() - ui->Image1->pos();
        if (press && watched == ui->PaintBox1)
            return true; // another button pressed during the drag starts nothing
        if (press) {
            Image1MouseDown(mouse->button(), at.x(), at.y());
            // The view's top row and left column lie on the page's side of the
            // element's edge: a double click there is the page's.
            if (type == QEvent::MouseButtonDblClick && (at.x() <= 0 || at.y() <= 0))
                PaintBox1DblClick(at + ui->Image1->pos());
            else if (type == QEvent::MouseButtonDblClick)
                Image1DblClick();
        } else if (type == QEvent::MouseMove) {
            Image1MouseMove(mouse->buttons(), at.x(), at.y());
        } else {
            Image1MouseUp(mouse->button(), at.x(), at.y());
        }
        return true;
    }
    // Only presses are consumed here; moves and releases over the page go on to the page box.
    if (watched == ui->PaintBox1) {
        if (press)
            PaintBox1MouseDown(mouse->button(), p.x(), p.y());
        if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
            PaintBox1DblClick(p);
        return press;
    }
    const auto handle = std::find(resizeHandles_.begin() + 1, resizeHandles_.end(), watched);
    // Image2 and the handles are resize mode's sizing group; ZoomMouseDown ignores presses outside
    // resize mode, and ZoomMouseMove acts only on the handle that was pressed.
    if (watched == ui->Image2 || handle != resizeHandles_.end()) {
        if (press)
            ZoomMouseDown(control, mouse->button(), p.x(), p.y());
        else if (type == QEvent::MouseMove)
            ZoomMouseMove(control, mouse->buttons(), mouse->modifiers(), p.x(), p.y());
        else
            ZoomMouseUp(control);
        return true;
    }
    if (watched == ui->Shape2 || watched == ui->Shape3) {
        // Adding the widget's position gives its parent's coordinates, in which Shape4MouseMove
        // moves Shape3; Shape2 itself lies at (0,0) over the whole page while resizing.
        const QPoint onPage = p + control->pos();
        if (press)
            Shape4MouseDown(mouse->button(), onPage.x(), onPage.y());
        else if (type == QEvent::MouseMove)
            Shape4MouseMove(onPage.x(), onPage.y());
        else
            Shape4MouseUp();
        return true;
    }
    return false;
}

void TForm1::OpenPopupMenu(QMenu* menu, QWidget* control, QPoint pos) {
    // exec runs a modal loop, and a chosen item's triggered slot runs inside it, so a code it
    // stores is already set when exec returns.
    menu->exec(control->mapToGlobal(pos));
    // The chosen item has run; what it changed is painted before the caller goes on.
    QCoreApplication::processEvents();
}

// Context for drawing the text box at bounds in view pixels. The font height is the unscaled
// height times ViewScale, truncated: 20 at scale 1.5 gives 30, and at 0.33 gives 6. The box colour
// is RichEdit1's Base colour.
TTextRenderContext TForm1::TextBoxContext(const QRect& bounds) const {
    TTextRenderContext context;
    context.ViewScale = page_.ViewScale;
    context.PagePixels = QSize(QuickRep1.PixelWidth(), QuickRep1.PixelHeight());
    context.Box.Bounds = bounds;
    context.Box.Lines = RichEditLines();
    context.Box.Font = RichEditFont();
    context.Box.Font.Height = Trunc(unscaledFontHeight_ * page_.ViewScale);
    context.Box.Alignment = RichEditAlignment();
    context.Box.Color = ToColorRef(ui->RichEdit1->palette().color(QPalette::Base));
    return context;
}

// ---------------------------------------------------------------------------------------
// Dragging the working element

void TForm1::Image1MouseDown(Qt::MouseButton button, int x, int y) {
    // No drag and no menu while printing.
    if (PrintRunning)
        return;
    ui->Image1->raise();
    if (button == Qt::RightButton) {
        OpenPopupMenu(ui->PopupMenu2, ui->Image1, QPoint(x, y));
        return;
    }
    // Every button but the right focuses the page, even one that then starts nothing.
    FocusPage();
    if (button != Qt::LeftButton)
        return;
    ShowLayerToolbar(false);
    // The preview is drawn once in the pdsCacheLayers state; every DrawPreviewWindow call of the
    // drag then runs in pdsDragging, until Image1MouseUp sets pdsNormal again.
    preview_.PreviewDragState = pdsCacheLayers;
    DrawPreviewWindow();
    preview_.PreviewDragState = pdsDragging;
    // Kept in Image1's coordinates; each move's offset from it is added to Image1's position.
    DragStart = QPoint(x, y);
    SelectFirstPosition();
    // The cursor shape is the drag flag that PageMouseEvent, Image1MouseMove and Image1MouseUp
    // test.
    ui->Image1->setCursor(DragCursor);
    // The page box keeps the mouse for the whole drag, also off the window, as Image1
    // cannot once it is hidden.
    ui->PaintBox1->grabMouse(QCursor(DragCursor));
    page_.ElementDragging = true;
    ::DrawWorkingElementOnPage(ui->Image1, true);
    // Where the element is shown on the page bitmaps; the first step erases it from there, and
    // each later step erases the place the last step drew.
    dragShown_ = ui->Image1->geometry();
    DragEnded = false;
    // Stays 0 for a plain click, so the release then leaves PageChanged as it was.
    DragMoveCount = 0;
}

void TForm1::Image1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (DragEnded || ui->Image1->cursor().shape() != DragCursor)
        return;
    // A move reported at the press point before any step counts as no move: a plain click neither
    // hides Image1 nor marks the page changed.
    if (QPoint(x, y) == DragStart && DragMoveCount == 0)
        return;
    if (!ui->Image1->isHidden()) {
        ui->Image1->hide();
        // Lets the page repaint without Image1 before the first step; it may also deliver the
        // button release, which sets DragEnded.
        QCoreApplication::processEvents();
        if (DragEnded)
            return; // the button came up meanwhile: the element was dropped where it was
    }
    const TLayer& element = document_.Layers[0];
    const bool figure = element.LayerType == lkFigure;
    QRect changed;
    // Images and text are erased from the page bitmaps at every move; a figure is erased inside
    // DrawDragStep, so a figure step skipped below leaves its last drawing in place.
    if (!figure) {
        changed = EraseDraggedElement(page_.Bitmaps, dragShown_);
        dragShown_ = QRect();
    }
    // A transparent picture follows only while the left button is down; without it the move stops
    // after the erase.
    if (hasTransparentSource(element) && !(buttons & Qt::LeftButton))
        return;
    // Image1's position plus the pointer's offset from the press: Image1 at x 100, DragStart.x 10
    // and pointer x 25 give 115. The sum is made in 64 bits before LimitedPlacedPoint applies the
    // placing limit for this ViewScale.
    ui->Image1->move(LimitedPlacedPoint(std::int64_t(ui->Image1->x()) + x - DragStart.x(),
                                        std::int64_t(ui->Image1->y()) + y - DragStart.y(), page_.ViewScale));
    ++DragMoveCount;
    // A figure's look depends on the page below it; it is drawn anew at each step unless
    // a drawing is still under way.
    if (figure && document_.FigureDrawing == 1)
        return;
    // The erased place and the new one are united, so only that rectangle of the page box is
    // repainted.
    changed |= DrawDragStep(ui->Image1->geometry());
    ui->PaintBox1->update(changed);
    DrawPreviewWindow();
}

// Draws the element at to on the page bitmaps for one drag step and returns the page area to
// repaint: the erased old place united with the new one. dragShown_ is left at to, or empty when a
// figure was erased but not drawn.
QRect TForm1::DrawDragStep(const QRect& to) {
    TPageBitmaps& page = page_.Bitmaps;
    const TLayer& element = document_.Layers[0];
    QRect changed;
    if (element.LayerType == lkFigure) {
        changed = EraseDraggedElement(page, dragShown_);
        dragShown_ = QRect();
        if (!isDrawnFigure(element))
            return changed;
        try {
            TFigureSources sources;
            sources.PageImage = &page.PageImage;
            QImage& picture = page.ElementDragBitmap;
            // The figure is drawn at its full size into ElementDragBitmap, with the page image as
            // its source and to as its place on the view; it then reaches the page through
            // PlaceDraggedElement below like any other element.
            DrawFigure(document_, picture, 0, 0, picture.width(), picture.height(), 0, 1.0, double(page_.ViewScale),
                       fkWorkingView, to.x(), to.y(), sources);
        } catch (const Exception& e) {
            qCWarning(lcPageMouse) << "dragged figure not drawn:" << e.Message();
            return changed;
        }
    } else if (hasTransparentSource(element)) {
        try {
            // A step whose pointer has moved on ends its metafile there: the next step draws
            // the picture where the pointer is now, and the drop draws it whole.
            const TMetafileStop movedOn([from = QCursor::pos()] { return QCursor::pos() != from; });
            DrawWorkingTransparentSource(document_, page.PageDisplay, to);
        } catch (const Exception& e) {
            qCWarning(lcPageMouse) << "dragged picture not drawn:" << e.Message();
        }
        dragShown_ = to;
        // Only the part of to that lies inside the page display is reported as changed.
        return changed | (to & page.PageDisplay.rect());
    }
    dragShown_ = to;
    return changed | PlaceDraggedElement(page, to);
}

void TForm1::Image1MouseUp(Qt::MouseButton, int, int) {
    // A release with no drag under way does nothing.
    if (ui->Image1->cursor().shape() != DragCursor)
        return;
    // Set first: an Image1MouseMove still inside its processEvents sees it on return and stops.
    DragEnded = true;
    if (DragMoveCount > 0)
        document_.PageChanged = true;
    ui->Image1->unsetCursor();
    ui->PaintBox1->releaseMouse();
    page_.ElementDragging = false;
    const TLayer& element = document_.Layers[0];
    if (hasTransparentSource(element)) {
        try {
            // The source is laid over the page beneath its new place, framed and shown on Image1,
            // because such a picture shows the page through it.
            QImage picture = WorkingSourceOverPage(document_, page_.Bitmaps.PageImage, ui->Image1->geometry());
            DrawWorkingElementFrame(picture);
            ShowOnImage1(ui->Image1, std::move(picture));
        } catch (const Exception& e) {
            qCWarning(lcPageMouse) << "dropped picture not drawn:" << e.Message();
        }
    } else {
        // A figure is drawn over the page at its new place, an image from its source.
        ::RenderWorkingElement();
    }
    // Image1 was hidden from the first step on; it comes back at the place the drag left it, and
    // the whole page box is repainted.
    ui->Image1->show();
    ui->PaintBox1->update();
    preview_.PreviewDragState = pdsNormal;
    UpdateHiddenLayerMenus();
    ShowLayerToolbar(true);
}

void TForm1::Image1DblClick() {}

// ---------------------------------------------------------------------------------------
// Clicks on the page and the layer menu

void TForm1::PaintBox1MouseDown(Qt::MouseButton button, int x, int y) {
    // Middle clicks, and any click while printing, in resize mode, while opening several files or
    // while bringing up layers, are ignored.
    if (button == Qt::MiddleButton || PrintRunning || ResizeMode || OpeningSeveral || BringingUpLayers)
        return;
    const QPoint at(x, y);
    // In the combined preview a right click only opens the layer menu, with no layer chosen, and a
    // left click does nothing.
    if (CombinedPreviewMode) {
        if (button == Qt::RightButton)
            OpenPopupMenu(ui->PopupMenu1, ui->PaintBox1, at);
        return;
    }
    // One page press can be marked to be swallowed; the flag clears on the first press, whatever
    // its button.
    if (IgnoreNextPageClick) {
        IgnoreNextPageClick = false;
        return;
    }
    // n is the number of the layer under the point; 0 means no layer was hit.
    const int n = HitTestLayers(document_.Layers, at);
    if (n == 0) {
        if (button == Qt::RightButton)
            OpenPopupMenu(ui->PopupMenu4, ui->PaintBox1, at);
        return;
    }
    if (button == Qt::LeftButton) {
        SelectLayer(document_, *this, n);
        FocusPage();
        return;
    }
    if (button != Qt::RightButton)
        return;
    // The menu shows the figure and window items only where the layer's type allows them.
    const TLayerMenuItems items = LayerMenuItemsFor(document_.Layers[n].LayerType);
    ui->E6->setVisible(items.EditFigure);
    ui->W4->setVisible(items.OpenInWindow);
    // The menu's slots only store a code; it is read after the modal menu closes and reset, so the
    // next menu starts from -1. A menu closed without a choice leaves -1, which
    // RunLayerPopupAction ignores.
    LayerPopupAction = -1;
    OpenPopupMenu(ui->PopupMenu1, ui->PaintBox1, at);
    const int code = LayerPopupAction;
    LayerPopupAction = -1;
    RunLayerPopupAction(n, code);
}

// Acts on a layer menu code for layer n: 1 selects it, 2 removes it from the page, 3 sets
// FigureDialogTarget to n before E3Click, 4 opens it in another window; any other code does
// nothing.
void TForm1::RunLayerPopupAction(int n, int code) {
    switch (code) {
    case 1:
        SelectLayer(document_, *this, n);
        FocusPage();
        break;
    case 2: {
        RemoveLayerFromPage(document_, n);
        RecomposePage();
        // These pictures show the page beneath them, which has just changed.
        const TLayer& element = document_.Layers[0];
        if (element.LayerType == lkFigure || hasTransparentSource(element))
            ::RenderWorkingElement();
        DrawPreviewWindow();
        // The layer count has gone down by one.
        UpdateStatusBar();
        break;
    }
    case 3:
        FigureDialogTarget = n;
        E3Click();
        break;
    case 4:
        OpenLayerInWindow(n);
        break;
    default:
        break;
    }
}

void TForm1::OpenLayerInWindow(int n) {
    const TLayer& layer = document_.Layers[n];
    QString source;
    // The layer is copied into the work folder; an empty result means it could not be copied, and
    // source then holds the path the name is built from.
    const QString copy = CopyLayerForWindow(AppFolders().WorkFolder, n, layer, &source);
    const QString name = ShownLayerName(layer, copy.isEmpty() ? source : copy);
    if (copy.isEmpty()) {
        // The error names the layer by its source path, since no copy exists.
        ShowError(name + QStringLiteral("は開けません。"));
        return;
    }
    OpenWithDesktop(copy, name);
}

// These slots only record a code for PaintBox1MouseDown. In resize mode F1 and Delete2 are rebound
// to BitBtn4Click and BitBtn1Click, and FinishResizeMode binds them back.
void TForm1::F1Click() { LayerPopupAction = 1; }
void TForm1::Delete2Click() { LayerPopupAction = 2; }
void TForm1::E6Click() { LayerPopupAction = 3; }
void TForm1::W4Click() { LayerPopupAction = 4; }

// ---------------------------------------------------------------------------------------
// Resize mode

void TForm1::BindLayerMenuItem(QAction* item, const QString& caption, void (TForm1::*handler)()) {
    // Drops every triggered connection of the item, to any receiver, so exactly one handler stays
    // bound after each swap.
    disconnect(item, &QAction::triggered, nullptr, nullptr);
    connect(item, &QAction::triggered, this, handler);
    item->setText(caption);
}

void TForm1::Z1Click() {
    // No entry while already resizing, and nothing to resize without a working element caption.
    if (ResizeMode || document_.ElementCaption.isEmpty())
        return;
    ShowLayerToolbar(false);
    ui->E6->setVisible(false);
    ui->W4->setVisible(false);
    SelectFirstPosition();
    // Shape2 covers the whole page box and takes the presses that move the frame.
    ui->Shape2->setGeometry(0, 0, ui->PaintBox1->width(), ui->PaintBox1->height());
    ui->Shape2->show();
    ui->Image2->setScaledContents(false);

    const TLayer& element = document_.Layers[0];
    QImage& work = document_.WorkBitmap;
    const QRect bounds = ui->Image1->geometry();
    // Text is rendered over the page into WorkBitmap at the element's current bounds, and the
    // editor is hidden while the picture stands in for it.
    if (element.LayerType == lkText) {
        try {
            RenderTextLayer(document_, TextBoxContext(bounds), work, &page_.Bitmaps.PageImage, bounds.width(),
                            bounds.height(), 0, true, trmPage);
        } catch (const Exception& e) {
            qCWarning(lcPageMouse) << "text not drawn for resizing:" << e.Message();
        }
        ui->RichEdit1->hide();
    } else {
        // Figures and transparent pictures are shown over the page as the view has them;
        // another image as it was rendered, without its frame.
        QImage picture;
        // A plain image reads its rendered file from the work folder; when that fails, and for
        // figures and transparent pictures, Image1's current pixmap is used instead.
        if (element.LayerType == lkImage && !hasTransparentSource(element)) {
            try {
                picture = ReadBmpFile(WorkingViewFileName(AppFolders().WorkFolder));
            } catch (const Exception& e) {
                qCWarning(lcPageMouse) << "Image1.bmp not read:" << e.Message();
            }
        }
        if (picture.isNull())
            picture = ui->Image1->pixmap().toImage();
        // WorkBitmap becomes the picture that resize mode shows and that ApplyResizeMode keeps.
        work = picture.convertToFormat(QImage::Format_BGR888);
    }
    // Image2 takes Image1's place at the same bounds, and Shape3 frames the same rectangle.
    ui->Image2->setGeometry(bounds);
    ui->Image2->setPixmap(QPixmap::fromImage(work));
    ui->Image2->show();
    ui->Image1->hide();
    ui->Shape3->setGeometry(bounds);
    ui->Shape3->show();
    PlaceResizeHandles();
    for (int i = 1; i <= 8; ++i)
        resizeHandles_[std::size_t(i)]->show();
    // Stacked from the bottom: Image2, Shape3, Shape2, then the handles, so the handles take
    // sizing presses and Shape2 every other press on the page.
    ui->Image2->raise();
    ui->Shape3->raise();
    ui->Shape2->raise();
    for (int i = 1; i <= 8; ++i)
        resizeHandles_[std::size_t(i)]->raise();

    // The two buttons get the resize-mode captions and icons; FinishResizeMode puts back the open
    // and print ones.
    EnableMainControls(false);
    ui->BitBtn4->setText(QStringLiteral("OK"));
    ui->BitBtn4->setIcon(ToolIcon(QStringLiteral("ok")));
    ui->BitBtn4->setFocus();
    ui->BitBtn1->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    ui->BitBtn1->setIcon(ToolIcon(QStringLiteral("cancel")));
    DraggedHandle = 0;
    // The status hint tells how Shift with a diagonal move behaves under the DiagonalMoveFixRatio
    // option.
    ui->StatusBar1->showMessage(AppOptions().DiagonalMoveFixRatio == 1 ? QStringLiteral("Shift + 斜め移動で大きさ自由変更")
                                                                        : QStringLiteral("Shift + 斜め移動で縦横比を固定"));
    BindLayerMenuItem(ui->F1, QStringLiteral("決定(&Y)"), &TForm1::BitBtn4Click);
    BindLayerMenuItem(ui->Delete2, QStringLiteral("キャンセル(&N)"), &TForm1::BitBtn1Click);
    // Set last, so the guards that test ResizeMode see it only once everything is shown.
    ResizeMode = true;
}

// Moves each handle to its place on Shape3's current frame; it runs after every change of the
// frame, so the handles follow it.
void TForm1::PlaceResizeHandles() {
    const TFrame frame = TFrame::Of(ui->Shape3->geometry());
    for (int i = 1; i <= 8; ++i) {
        QFrame* handle = resizeHandles_[std::size_t(i)];
        handle->move(ResizeHandlePosition(frame, i, handle->size()));
    }
}

void TForm1::PaintResizeFrame() {
    // Dash-dot-dot in not-xor: the frame inverts what lies beneath, so it shows on any
    // picture.
    QPainter painter(ui->Shape3);
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(Qt::black, 0, Qt::DashDotDotLine));
    painter.setBrush(Qt::NoBrush);
    // Width - 1 and height - 1 keep the right and bottom lines inside the widget.
    painter.drawRect(0, 0, ui->Shape3->width() - 1, ui->Shape3->height() - 1);
}

void TForm1::ZoomMouseDown(QWidget* sender, Qt::MouseButton button, int x, int y) {
    if (!ResizeMode)
        return;
    if (button == Qt::RightButton) {
        OpenPopupMenu(ui->PopupMenu1, sender, QPoint(x, y));
        return;
    }
    const auto handle = std::find(resizeHandles_.begin() + 1, resizeHandles_.end(), sender);
    // A press on Image2 leaves DraggedHandle at 0, so the moves that follow size nothing.
    DraggedHandle = handle == resizeHandles_.end() ? 0 : int(handle - resizeHandles_.begin());
    // The frame's size at the press, which HoldsAspectRatio and DragResizeHandle take as the ratio
    // to keep.
    GrabSize = ui->Shape3->size();
    page_.HandleDragging = true;
    ::DrawWorkingElementOnPage(ui->Image2, false);
}

void TForm1::ZoomMouseMove(QWidget* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
    const auto handle = std::find(resizeHandles_.begin() + 1, resizeHandles_.end(), sender);
    // Every move over a handle sets its cursor again from the table.
    if (handle != resizeHandles_.end())
        sender->setCursor(HandleCursors[handle - resizeHandles_.begin()]);
    // Only the handle that was pressed drives the frame, and only while the button that pressed it
    // is held.
    if (!page_.HandleDragging || DraggedHandle == 0 || sender != resizeHandles_[std::size_t(DraggedHandle)])
        return;
    const QPoint pointer(sender->x() + x, sender->y() + y);
    // The handle is centred on the pointer, given in the handles' parent's coordinates.
    sender->move(pointer.x() - sender->width() / 2, pointer.y() - sender->height() / 2);
    const QPoint centre(sender->x() + sender->width() / 2, sender->y() + sender->height() / 2);
    const bool holdRatio = HoldsAspectRatio(shift, buttons, AppOptions().DiagonalMoveFixRatio == 1, GrabSize);
    const TFrame previous = TFrame::Of(ui->Shape3->geometry());
    const TFrame dragged = DragResizeHandle(previous, DraggedHandle, centre, pointer, GrabSize, holdRatio);
    // The dragged frame is checked against the previous one and the longest side MaxElementSide
    // allows at this ViewScale.
    ui->Shape3->setGeometry(LimitResizeFrame(previous, dragged, DraggedHandle, MaxElementSide(page_.ViewScale)).Rect());
    PlaceResizeHandles();
}

void TForm1::ZoomMouseUp(QWidget*) {
    if (!page_.HandleDragging)
        return;
    ui->Image2->setGeometry(ui->Shape3->geometry());
    DraggedHandle = 0;
    page_.HandleDragging = false;
    // Drawn with resized true, so a plain image is stretched anew to the frame's size.
    RenderResizePicture(true);
    ui->PaintBox1->update();
    ui->Image2->show();
    for (int i = 1; i <= 8; ++i)
        resizeHandles_[std::size_t(i)]->raise();
}

// Redraws Image2 for its current geometry. Text, figures and transparent pictures show the page
// beneath them and are redrawn whenever the frame moves or is sized; a plain image is stretched
// again only when resized. A figure's picture goes only to Image2, while text always rewrites
// WorkBitmap and the other two only when resized.
void TForm1::RenderResizePicture(bool resized) {
    const TLayer& element = document_.Layers[0];
    const QRect frame = ui->Image2->geometry();
    const int w = frame.width(), h = frame.height();
    QImage& work = document_.WorkBitmap;
    try {
        if (element.LayerType == lkText) {
            ui->Image2->clear();
            RenderTextLayer(document_, TextBoxContext(frame), work, &page_.Bitmaps.PageImage, w, h, 0, true, trmPage);
            ui->Image2->setPixmap(QPixmap::fromImage(work));
        } else if (element.LayerType == lkFigure) {
            ui->Image2->clear();
            QImage picture = NewPageBitmap(w, h);
            if (isDrawnFigure(element)) {
                TFigureSources sources;
                sources.PageImage = &page_.Bitmaps.PageImage;
                DrawFigure(document_, picture, 0, 0, w, h, 0, 1.0, double(page_.ViewScale), fkWorkingView, frame.x(),
                           frame.y(), sources);
            }
            ui->Image2->setPixmap(QPixmap::fromImage(picture));
        } else if (hasTransparentSource(element)) {
            const QImage picture = WorkingSourceOverPage(document_, page_.Bitmaps.PageImage, frame);
            if (resized)
                work = picture;
            ui->Image2->setPixmap(QPixmap::fromImage(picture));
        } else if (resized) {
            work = NewPageBitmap(w, h);
            // The source is stretched into w by h from its JPEG or its bitmap, as the working
            // layer's CgType says.
            if (element.CgType == fkJpeg)
                StretchJpeg(work, 0, 0, w, h, document_.WorkingImage.Jpeg, rop::SRCCOPY, true);
            else
                StretchGraphic(work, 0, 0, w, h, document_.WorkingImage.Bmp, rop::SRCCOPY, true);
            ui->Image2->setPixmap(QPixmap::fromImage(work));
        }
    } catch (const Exception& e) {
        qCWarning(lcPageMouse) << "resized picture not drawn:" << e.Message();
    }
}

void TForm1::Shape4MouseDown(Qt::MouseButton button, int x, int y) {
    if (!ResizeMode)
        return;
    if (button == Qt::RightButton) {
        OpenPopupMenu(ui->PopupMenu1, ui->Shape2, QPoint(x, y));
        return;
    }
    // The press point and the frame's position are kept; each move adds the pointer's offset from
    // one to the other.
    FrameMoveStart = QPoint(x, y);
    frameMoveOrigin_ = ui->Shape3->pos();
    ::DrawWorkingElementOnPage(ui->Image2, false);
    // The frame and handles are lifted over Shape2, and Shape3 routes its presses to these same
    // handlers.
    ui->Shape3->raise();
    for (int i = 1; i <= 8; ++i)
        resizeHandles_[std::size_t(i)]->raise();
    page_.FrameMoving = true;
}

void TForm1::Shape4MouseMove(int x, int y) {
    if (!ResizeMode || !page_.FrameMoving)
        return;
    // Origin (50,60), press (70,80) and pointer (90,75) place the frame at (70,55), before
    // LimitedPlacedPoint applies the placing limit for this ViewScale.
    ui->Shape3->move(LimitedPlacedPoint(std::int64_t(x) + frameMoveOrigin_.x() - FrameMoveStart.x(),
                                        std::int64_t(y) + frameMoveOrigin_.y() - FrameMoveStart.y(), page_.ViewScale));
    PlaceResizeHandles();
}

void TForm1::Shape4MouseUp() {
    if (!ResizeMode || !page_.FrameMoving)
        return;
    ui->Image2->setGeometry(ui->Shape3->geometry());
    page_.FrameMoving = false;
    // Drawn with resized false: only the pictures that show the page beneath them change when the
    // frame only moved.
    RenderResizePicture(false);
    // The stacking Z1Click set up comes back, with Shape2 over the frame again.
    ui->Image2->raise();
    ui->Shape3->raise();
    ui->Shape2->raise();
    for (int i = 1; i <= 8; ++i)
        resizeHandles_[std::size_t(i)]->raise();
    ui->Image2->show();
    ui->PaintBox1->update();
}

void TForm1::ApplyResizeMode() {
    document_.PageChanged = true;
    // Image1 takes the frame's geometry below and stretches its picture to fill it.
    ui->Image1->setScaledContents(true);
    // A handle that moved the left or top edge may have carried it past the limit.
    const QRect frame = ui->Image2->geometry();
    ui->Image1->setGeometry(QRect(LimitedPlacedPoint(frame.x(), frame.y(), page_.ViewScale), frame.size()));
    EndResizeMode();
}

void TForm1::CancelResizeMode() {
    // Image1's geometry is not changed in resize mode, so cancelling only has to bring back
    // WorkBitmap from the rendered file.
    try {
        document_.WorkBitmap = ReadBmpFile(WorkingViewFileName(AppFolders().WorkFolder));
    } catch (const Exception& e) {
        // Without its rendering the element keeps the picture its view shows.
        qCWarning(lcPageMouse) << "Image1.bmp not read, the view keeps its picture:" << e.Message();
        FinishResizeMode(false);
        return;
    }
    FinishResizeMode(true);
}

void TForm1::EndResizeMode() { FinishResizeMode(true); }

// Leaves resize mode: figures and transparent pictures are rendered anew, and a plain image with
// newPicture writes WorkBitmap to the work file and shows it framed on Image1; then the resize
// widgets are hidden and the button captions, menu bindings and the page come back.
void TForm1::FinishResizeMode(bool newPicture) {
    const TLayer& element = document_.Layers[0];
    if (element.LayerType == lkFigure || hasTransparentSource(element)) {
        ::RenderWorkingElement();
    } else if (element.LayerType == lkImage && newPicture) {
        WriteCacheBitmap(WorkingViewFileName(AppFolders().WorkFolder), document_.WorkBitmap);
        QImage framed = document_.WorkBitmap;
        DrawWorkingElementFrame(framed);
        ShowOnImage1(ui->Image1, std::move(framed));
    }
    ui->Image1->show();
    EnableMainControls(true);
    for (QWidget* w : {static_cast<QWidget*>(ui->Image2), static_cast<QWidget*>(ui->Shape2),
                       static_cast<QWidget*>(ui->Shape3)})
        w->hide();
    for (int i = 1; i <= 8; ++i)
        resizeHandles_[std::size_t(i)]->hide();
    ui->BitBtn4->setText(QStringLiteral("開く"));
    ui->BitBtn4->setIcon(ToolIcon(QStringLiteral("open")));
    ui->BitBtn1->setText(QStringLiteral("印刷"));
    ui->BitBtn1->setIcon(ToolIcon(QStringLiteral("print")));
    // Text goes back to its editor, placed at Image1's final geometry.
    if (element.LayerType == lkText) {
        ui->RichEdit1->setEnabled(true);
        ui->RichEdit1->setGeometry(ui->Image1->geometry());
        ui->RichEdit1->show();
        ui->Image1->hide();
    }
    BindLayerMenuItem(ui->F1, QStringLiteral("前面に移動(&F)"), &TForm1::F1Click);
    BindLayerMenuItem(ui->Delete2, QStringLiteral("削除(&D)"), &TForm1::Delete2Click);
    // The size list is set to UnevenSizeText, as ResizeWorkingElementStep does after any free
    // sizing.
    SelectComboText(ui->ComboBox1, UnevenSizeText);
    // Cleared before the page is recomposed and redrawn, so those calls see the normal mode.
    ResizeMode = false;
    RecomposePage();
    DrawPreviewWindow();
    UpdateStatusBar();
    UpdateHiddenLayerMenus();
    ShowLayerToolbar(true);
    FocusPage();
    ResumeHandovers();
}

// ---------------------------------------------------------------------------------------
// The wheel

void TForm1::FormMouseWheelDown(Qt::KeyboardModifiers shift, QPoint mousePos, bool& handled) {
    // +1 scrolls the page down or shrinks or grows the element by one step, as MouseWheel decides.
    MouseWheel(+1, shift, mousePos);
    handled = true;
}

void TForm1::FormMouseWheelUp(Qt::KeyboardModifiers shift, QPoint mousePos, bool& handled) {
    MouseWheel(-1, shift, mousePos);
    handled = true;
}

void TForm1::MouseWheel(int direction, Qt::KeyboardModifiers shift, QPoint mousePos) {
    // A scroll that has begun goes on while the pointer stays put, even when the page
    // brings the element under it.
    if (mousePos != wheel_.LastScrollPoint && IsWheelOverElement(centralWidget()->mapFromGlobal(mousePos)) == 1) {
        // The point is forgotten, so the next notch is tested against the element again even at
        // the same place.
        wheel_.LastScrollPoint = QPoint(-1, -1);
        ResizeWorkingElementStep(direction, shift);
        return;
    }
    QScrollBar* bar = ui->ScrollBox1->verticalScrollBar();
    // 48 pixels per notch: a bar at 200 turned up once goes to 152.
    bar->setValue(bar->value() + 48 * direction);
    wheel_.LastScrollPoint = mousePos;
}

int TForm1::IsWheelOverElement(QPoint clientPos) {
    // No wheel sizing in resize mode or when the WheelMode option is 0.
    if (ResizeMode || AppOptions().WheelMode == 0)
        return 0;
    const QPoint onPage = ui->NkTransparent1->mapFrom(centralWidget(), clientPos);
    // For a text element the editor's geometry is the element's bounds, since Image1 may be
    // hidden.
    const QRect element =
        document_.Layers[0].LayerType == lkText ? ui->RichEdit1->geometry() : ui->Image1->geometry();
    return WheelOverElement(wheel_, element, onPage) ? 1 : 0;
}

void TForm1::ResizeWorkingElementStep(int direction, Qt::KeyboardModifiers shift) {
    // With neither the picture nor the editor shown there is nothing to size.
    if (ui->Image1->isHidden() && ui->RichEdit1->isHidden())
        return;
    // The step is read from the settings by modifier, with fallbacks Shift 1, Ctrl 100 and none 5;
    // Shift wins when both keys are held.
    const auto [key, fallback] = shift & Qt::ShiftModifier     ? std::pair{"MouseWheelZoomShift", 1}
                                 : shift & Qt::ControlModifier ? std::pair{"MouseWheelZoomCtrl", 100}
                                                               : std::pair{"MouseWheelZoom", 5};
    const int step = WheelStepPixels(ReadIniInteger(SettingsSection, QLatin1String(key), fallback), page_.ViewScale);
    // A step that comes to 0 pixels at this ViewScale changes nothing.
    if (step == 0)
        return;
    const TLayer& element = document_.Layers[0];
    const TWorkingImage& image = document_.WorkingImage;
    const QSize source = element.CgType == fkJpeg ? QSize(image.Jpeg.Width(), image.Jpeg.Height())
                                                  : QSize(image.Bmp.Width(), image.Bmp.Height());
    const bool text = element.LayerType == lkText;
    const QSize current = text ? ui->RichEdit1->size() : ui->Image1->size();
    const QSize size = WheelResizedSize(element.LayerType, current, direction * step, source, page_.ViewScale);
    // Image1 is sized for every kind, so it stays in step with the editor that shows text.
    ui->Image1->resize(size);
    if (text)
        ui->RichEdit1->resize(size);
    else
        ::RenderWorkingElement();
    document_.PageChanged = true;
    // The layer toolbar is shown again for text and figures, the kinds whose size it reflects.
    if (element.LayerType == lkText || element.LayerType == lkFigure)
        ShowLayerToolbar(true);
    SelectComboText(ui->ComboBox1, UnevenSizeText);
    FitPreviewToWindow();
    UpdateStatusBar();
}
