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

#include "app/previewwindow.h"

// Loading edit data: loads PendingEditDataFile without asking.
void R10Click();
