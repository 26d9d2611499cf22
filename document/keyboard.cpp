#include "document/keyboard.h"

int UndoKeyTarget(int checked, int listed, bool redo) {
    if (!redo)
        return checked >= 1 && checked <= listed ? checked - 1 : -1;
    if (checked >= 1 && checked < listed)
        return checked + 1;
    if (checked == 0 && listed >= 1)
        return 1;
    return -1;
}

int ArrowKeyStep(bool shift, Real viewScale, int coordinate, int& lastHalfStep) {
    if (!shift)
        return 1;
    if (viewScale == 1.0L)
        return 19;
    if (viewScale != 0.5L)
        return 1;
    // Taken from the coordinate alone, the step would be 10 for ever once the coordinate
    // is even (adding 10 keeps it even); alternating keeps the 19 pixels at full scale.
    const int step = lastHalfStep == 10 ? 9 : lastHalfStep == 9 ? 10 : coordinate % 2 == 0 ? 10 : 9;
    lastHalfStep = step;
    return step;
}

int PageKeyStep(bool shiftOnly) { return shiftOnly ? 20 : 10; }
