#pragma once
// Routines of parts of the program that are not written yet, called by their real
// names so that start-up and the handlers already run in their final order. Each does
// nothing and goes when the part that owns it is written.

#include <QString>
#include <QStringList>
#include <cstdint>

class TDocument;
class TElementUi;

// Reloads the working image from the edit-data file the page came from (its source
// lives only there): false when the image could not be taken out and nothing changed;
// the reload command then shows "読込みﾌｧｲﾙが存在しません。".
bool ReloadWorkingElementFromEditData(TDocument& doc, TElementUi& ui);

// The support library's export of the kind (1 VerInfo, 3 PrintSelect, 4 SetUserSize):
// its result, -1 when the library cannot be loaded, -2 when the export is missing.
std::int32_t CallSupportLibrary(std::int32_t kind);

// The preview window.
void DrawPreviewWindow();
void CreatePreviewWindow();
void ShowPreviewWindow();
void ReleasePreviewWindow();
void FitPreviewToWindow();

// Layer commands: the menu of hidden layers.
void UpdateHiddenLayerMenus();
// Loading edit data: loads PendingEditDataFile without asking.
void R10Click();
// The preview window's drag state, set by the page's drag: 0 normal, 1 draw the stored
// layers once and keep them, 2 dragging (draw from the kept layers).
inline std::int32_t PreviewDragState = 0;
// The figure dialog: the layer it edits (0 the working element), and the command that
// opens it.
inline std::int32_t FigureDialogTarget = 0;
void E3Click();
