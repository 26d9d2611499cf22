#pragma once
// The arithmetic behind the main window's keys: which undo state Ctrl+Z and Ctrl+Y pick,
// and how far an arrow key moves the working element.

#include "platform/numeric.h"

// The undo state a key selects. checked: the undo item ticked now (1..listed), 0 for the
// picture as loaded, -1 when nothing is ticked; listed: how many undo items the menu
// lists. Returns the item to select (0 the picture as loaded), or -1 when the key
// selects nothing.
int UndoKeyTarget(int checked, int listed, bool redo);

// An arrow key's step along one axis. Without Shift one pixel. With Shift 19 pixels at
// view scale 1; at view scale 0.5 the steps alternate between 10 and 9 pixels (19 at full
// scale every two steps), starting from 10 on an even coordinate and 9 on an odd one.
// lastHalfStep remembers the axis' last Shift step at view scale 0.5 (0 none yet).
int ArrowKeyStep(bool shift, Real viewScale, int coordinate, int& lastHalfStep);

// Page Up and Page Down scroll by 20 pixels with Shift alone held, else by 10.
int PageKeyStep(bool shiftOnly);
