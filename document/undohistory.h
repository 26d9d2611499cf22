#pragma once
// The colour-undo history of the working element. Every colour correction is recorded
// as a step: the picture after it is saved in the undo folder and shown as an item of
// the undo submenus. Choosing an item brings that step's picture back, choosing the file
// item the picture as loaded; the steps after the current one stay until a new step
// drops them, so the same items serve as redo. Mirrors, flips and rotations are no
// steps: each step remembers the orientation it was recorded in, and a restored picture
// is turned into the element's current one.
//
// The document's history is the truth; the menus show it (ShowUndoRow), whatever the
// user clicked.

#include "document/elementui.h"
#include "document/layertable.h"

#include <QString>
#include <functional>

// The corrections recorded, with the captions of their steps.
enum TUndoKind : std::int32_t {
    ukBrightnessContrast = 1,
    ukColourBalance = 2,
    ukHueSaturation = 3,
    ukGamma = 4,
    ukRasterOperation = 5,
    ukGrayscale = 6,
    ukInvert = 7,
};
QString UndoCaption(TUndoKind kind);

// The depth of a history under the settings: UndoMax within the 20 entries a row holds.
int UndoLimit(const TElementSettings& settings);

// The undo menus made to show the working element's row: its filled entries with their
// captions, the current one (or the file item) ticked, the rest hidden and emptied;
// enabled while any entry is filled.
void ShowUndoRow(const TDocument& doc, TElementUi& ui);

// Records the working element's picture as a new step after its current one (the steps
// after it are dropped with their files; a full history forgets its oldest). The
// picture is written first: when it cannot be, that is reported and the history stays
// as it was. Returns whether the step was recorded.
bool AddUndoStep(TDocument& doc, TElementUi& ui, TUndoKind kind);

// Brings step k's picture back into the working element, in place and turned into the
// element's current orientation. Nothing for an empty entry or the current step. A
// picture that cannot be read is reported by the opener and the element keeps its
// picture, its place and its history. Returns whether the step was restored.
bool RestoreUndoStep(TDocument& doc, TElementUi& ui, int k);

// Brings the picture as loaded back: `reload` reopens the source in place (with the
// flags set here) and says whether it did. On failure nothing changes.
bool RestoreLoadedPicture(TDocument& doc, TElementUi& ui, const std::function<bool()>& reload);
