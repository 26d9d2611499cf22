#pragma once
// The main window TForm1: start-up and shut-down, the hand-over and dropped files, and
// the state of its menus, tool buttons, caption and layer toolbar. The controls are
// laid out in mainwindow.ui under the component names the rest of the program uses.

#include "app/editmodemenus.h"
#include "document/elementui.h"
#include "document/layertable.h"
#include "document/pagestate.h"
#include "platform/messagechannel.h"
#include "platform/quickrep.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string_view>

class QAction;
class QComboBox;
class QLabel;
class QTextEdit;
class QWidget;
struct THandoverOpen;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow, public TElementUi {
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
    // The page pictures, the view scale and the printable area.
    TPageState& Page() { return page_; }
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

    // The page box's paint handler: PageImage, or PageDisplay while an element is dragged
    // or the combined preview is shown.
    void PaintBox1Paint();
    // The position list: places the working element on the printable area, then
    // recomposes and repaints the page.
    void ComboBox2Change();
    // "ユーザー定義サイズ設定(&U)": edit the user-defined paper size.
    void N3Click();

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

    // What opening, putting down and picking up do to the window.
    TElementSettings Settings() const override;
    void ShowError(const QString& message) override;
    void SetBusyCursor(bool busy) override;
    void SetCaptionText(const QString& text) override;
    void ShowAndProcessEvents() override;
    QRect Image1Bounds() const override;
    void RaiseImage1() override;
    void HideFigureFrame() override;
    void RenderNewWorkingElement() override;
    void HideRichEdit() override;
    QStringList RichEditLines() const override;
    std::uint8_t RichEditAlignment() const override;
    TFontAttrs RichEditFont() const override;
    void SetRichEditFontHeight(std::int32_t height) override;
    QRect RichEditBounds() const override;
    void LoadRichEdit(const TTextAttrs& text, std::int32_t scaledFontHeight, const QRect& bounds) override;
    void RefreshTextBoxAfterRecompose() override;
    QImage RenderTextElement(int n, int width, int height) override;
    QImage RenderFigureElement(int n, int width, int height) override;
    QImage* PagePicture() override;
    void PaintPage() override;
    void SetRecomposeThreshold(std::int32_t position) override;
    void UpdateSizeCombo() override;
    void InsertSizeText(const QString& text) override;
    void SelectFirstSize() override;
    void ApplyPositionChoice() override;
    void SetUndoMenusEnabled(bool enabled) override;
    void ShowUndoMenuItem(int k, const QString& caption, bool checked) override;
    void CheckOriginalUndoItems(bool checked) override;
    void UpdateHiddenLayerMenus() override;
    void LoadPendingEditData() override;

    // The open commands: the picture dialog (menu Open1, popup O6), the open button
    // BitBtn4, close-and-open (R5, O4).
    void Open1Click();
    void BitBtn4Click();
    void R5Click();
    // The size list, the position list and the print units.
    void ComboBox1Change();
    void N29Click();
    void DPID1Click();
    // The open dialog's filter: every registered picture format; from the open button
    // the edit-data files as well. In the class library's form ("desc|masks|...").
    QString OpenDialogFilter(bool fromButton) const;

    // The open dialog's answer in tests: when set, it is asked instead of the dialog.
    std::function<QStringList(const QString& qtFilter)> OpenDialogOverride;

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

    // Each menu family keeps its handlers in a file of its own, declared in its block.

    // -- The mouse on the page and resize mode (form1mouse.cpp)
    // The print button's duty in resize mode: the picture as it was before resizing
    // comes back and resize mode ends.
    void CancelResizeMode();

    // -- Printing, the support library and help (form1print.cpp)
    // The print button: cancels a running job, prints the combined preview, cancels
    // resizing, or prints the page.
    void BitBtn1Click();

    // -- Edit data: saving and loading (form1editdata.cpp)

    // -- Colour operations, flips, rotation and undo (form1colour.cpp)

    // -- Layer commands, text editing and the figure editor (form1layer.cpp)

    // -- The image-organising wizard (form1wizard.cpp)


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    // Connects the open commands, the size and position lists and the unit items, and
    // fills the position list.
    void ConnectOpeningCommands();
    // Each family connects its menu items, popup items and buttons.
    void ConnectMouseCommands();
    void ConnectPrintCommands();
    void ConnectEditDataCommands();
    void ConnectColourCommands();
    void ConnectLayerCommands();
    void ConnectWizardCommands();

    // -- Private state of the mouse on the page and resize mode

    // -- Private state of printing

    // -- Private state of edit data

    // -- Private state of the colour commands

    // -- Private state of the layer commands and text editing

    // -- Private state of the wizard

    // The working element moved (or fitted) by the position list's choice.
    void PlaceWorkingElement();
    void FormDestroy();
    void CreateUndoMenuItems(std::int32_t undoMax);
    void ReadPrinterGeometry();
    // Reduced mode and the paper-change handler.
    void S1Click();
    void ComboBox3Change();
    // The message channel's handler: takes the message and answers at once; the
    // messages are handled in order by DispatchPendingMessages once start-up is done.
    std::int32_t HandleChannelMessage(const TChannelMessage& message);
    void DispatchPendingMessages();
    // The hand-over's opening, after the names have been read.
    void ReceiveHandover(const THandoverOpen& open);
    bool HandoverBlocked() const;
    void RememberNormalGeometry();
    // The tool buttons' pictures (toolicons.h), and the size and position lists and
    // the paper list sized to what they hold.
    void SetToolButtonPictures();
    void FitToolbarCombos();

    std::unique_ptr<Ui::TForm1> ui;
    TDocument document_;
    TPageState page_;
    TQuickRep QuickRep1;
    std::array<QLabel*, 4> statusPanels_{};
    QStringList arguments_;
    MessageReceiver* fxCommRX1 = nullptr;
    QList<TChannelMessage> pendingMessages_;
    // The frame's position and the client size in the normal state, kept while the
    // window is maximised or minimised.
    QRect normalGeometry_;
    bool dispatchingMessages_ = false;
    QList<QAction*> undoItems_;
    bool openFromButton_ = false;
    // The working element's font height at view scale 1.
    std::int32_t unscaledFontHeight_ = -11;
    bool abortRequestedByClose_ = false;
};

// The one main window while it exists (the error box and other parts reach it here).
extern TForm1* Form1;

// The error box: the application brought to the front, then a modal box titled
// "Tovren Layzel" with the error icon and an OK button.
void ShowError(const QString& message);

// The open dialog filter from the open button: the edit-data masks added to the first
// entry and an entry of their own at the end.
QString AddEditDataToFilter(const QString& filter);

// Selects the first item exactly equal to text (case-sensitive); false and the
// selection unchanged when there is none. Like every fill from code, it fires no
// change handler.
bool SelectComboText(QComboBox* combo, const QString& text);

// Inserts a size text into a size list in numeric order (nothing for "----" or a text
// of a value already there), without firing a change handler.
void InsertSizeText(QComboBox* combo, const QString& text);
