#include "platform/quickrep.h"

TQuickRep::TQuickRep(Real screenPixelsPerInch) : ppi_(screenPixelsPerInch) { recompute(); }

Real TQuickRep::PageValue(int index) const {
    if (index < 0 || index >= int(values_.size()))
        return 0;
    return values_[size_t(index)];
}

void TQuickRep::SetPageValue(int index, Real millimetres) {
    if (index < 0 || index >= int(values_.size()))
        return;
    if ((index == Width || index == Length) && !custom_)
        return;
    values_[size_t(index)] = millimetres;
    recompute();
}

void TQuickRep::SetZoom(std::int32_t zoom) {
    if (zoom < 1 || zoom > 300)
        return;
    zoom_ = zoom;
    recompute();
}

std::int32_t TQuickRep::pixels(Real millimetres) const {
    // A page the model cannot express (NaN, out of range) shows as no page at all
    // rather than a wrapped size.
    return TryRound(millimetres * ppi_ / 25.4L * zoom_ / 100).value_or(0);
}

void TQuickRep::recompute() {
    width_ = pixels(values_[Width]);
    height_ = pixels(values_[Length]);
}
