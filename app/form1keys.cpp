// The keys the main window handles itself: colour undo and redo, resize mode's apply and
// cancel, scrolling, delete, the context-menu key, help, and moving or resizing the
// working element with the arrow, Home and End keys. The window sees every key before
// the focused control does; only the movement keys are kept from it.

#include "form1.h"

#include "app/pageview.h"
#include "app/previewwindow.h"
#include "document/keyboard.h"
#include "settings/layerlimits.h"
#include "document/pagebitmaps.h"
#include "document/pagedisplay.h"
#include "platform/richedit.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>

namespace {

// Sees each key of the main window once, at its first receiver, before that receiver
// does: the class library's key preview and child-key message.
class TKeyPreview final : public QObject {
public:
    explicit TKeyPreview(TForm1& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &form_)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : widget != &form_)
            return false;
        return form_.KeyPreview(*static_cast<QKeyEvent*>(event));
    }

private:
    TForm1& form_;
};

bool exactly(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifiers wanted) {
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == wanted;
}

} // namespace

void TForm1::ConnectKeyboard() { qApp->installEventFilter(new TKeyPreview(*this)); }

bool TForm1::KeyPreview(const QKeyEvent& event) {
    if (CMChildKey(event.key(), event.modifiers()))
        return true;
    FormKeyDown(event.key(), event.modifiers());
    return false;
}

int TForm1::CheckedUndoItem(int& listed) const {
    listed = 0;
    int checked = ui->UndoFile->isChecked() ? 0 : -1;
    // Created in pairs: item k of U1, then item k of U2.
    for (int i = 0; i < undoItems_.size(); i += 2) {
        const QAction* item = undoItems_[i];
        if (!item->isVisible())
            break;
        ++listed;
        if (item->isChecked())
            checked = listed;
    }
    return checked;
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Undo and redo over the undo items.
    if (ui->U1->menuAction()->isEnabled()) {
        const bool undo = key == Qt::Key_Z && exactly(shift, Qt::ControlModifier);
        const bool redo = (key == Qt::Key_Y && exactly(shift, Qt::ControlModifier)) ||
                          (key == Qt::Key_Z && exactly(shift, Qt::ControlModifier | Qt::ShiftModifier));
        if (undo || redo) {
            int listed = 0;
            const int checked = CheckedUndoItem(listed);
            const int target = UndoKeyTarget(checked, listed, redo);
            if (target == 0) {
                UndoFileClick();
                return;
            }
            if (target > 0) {
                Undo1Click(target);
                return;
            }
        }
    }

    const int s = PageKeyStep(exactly(shift, Qt::ShiftModifier));
    QScrollBar* vertical = ui->ScrollBox1->verticalScrollBar();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ResizeMode)
            BitBtn4Click();
        break;
    case Qt::Key_Escape:
        if (ResizeMode)
            BitBtn1Click();
        break;
    case Qt::Key_PageUp:
        vertical->setValue(vertical->value() - s);
        break;
    case Qt::Key_PageDown:
        vertical->setValue(vertical->value() + s);
        break;
    case Qt::Key_Delete:
        // The tables that these modes walk must not change under them.
        if (ResizeMode || PrintRunning || CombinedPreviewMode || BringingUpLayers || OpeningSeveral)
            break;
        if (qobject_cast<TRichEdit*>(QApplication::focusWidget()))
            break;
        Delete3Click();
        QThread::msleep(500);
        break;
    case Qt::Key_Menu: {
        if (ResizeMode || CombinedPreviewMode)
            break;
        QMenu* menu = ui->PopupMenu4;
        if (!exactly(shift, Qt::ControlModifier) && ui->RichEdit1->isVisible())
            menu = ui->PopupMenu3;
        else if (!exactly(shift, Qt::ControlModifier) && ui->Image1->isVisible())
            menu = ui->PopupMenu2;
        const QPoint at = ui->ScrollBox1->pos() + QPoint(2, 2);
        OpenPopupMenu(menu, centralWidget(), at);
        break;
    }
    case Qt::Key_F1:
        Help2Click();
        break;
    default:
        break;
    }
}

bool TForm1::CMChildKey(int key, Qt::KeyboardModifiers modifiers) {
    if (CombinedPreviewMode)
        return false;
    // The movement keys act only while the focus sits on a button, as after a click on
    // the working element; in the text box or a list they belong to that control.
    if (!qobject_cast<QPushButton*>(QApplication::focusWidget()))
        return false;
    if (ResizeMode)
        return false;
    // The key's own modifiers are the keyboard's state as the key went down.
    const bool shift = modifiers & Qt::ShiftModifier;
    QLabel* image1 = ui->Image1;
    // A resize step marks the page changed itself, and only when it resized.
    const auto moveTo = [&](std::int64_t x, std::int64_t y) {
        image1->move(LimitedPlacedPoint(x, y, page_.ViewScale));
        document_.PageChanged = true;
    };
    switch (key) {
    case Qt::Key_End:
        ResizeWorkingElementStep(+1, modifiers);
        break;
    case Qt::Key_Home:
        ResizeWorkingElementStep(-1, modifiers);
        break;
    case Qt::Key_Left:
        moveTo(std::int64_t(image1->x()) - ArrowKeyStep(shift, page_.ViewScale, image1->x(), lastHalfStepX_), image1->y());
        break;
    case Qt::Key_Right:
        moveTo(std::int64_t(image1->x()) + ArrowKeyStep(shift, page_.ViewScale, image1->x(), lastHalfStepX_), image1->y());
        break;
    case Qt::Key_Up:
        moveTo(image1->x(), std::int64_t(image1->y()) - ArrowKeyStep(shift, page_.ViewScale, image1->y(), lastHalfStepY_));
        break;
    case Qt::Key_Down:
        moveTo(image1->x(), std::int64_t(image1->y()) + ArrowKeyStep(shift, page_.ViewScale, image1->y(), lastHalfStepY_));
        break;
    default:
        return false;
    }

    const TLayer& element = document_.Layers[0];
    if (element.LayerType == lkFigure) {
        ::RenderWorkingElement(false);
        ui->PaintBox1->repaint();
        image1->repaint();
        ShowLayerToolbar(true);
    } else if (element.LayerType == lkImage && HasTransparentSource(element)) {
        TPageBitmaps& bitmaps = page_.Bitmaps;
        try {
            bitmaps.ElementDragBitmap = WorkingSourceOverPage(document_, bitmaps.PageImage, image1->geometry());
            QImage picture = bitmaps.ElementDragBitmap;
            DrawWorkingElementFrame(picture);
            bitmaps.ElementDragBitmap = picture;
            ComposeDragDisplay(bitmaps, image1->x(), image1->y());
            page_.PaintDisplayOnce = true;
            ui->PaintBox1->repaint();
            page_.PaintDisplayOnce = false;
            ShowOnImage1(image1, QImage(picture));
            image1->repaint();
        } catch (const std::exception&) {
            // No picture could be had: the view keeps the one it has.
        }
    }
    if (element.LayerType == lkImage && !HasTransparentSource(element))
        QCoreApplication::processEvents();
    ::DrawPreviewWindow();
    UpdateHiddenLayerMenus();
    return true;
}
