#pragma once
// The main window TForm1: start-up and shut-down, the hand-over and dropped files, and
// the state of its menus, tool buttons, caption and layer toolbar. The controls are
// laid out in mainwindow.ui under the component names the rest of the program uses.

#include "app/editmodemenus.h"
#include "app/handover.h"
#include "app/mainstate.h"
#include "document/elementui.h"
#include "document/layertable.h"
#include "document/pagemouse.h"
#include "document/pagerender.h"
#include "document/pagestate.h"
#include "document/previewpage.h"
#include "document/textrender.h"
#include "imaging/colourops.h"
#include "platform/messagechannel.h"
#include "platform/quickrep.h"

#include <QMainWindow>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string_view>

class QAction;
class QComboBox;
class QFrame;
class QMenu;
class QLabel;
class TRichEdit;
class QWidget;
class TFormCL;
class TFormPv;
class QKeyEvent;
struct TWizardData;

namespace Ui {
class TForm1;
}
class TSPIs;

class TForm1 : public QMainWindow, public TElementUi {
    Q_OBJECT
public:
    // Creates the window and runs the whole start-up (FormCreate) with the program's
    // command-line arguments (without the program name).
    explicit TForm1(QStringList arguments, QWidget* parent = nullptr);
    // Shut-down (FormDestroy).
    ~TForm1() override;
    // Runs, when set, as the last step of the set-up, before the window counts as made:
    // the tests' way to a set-up that fails with everything in place.
    static inline std::function<void(TForm1&)> SetUpEndHook;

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
    // Opens what SendFile holds now.
    void WMUser();
    // The names of the hand-overs and WM_USER messages taken and not yet opened (the
    // window closed while they waited), as the command line of a new start that opens
    // them (NewStartArguments); empty when none waits.
    QStringList NamesLeftWaiting() const;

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
    void SetTextAlignment(TRichEdit* editor, int alignment);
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
    bool LoadPendingEditData() override;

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
    // The working element's view Image1 (x, y in its own coordinates): the left button
    // drags it over the page, the right button opens PopupMenu2.
    void Image1MouseDown(Qt::MouseButton button, int x, int y);
    void Image1MouseMove(Qt::MouseButtons buttons, int x, int y);
    void Image1MouseUp(Qt::MouseButton button, int x, int y);
    void Image1DblClick();
    // A click on the page (page coordinates): picks the stored layer under it from the top
    // of the z-order and makes it the working element (left) or offers its menu (right).
    void PaintBox1MouseDown(Qt::MouseButton button, int x, int y);
    // The layer menu's items: each only stores its code for the click that opened it.
    void F1Click();
    void Delete2Click();
    void E6Click();
    void W4Click();
    // Resize mode: the dashed frame with eight handles over the working element.
    void Z1Click();
    // The handles and Image2 (sender; x, y in the sender's coordinates).
    void ZoomMouseDown(QWidget* sender, Qt::MouseButton button, int x, int y);
    void ZoomMouseMove(QWidget* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void ZoomMouseUp(QWidget* sender);
    // Shape2 and Shape3 (page coordinates): moving the frame.
    void Shape4MouseDown(Qt::MouseButton button, int x, int y);
    void Shape4MouseMove(int x, int y);
    void Shape4MouseUp();
    void PlaceResizeHandles();
    // The open button's duty in resize mode: the element takes the frame.
    void ApplyResizeMode();
    // The print button's duty in resize mode: the picture as it was before resizing
    // comes back and resize mode ends.
    void CancelResizeMode();
    void EndResizeMode();
    // The wheel at a screen point; the step either resizes the working element under the
    // pointer or scrolls the page. handled is always set.
    void FormMouseWheelDown(Qt::KeyboardModifiers shift, QPoint mousePos, bool& handled);
    void FormMouseWheelUp(Qt::KeyboardModifiers shift, QPoint mousePos, bool& handled);
    // 1 when a wheel step at clientPos (the central widget's coordinates) resizes the
    // working element, else 0.
    int IsWheelOverElement(QPoint clientPos);
    // One wheel step of the working element's size: direction +1 larger, -1 smaller; the
    // step's setting follows Shift and Ctrl in shift. Also the End and Home keys' step.
    void ResizeWorkingElementStep(int direction, Qt::KeyboardModifiers shift);
    // The text box as the text renderer reads it, placed at bounds: its lines, its font at
    // the view scale, its alignment and background.
    TTextRenderContext TextBoxContext(const QRect& bounds) const;

    // -- Printing, the support library and help (form1print.cpp)
    // The print button: cancels a running job, prints the combined preview, cancels
    // resizing, or prints the page.
    void BitBtn1Click();
    // Print1 (Ctrl+P).
    void Print1Click();
    // Prints the page (mode 1 every layer and the working element, 0 the working element
    // only) and gives the window its caption, buttons and menus back afterwards, also
    // when the job failed; a failure is shown once.
    void ExecutePrint(int mode);
    // Serves the message loop, then tells whether the user asked the job to stop.
    bool CheckPrintAbort();
    // The about box (through the support library) and the HTML manual beside the program.
    void About1Click();
    void Help2Click();
    // The printer set-up dialog's answer in tests: when set, it is asked instead.
    std::function<bool()> PrinterSetupOverride;

    // -- Edit data: saving and loading (form1editdata.cpp)
    // "名前をつけて保存(&A)" (S3): asks for a name, ".kwd" added when it has no
    // extension, and whether an existing file may be replaced.
    void S3Click();
    // "上書き保存(&S)" (Save1, Ctrl+S; Save2): saves to EditDataFileName without asking.
    void Save1Click();
    // "編集データを開く(&L)" (R10, R11): PendingEditDataFile when set, else the file the
    // open dialog gives. True when the page now holds the file.
    bool R10Click();
    // The save and open dialogs' answers and the question before replacing a file, in
    // tests: when set, each is asked instead of the dialog (an empty name cancels).
    std::function<QString(const QString& initialName)> SaveDialogOverride;
    // Before the page is closed or replaced: a page changed since it was last saved or
    // loaded asks "編集内容を保存しますか？"; Yes saves it (Save1, or S3 when it has no
    // file yet). True when the page may go: nothing to lose, No, or Yes and saved.
    bool AskToSaveChanges();
    std::function<QString(const QString& initialName)> EditDataOpenDialogOverride;
    std::function<bool(const QString& fileName)> ReplaceQuestionOverride;

    // -- Colour operations, flips, rotation and undo (form1colour.cpp)
    // Mirror, flip and the two rotations of the working image (menu, popup and the
    // tool buttons SpeedButton2 and SpeedButton1).
    void H1Click();
    void V1Click();
    void N9091Click();
    void N27021Click();
    // Grayscale and inversion, each recorded as an undo step.
    void G1Click();
    void N5Click();
    // The colour-correction dialog for brightness and contrast, colour balance, hue and
    // saturation, gamma and the raster operation: the tool window over the page, or the
    // colour window of its own when UsesColorTL is 1.
    void C2Click();
    void B1Click();
    void N6Click();
    void M1Click();
    void O2Click();
    // The colour window of kind 1..5 (other kinds do nothing).
    void RunColourWindow(int kind);
    // The undo items: step k (1..UndoMax) of the working element's history, and the
    // picture as loaded. The keyboard's undo and redo call these too.
    void Undo1Click(int k);
    void UndoFileClick();
    // The parameters the dialog writes, kept from one dialog to the next.
    TColourParams& ColourParams() { return colourParams_; }
    // Tests: when set, called with the dialog set up in place of showing it; its answer
    // is the dialog's result (QDialog::Accepted for OK).
    std::function<int(TFormCL&)> ColourDialogOverride;
    QString WindowCaption() const override;
    void SetWindowCaption(const QString& caption) override;
    void RefreshWorkingElement() override;
    void DeleteWorkingElement() override { Delete3Click(); }

    // -- Layer commands, text editing and the figure editor (form1layer.cpp)
    // New text and figure layers, a new layer of the working element's kind, duplicate,
    // delete the working element (the topmost layer takes its place), bring the layers
    // hidden under the working element up (Shift held: the other hidden-layer test).
    void N10Click();
    void K1Click();
    void NewBtnClick();
    void R8Click();
    void Delete3Click();
    void D3Click();
    // The figure dialog "図形の編集" for FigureDialogTarget: 0 the working figure, n stored
    // figure layer n (the layer popup sets it first). It is 0 again once the dialog closes.
    void E3Click();
    std::int32_t FigureDialogTarget = 0;
    // Text editing (form1text.cpp): the clipboard and selection commands on the text box,
    // the font dialog, the three alignments, vertical writing, the edit background, and
    // the text box's mouse-down (the text popup) and change (the preview) handlers.
    void Cut1Click();
    void Copy2Click();
    void Paste2Click();
    void Delete1Click();
    void A3Click();
    void F2Click();
    void L1Click();
    void R4Click();
    void C1Click();
    void TateBtnClick();
    void BackBtnClick();
    void RichEdit1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point);
    void RichEdit1Change();

    // -- The image-organising wizard (form1wizard.cpp)
    // The wizard command (W1, W3, SpeedButton5): the dialog, then on OK the layout applied
    // to the image layers and the working element, on Cancel the page's values restored.
    void W1Click();

    // -- The clipboard, reloading and copying images out (form1clipboard.cpp, form1reload.cpp)
    // "コピー(&C)": the working image's source at its own size; "表示イメージでコピー(&I)": the
    // picture as its view shows it, frame included; "貼り付け(&P)": a file list opens as if
    // dropped, a picture becomes the working element "クリップボード".
    void Copy1Click();
    void I2Click();
    void Paste1Click();
    // A metafile on the clipboard with its picture record (error box when it holds none).
    void CopyMetafileToClipboard(const TMetafile& metafile);
    // Reload (ReLoad1, R7; also the undo's return to the picture as loaded): the working
    // image read again from its own source, in its place. False when it was not (the
    // user has been told); the element is then as it was.
    bool ReLoad1Click();
    // Open in window (W2): a copy of the working image handed to the desktop's viewer.
    void W2Click();
    // Split and save (N40): every image's source copied to a folder the user chooses.
    void N40Click();
    // The hidden "結合プレビューを保存(&J)" does nothing.
    void N41Click();
    // The folder dialog's answer in tests: when set, it is asked instead of the dialog.
    std::function<QString()> FolderDialogOverride;

    // -- The preview window, reduced mode and the keyboard (form1preview.cpp,
    //    form1reduced.cpp, form1keys.cpp)
    // "プレビューを隠す(&P)" / "プレビューを表示(&P)" (P1, SpeedButton4).
    void P1Click();
    // The preview window (null before start-up creates it and after it is released).
    TFormPv* PreviewWindow() const { return FormPv; }
    // Its pictures; the page's drag handlers set PreviewDragState.
    TPreviewState& Preview() { return preview_; }
    // "縮小モード(&M)" (S1, M4, SpeedButton3): the page at half scale and back.
    void S1Click();
    // A key of the main window before its receiver sees it: true when the window kept
    // it (a movement key of the working element).
    bool KeyPreview(const QKeyEvent& event);
    // The key preview (never keeps the key) and the child-key handling (true: handled,
    // the focused control does not see the key).
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    bool CMChildKey(int key, Qt::KeyboardModifiers modifiers);

    // -- The combined preview (form1combined.cpp)
    // "結合プレビュー(&V)" (V3, V4): the finished page shown as one picture.
    void V3Click();
    // A double click on the page at a point of PaintBox1: leaves the combined preview,
    // or enters it when the point is not inside the working element.
    void PaintBox1DblClick(QPoint at);
    // What the page picture of the combined preview and of saving needs of the window.
    TPageRenderInput PageRenderInput() const;

    // -- The options dialog (form1options.cpp)
    // "詳細設定(&O)" (O5): the options dialog; on OK its values are written and the page is
    // redrawn as far as the changed settings need it.
    void O5Click();
    void ConnectOptionsCommands();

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
    void ConnectClipboardCommands();
    void ConnectReloadCommands();
    // For a handler that also serves the program itself (a load clears the page and sets
    // units): as the user's command it waits while an edit-data file is saved or loaded.
    std::function<void()> UnlessEditDataBusy(void (TForm1::*handler)());

    // -- Private state of the mouse on the page and resize mode
    // The page's controls' mouse, wheel and frame-painting events, dispatched to the
    // handlers above; false for every other event.
    bool PageMouseEvent(QObject* watched, QEvent* event);
    void MouseWheel(int direction, Qt::KeyboardModifiers shift, QPoint mousePos);
    void OpenPopupMenu(QMenu* menu, QWidget* control, QPoint pos);
    // Runs the layer menu's choice for layer n once the menu has closed.
    void RunLayerPopupAction(int n, int code);
    void OpenLayerInWindow(int n);
    // One drag step's page picture for a figure or an image of the element's kind.
    QRect DrawDragStep(const QRect& to);
    // The resize view's picture rebuilt at the frame; resized: the frame's size changed.
    void RenderResizePicture(bool resized);
    // Leaves resize mode; with newPicture an image takes WorkBitmap as its picture.
    void FinishResizeMode(bool newPicture);
    // F1 and Delete2 get their caption and their one handler.
    void BindLayerMenuItem(QAction* item, const QString& caption, void (TForm1::*handler)());
    void PaintResizeFrame();

    // Where the pointer grabbed Image1 (its coordinates), steps taken since, and whether
    // the button was released.
    QPoint DragStart;
    int DragMoveCount = 0;
    bool DragEnded = true;
    // Where the dragged element stands drawn in PageDisplay; empty when erased.
    QRect dragShown_;
    // The layer menu's choice: -1 none, 1 bring to front, 2 delete, 3 edit figure, 4 open
    // in window.
    int LayerPopupAction = -1;
    // Resize mode: the handles by number (1..8; 0 stands for Image2), the one dragged,
    // the frame's size at its mouse-down, and where a frame move started (pointer, frame).
    std::array<QFrame*, 9> resizeHandles_{};
    int DraggedHandle = 0;
    QSize GrabSize;
    QPoint FrameMoveStart;
    QPoint frameMoveOrigin_;
    TWheelState wheel_;
    // Wheel rotation not yet a whole step (1/8 degrees).
    int wheelRemainder_ = 0;

    // -- Private state of printing
    void PrintPage(int mode);
    // The cancel button was clicked while a job ran.
    bool printAbortRequested_ = false;
    // The layers under images and figures at printer resolution, for one job at a time;
    // empty between jobs.
    TBigBitmap PrintWorkBitmap;
    // Escape clicks the print button while it cancels a job.
    QAction* printCancelKey_ = nullptr;

    // -- Private state of edit data
    // True only while Save1Click runs the save: S3Click then takes EditDataFileName.
    bool SaveToCurrentFile = false;
    bool AskToReplace(const QString& fileName);

    // -- Private state of the colour commands
    TColourParams colourParams_;
    // The correction of a mode in the tool window or the colour window, by UsesColorTL.
    void RunCorrection(TImageOperation mode);
    void RunColourTool(TImageOperation mode);
    // The dialog shown modally (or its test override); its result.
    int ExecColourDialog(TFormCL& form);
    // The free screen area the colour window's copy of the picture must fit.
    QSize ColourWindowArea() const;
    // The preview of the tool window: the work bitmap at the working element's place on
    // the page, and the page repainted.
    void ShowToolPreview();

    // -- Private state of the layer commands and text editing
    // 1 while the figure dialog's controls are filled: nothing is redrawn meanwhile.
    std::int32_t FigureDialogLoading = 0;
    void BringUpHiddenLayers(int mode);
    // The page after a change in the figure dialog: the working figure re-rendered, or a
    // stored figure layer recomposed with the layers clear of it reused.
    void RedrawFigureArea();
    // The text box in vertical writing: hidden, left-aligned, caret at the start, the
    // vertical option word set, shown again.
    void SwitchToVerticalWriting();
    // The text box's background while typing: 0 light ($FFF4E8), else dark ($A05020).
    void SetEditBackColor(std::int32_t backColor);
    // The layer toolbar's alignment buttons as the text box stands.
    void SyncAlignmentButtons();
    // The text box's alignment (0 left, 1 right, 2 centre) set by the user: the page changed.
    void AlignText(int alignment);
    void ConnectTextCommands();
    // The text box's font for a text's font with its height at view scale.
    static QFont RichEditFontOf(const TFontAttrs& font, std::int32_t scaledHeight);

    // -- Private state of the wizard
    // The rectangles of a wizard run applied, each image redrawn at its new size; the
    // first image of the order becomes the working element.
    void ApplyWizardLayout(const TWizardData& data);

    // The working element moved (or fitted) by the position list's choice.
    void PlaceWorkingElement();
    void FormDestroy();
    void CreateUndoMenuItems(std::int32_t undoMax);
    void ReadPrinterGeometry();
    // The paper-change handler.
    void ComboBox3Change();
    // The message channel's handler: takes the message and answers at once; the
    // messages are handled in order by DispatchPendingMessages once start-up is done.
    std::int32_t HandleChannelMessage(const TChannelMessage& message);
    void DispatchPendingMessages();
    // Dispatches what waited in the queue once the print, wizard run, resize or save or
    // load that held it has ended.
    void ResumeHandovers();
    // The hand-over's opening, after the names have been read.
    void ReceiveHandover(const THandoverOpen& open);
    // WM_USER's opening of the name SendFile held.
    void OpenSentFile(const QString& name);
    bool HandoverBlocked() const;
    // Holds hand-overs until the guard ends (a question whose answer may replace or
    // close the page is showing), and dispatches what waited then.
    [[nodiscard]] auto HoldHandovers() {
        ++handoverHolds_;
        return qScopeGuard([this] {
            --handoverHolds_;
            ResumeHandovers();
        });
    }
    void RememberNormalGeometry();
    // The tool buttons' pictures (toolicons.h), and the size and position lists and
    // the paper list sized to what they hold.
    void SetToolButtonPictures();
    void FitToolbarCombos();

    // -- Private state of the preview window and reduced mode
    void ConnectPreviewCommands();
    void PvFormShow();
    // Puts the preview window at its kept place and size before it is shown.
    void PlacePreviewWindow();
    void PvFormResize();
    void PvFormClose();
    friend void CreatePreviewWindow();
    friend void ReleasePreviewWindow();
    TFormPv* FormPv = nullptr;
    TPreviewState preview_;
    void ConnectKeyboard();
    void ConnectCombinedPreviewCommands();
    // The ticked undo item (0 the picture as loaded, -1 none) and how many are listed.
    int CheckedUndoItem(int& listed) const;
    // The last Shift+arrow step per axis at view scale 0.5.
    int lastHalfStepX_ = 0;
    int lastHalfStepY_ = 0;

    std::unique_ptr<Ui::TForm1> ui;
    TDocument document_;
    TPageState page_;
    TQuickRep QuickRep1;
    std::array<QLabel*, 4> statusPanels_{};
    QStringList arguments_;
    MessageReceiver* fxCommRX1 = nullptr;
    // The Susie plug-in list; its libraries stay loaded while the window lives.
    std::unique_ptr<TSPIs> SPIs1;
    THandoverQueue pendingMessages_;
    int handoverHolds_ = 0;
    // The window has been closed for good: nothing more is opened in it.
    bool closing_ = false;
    // The frame's position and the client size in the normal state, kept while the
    // window is maximised or minimised.
    QRect normalGeometry_;
    bool dispatchingMessages_ = false;
    // The print command runs, from its selection dialog to the job's end.
    bool printCommandRunning_ = false;
    QList<QAction*> undoItems_;
    bool openFromButton_ = false;
    // The working element's font height at view scale 1.
    std::int32_t unscaledFontHeight_ = -11;
    bool abortRequestedByClose_ = false;
};

// The one main window while it exists (the error box and other parts reach it here).
extern TForm1* Form1;

// The hidden-layer items "隠れたレイヤーを上に移動(&S)" of the one main window, enabled
// when a layer lies hidden under its working element.
void UpdateHiddenLayerMenus();

// Where a top-level window stored as `window` (its frame's position, its client size)
// is shown on this session's screens (PlaceWindowOnScreens over their available areas).
QRect PlaceOnScreens(const TWindowPlace& window);
// Gives a top-level window the place PlaceOnScreens finds for it (before it is shown);
// when that is not where it was stored, its frame is fitted into its screen as well once
// the window manager has framed it. The place given.
QRect PlaceWindow(QWidget& window, const TWindowPlace& stored);

// The error box: the application brought to the front, then a modal box titled
// "Tovren Layzel" with the error icon and an OK button.
void ShowError(const QString& message);

// Hands a file to the desktop's program for it (the browser, the picture viewer) without
// waiting for it. When the desktop has none to start, at once or once its opener has
// failed, the error box says "<shownName>は開けません。"; false when known at once.
bool OpenWithDesktop(const QString& fileName, const QString& shownName);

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
