#include "placeholders.h"

void R10Click() {}

bool ReloadWorkingElementFromEditData(TDocument&, TElementUi&) { return false; }
