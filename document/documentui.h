#pragma once
// What the document's commands need of the main window. The document code changes the
// layer table and the work files itself and asks the window, through this interface, for
// every effect on controls, menus and painting. The main window implements it; tests
// give a recording fake. Every call is made on the user-interface thread, and none of
// them may call back into the command that is running.

#include <QString>
#include <QStringList>
#include <cstdint>

class TDocumentUi {
public:
    virtual ~TDocumentUi() = default;

    // The view control of the working image (Image1).
    virtual void MoveImage1(int left, int top) = 0;
    virtual void ResizeImage1(int width, int height) = 0;
    virtual void SetImage1Visible(bool visible) = 0;

    // The text box of the working element (RichEdit1): hidden, given the option word
    // (EM_SETOPTIONS with ECOOP_SET; the horizontal word ends vertical writing) and
    // shown again.
    virtual void SetRichEditOptions(std::uint32_t options) = 0;
    // Hides RichEdit1, moves it to top -9999 and gives it the light background $FFF4E8.
    virtual void ParkRichEdit() = 0;

    // The size list ComboBox1 for the print unit cgScale (0 percent, 1 dpi): ticks N29
    // (percent) or DPID1 (dpi), refills the list (FillSizeCombo), inserts defaultSize
    // (InsertSizeText) and selects it. While this runs the working element counts as a
    // text, so the list is not derived from the working image.
    virtual void RefillSizeCombo(std::int32_t cgScale, const QString& defaultSize) = 0;
    // Selects text in the size list (SelectComboText).
    virtual void SelectSizeText(const QString& text) = 0;
    // The position list ComboBox2 shows its first item ("自由座標").
    virtual void SelectFirstPosition() = 0;

    // Renders the working element into Image1's picture (RenderWorkingElement, no
    // thumbnail).
    virtual void RenderWorkingElement() = 0;

    // UpdateStatusBar, and the four panels emptied.
    virtual void UpdateStatusBar() = 0;
    virtual void ClearStatusPanels() = 0;

    // Hides the colour-undo menu items 1..UndoMax of both undo submenus.
    virtual void HideUndoMenuItems() = 0;
    // SetEditModeMenus: 0 text, 1 image, 2 figure (not the order of TLayerKind).
    virtual void SetEditModeMenus(int mode) = 0;
    // Disables the menu items of the main window with these object names.
    virtual void DisableMenuItems(const QStringList& names) = 0;
    virtual void ShowLayerToolbar(bool show) = 0;
    // The main window's caption becomes the bare program title "Tovren Layzel" followed
    // by the reduced-mode suffix when that mode is on.
    virtual void ShowProgramTitle() = 0;

    // True once the main window has finished its start-up (StartupDone).
    virtual bool StartupDone() const = 0;
    virtual void RecomposePage() = 0;
    virtual void DrawPreviewWindow() = 0;
    // Moves the keyboard focus to the hidden button BitBtn2, so the page's keys work.
    virtual void FocusPage() = 0;
};
