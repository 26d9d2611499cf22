#pragma once
// The hourglass for the length of a scope, also when an exception leaves it.

#include "document/elementui.h"

class TBusyCursor {
public:
    explicit TBusyCursor(TElementUi& ui) : ui_(ui) { ui_.SetBusyCursor(true); }
    ~TBusyCursor() { ui_.SetBusyCursor(false); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TElementUi& ui_;
};
