// The four exports of the support library. Each takes the caller's window as its
// application window, shows its dialog modally over it and destroys the dialog before
// it returns: the program unloads the library right after the call, so nothing of the
// library (a deferred deletion, a pending event for one of its objects) may outlive it.
// No exception leaves an export.

#include "support/kwsupport.h"

#include "support/form3.h"
#include "support/form8.h"
#include "support/formpt.h"
#include "support/libraryini.h"
#include "ui_form3.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <exception>

namespace {

// Texts handed to Qt are built on the heap, never literals in this library's own data:
// whatever Qt might keep of them must not point into a library that is unloaded.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const SettingsSection = "TovrenKW";
const char* const ProgramTitle = "Tovren Layzel";

// The caller's window while an export runs; none between calls.
QPointer<QWidget> applicationWindow;

class TApplicationWindowScope {
public:
    explicit TApplicationWindowScope(std::uintptr_t window) {
        applicationWindow = QWidget::find(static_cast<WId>(window));
    }
    ~TApplicationWindowScope() { applicationWindow = nullptr; }
    TApplicationWindowScope(const TApplicationWindowScope&) = delete;
    TApplicationWindowScope& operator=(const TApplicationWindowScope&) = delete;
};

void centreOnScreen(QWidget& dialog) {
    QScreen* screen = applicationWindow ? applicationWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

// Widgets need the caller's QApplication; a host without one gets the failure result.
bool widgetsAvailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The common frame: the dialog lives on the stack of this call, so it is gone, with
// every event posted to it, when the export returns.
template <typename Dialog, typename Run>
int runDialog(std::uintptr_t window, int failure, Run&& run) {
    if (!widgetsAvailable())
        return failure;
    try {
        const TApplicationWindowScope scope(window);
        Dialog dialog(applicationWindow);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        return run(dialog);
    } catch (...) {
        return failure;
    }
}

int showModal(QDialog& dialog) {
    dialog.adjustSize();
    centreOnScreen(dialog);
    return dialog.exec();
}

} // namespace

extern "C" {

int VerInfo(std::uintptr_t window) {
    // However the box is closed, and also when it could not be shown.
    runDialog<TForm8>(window, 0, [](TForm8& dialog) {
        showModal(dialog);
        return 0;
    });
    return 0;
}

int SetupChange(std::uintptr_t) { return 0; }

int PrintSelect(std::uintptr_t window) {
    return runDialog<TFormPt>(window, -1, [](TFormPt& dialog) {
        dialog.SetItemIndex(0);
        if (showModal(dialog) != QDialog::Accepted)
            return 0;
        return dialog.ItemIndex() + 1;
    });
}

int SetUserSize(std::uintptr_t window) {
    return runDialog<TForm3>(window, 1, [](TForm3& dialog) {
        Ui::TForm3& c = dialog.Controls();
        c.Edit1->setText(QString::number(ReadLibraryIniInteger(text(SettingsSection), text("PaperSizeUserWidth"), 0)));
        c.Edit2->setText(QString::number(ReadLibraryIniInteger(text(SettingsSection), text("PaperSizeUserHeight"), 0)));
        dialog.UseShortLayout();
        // As a dialog's first edit is entered: all of it selected, so typing replaces it.
        c.Edit1->setFocus();
        c.Edit1->selectAll();
        if (showModal(dialog) != QDialog::Accepted)
            return 1;
        const std::optional<std::int32_t> width = ParseUserPaperMillimetres(c.Edit1->text());
        const std::optional<std::int32_t> height = ParseUserPaperMillimetres(c.Edit2->text());
        if (!width || !height) {
            dialog.hide();
            QMessageBox box(QMessageBox::Critical, text(ProgramTitle), text("用紙サイズが設定されていません。"),
                            QMessageBox::Ok, applicationWindow);
            box.exec();
            return 1;
        }
        WriteLibraryIniInteger(text(SettingsSection), text("PaperSizeUserWidth"), *width);
        WriteLibraryIniInteger(text(SettingsSection), text("PaperSizeUserHeight"), *height);
        return 0;
    });
}

} // extern "C"
