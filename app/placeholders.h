#pragma once
// Routines of parts of the program that are not written yet, called by their real
// names so that start-up and the handlers already run in their final order. Each does
// nothing and goes when the part that owns it is written.

#include <QString>
#include <QStringList>
#include <cstdint>

// Reloading takes the source from the edit-data file (set by the edit-mode menus).
inline bool ReloadFromEditData = false;

#include "app/previewwindow.h"

// Layer commands: the menu of hidden layers.
void UpdateHiddenLayerMenus();
// Loading edit data: loads PendingEditDataFile without asking.
void R10Click();
// The figure dialog: the layer it edits (0 the working element), and the command that
// opens it.
inline std::int32_t FigureDialogTarget = 0;
void E3Click();

// Reloading (the reload command): the working element's source read again in its
// place; false when it was not. Until that command is written only the source file
// itself is reopened, for the undo history's file item.
bool ReLoad1Click();
