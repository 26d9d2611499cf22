#pragma once
// The main window TForm1: start-up and shut-down, the hand-over and dropped files, and
// the state of its menus, tool buttons, caption and layer toolbar. The controls are
// laid out in mainwindow.ui under the component names the rest of the program uses.

#include "app/editmodemenus.h"
#include "document/documentui.h"
#include "document/layertable.h"
#include "platform/messagechannel.h"
#include "platform/quickrep.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class QAction;
class QComboBox;
class QLabel;
class QTextEdit;
class QWidget;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow, public TDocumentUi {
    Q_OBJECT
public:
    // Creates the window and runs the whole start-up (FormCreate) with the program's
    // command-line arguments (without the program name).
    explicit TForm1(QStringList arguments, QWidget* parent = nullptr);
    // Shut-down (FormDestroy).
    ~TForm1() override;

    const Ui::TForm1& Controls() const { return *ui; }
    // The page document, owned by the main window for the life of the program.
    TDocument& Document() { return document_; }
    // The page model (kept out of sight on the window).
    TQuickRep& PageModel() { return QuickRep1; }

    // The window handle other instances find in KwNo.
    std::uintptr_t ApplicationHandle() const;

    // Single-instance hand-over, dropped files, files named by another program.
    void fxCommRX1CommReceived(const QString& sMessage);
    void WMDropFiles(const QStringList& fileNames);
    void WMUser();

    // Start-up and shut-down.
    void FormClose();
    void FormResize();

    // The state of the menus and controls.
    void SetEditModeMenus(int mode) override;
    void EnableMainControls(bool enabled);
    void ShowLayerToolbar(bool show) override;
    void SetDocumentCaption(const QString& name);
    // A long operation's progress text in the caption ("データ保存中(1/3)"...).
    void ShowProgressCaption(const QString& text);
    void BringMainWindowToFront();
    // Alignment 0 left, 1 right, 2 centre; ends vertical writing. Every caller passes
    // RichEdit1.
    void SetTextAlignment(QTextEdit* editor, int alignment);
    // What the edit-mode menus need to know of the document.
    TEditModeFacts WorkingElementFacts() const;

    // The delete-all command; also the new document of start-up.
    void D1Click();

    // What the document's commands do to the window.
    void MoveImage1(int left, int top) override;
    void ResizeImage1(int width, int height) override;
    void SetImage1Visible(bool visible) override;
    void SetRichEditOptions(std::uint32_t options) override;
    void ParkRichEdit() override;
    void RefillSizeCombo(std::int32_t cgScale, const QString& defaultSize) override;
    void SelectSizeText(const QString& text) override;
    void SelectFirstPosition() override;
    void RenderWorkingElement() override;
    void UpdateStatusBar() override;
    void ClearStatusPanels() override;
    void HideUndoMenuItems() override;
    void DisableMenuItems(const QStringList& names) override;
    void ShowProgramTitle() override;
    bool StartupDone() const override;
    void RecomposePage() override;
    void DrawPreviewWindow() override;
    void FocusPage() override;

    // The size list for a print unit: "----", "自由", the unit's presets, and every
    // used image layer's size text, converted to the unit.
    void FillSizeCombo(QComboBox* combo, std::int32_t units);

    // A menu item, tool button or combo by its component name: menu items are actions,
    // a submenu is its menu's action. nullptr/false when there is no such component.
    QAction* MenuItem(std::string_view name) const;
    QWidget* Control(std::string_view name) const;
    bool SetItemVisible(std::string_view name, bool visible);
    bool SetItemEnabled(std::string_view name, bool enabled);
    bool ItemVisible(std::string_view name) const;
    bool ItemEnabled(std::string_view name) const;

    // " [縮小モード]" while reduced mode is on, else empty (reduced mode sets it).
    QString ReducedModeSuffix;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateUndoMenuItems(std::int32_t undoMax);
    void ReadPrinterGeometry();
    // Reduced mode, the paper-change handler and the print button; written with
    // their parts.
    void S1Click();
    void ComboBox3Change();
    void BitBtn1Click();
    std::int32_t HandleChannelMessage(const TChannelMessage& message);
    bool HandoverBlocked() const;

    std::unique_ptr<Ui::TForm1> ui;
    TDocument document_;
    TQuickRep QuickRep1;
    std::array<QLabel*, 4> statusPanels_{};
    QStringList arguments_;
    MessageReceiver* fxCommRX1 = nullptr;
    QList<QAction*> undoItems_;
    bool abortRequestedByClose_ = false;
};

// The one main window while it exists (the error box and other parts reach it here).
extern TForm1* Form1;

// The error box: the application brought to the front, then a modal box titled
// "Tovren Layzel" with the error icon and an OK button.
void ShowError(const QString& message);

// Selects the first item exactly equal to text (case-sensitive); false and the
// selection unchanged when there is none. Like every fill from code, it fires no
// change handler.
bool SelectComboText(QComboBox* combo, const QString& text);

// Inserts a size text into a size list in numeric order (nothing for "----" or a text
// of a value already there), without firing a change handler.
void InsertSizeText(QComboBox* combo, const QString& text);
