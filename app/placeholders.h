#pragma once
// Routines of parts of the program that are not written yet, called by their real
// names so that start-up and the handlers already run in their final order. Each does
// nothing and goes when the part that owns it is written.

#include <QString>
#include <QStringList>
#include <cstdint>

// Reloading takes the source from the edit-data file (set by the edit-mode menus).
inline bool ReloadFromEditData = false;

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
// Text editing: switches the text box of a text working element to vertical writing.
void TateBtnClick();
// Resize mode: ends it, keeping the view's new bounds.
void EndResizeMode();
