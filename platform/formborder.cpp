#include "platform/formborder.h"

#include <QVariant>
#include <QWidget>

namespace {

// Where the form keeps its border, so that SetClientSize knows whether to fix the size.
constexpr const char* kBorderProperty = "KwFormBorder";

}  // namespace

bool IsSizeableBorder(TFormBorder border) {
    return border == TFormBorder::bsSizeToolWin || border == TFormBorder::bsSizeable;
}

void SetFormBorder(QWidget& form, TFormBorder border) {
    const bool tool = border == TFormBorder::bsToolWindow || border == TFormBorder::bsSizeToolWin;
    // Customised hints, so that Qt adds no minimise or maximise button of its own: window
    // managers that honour the Motif hints show the close button alone. Flags the form
    // set beside its border (staying on top) are kept.
    const Qt::WindowFlags kept = form.windowFlags() & Qt::WindowStaysOnTopHint;
    form.setWindowFlags((tool ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | kept);
    form.setProperty(kBorderProperty, static_cast<int>(border));
    if (IsSizeableBorder(border)) {
        // A form that had a fixed border before may be resized again.
        form.setMinimumSize(0, 0);
        form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // Minimum equal to maximum: window managers that ignore the Motif hints (openbox)
        // still drop the maximise button and the resize grips of such a window.
        form.setFixedSize(form.size());
    }
}

void SetClientSize(QWidget& form, QSize size) {
    const QVariant border = form.property(kBorderProperty);
    if (border.isValid() && !IsSizeableBorder(static_cast<TFormBorder>(border.toInt())))
        form.setFixedSize(size);
    else
        form.resize(size);
}

void SetEmptyCaption(QWidget& form) { form.setWindowTitle(QStringLiteral(" ")); }
