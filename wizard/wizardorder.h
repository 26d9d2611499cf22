#pragma once
// The wizard's image order: which place each used image takes in the order list, kept
// in WzPrint of the layer table so that it outlives the run and the edit-data file
// stores it.

#include "document/layertable.h"
#include "wizard/wizardlayout.h"

#include <QStringList>

// Renumbers WzPrint densely over the used images and fills WzOrder. Images that had a
// number keep their order (equal numbers, which only a damaged file brings, ranked by
// element number); the others follow, sorted by FileNameL without regard to case in
// the user's locale, equal names by element number. Unused elements get -1. Returns the
// names of the rows in order.
QStringList BuildImageOrder(TLayerTable& layers, TWizardData& data);

// The order list written back: every used element among the first `rows` entries of
// WzOrder gets its row as WzPrint.
void CommitImageOrder(TLayerTable& layers, const TWizardData& data, int rows);

// The element with WzPrint = k, the lowest element number when several; -1 when none.
int ElementAtOrder(const TLayerTable& layers, int k);
