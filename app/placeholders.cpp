#include "placeholders.h"

void UpdateHiddenLayerMenus() {}
void R10Click() {}

void E3Click() {}

bool ReloadWorkingElementFromEditData(TDocument&, TElementUi&) { return false; }
