#pragma once
// The hourglass for the length of a scope, also when an exception leaves it, or until
// End when the normal cursor must be back before a message box.

#include "document/elementui.h"

class TBusyCursor {
public:
    explicit TBusyCursor(TElementUi& ui) : ui_(ui) { ui_.SetBusyCursor(true); }
    ~TBusyCursor() { End(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
    void End() {
        if (on_)
            ui_.SetBusyCursor(false);
        on_ = false;
    }

private:
    TElementUi& ui_;
    bool on_ = true;
};
