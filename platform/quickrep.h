#pragma once
// TQuickRep: the page model of the main window. It holds the paper in millimetres and
// the zoom, and gives the page's pixel size on screen; nothing is printed through it.

#include "platform/numeric.h"

#include <array>
#include <cstdint>

class TQuickRep {
public:
    // The page values by index, in millimetres.
    enum PageValueIndex : int { BottomMargin = 0, Length = 1, TopMargin = 2, Width = 3, LeftMargin = 4, RightMargin = 5 };

    // screenPixelsPerInch: the logical dots per inch of the primary screen.
    explicit TQuickRep(Real screenPixelsPerInch = 96);

    // Indexes outside 0..5 read 0 and are not written. Width and length are taken only
    // while the paper size is custom; the other values always.
    Real PageValue(int index) const;
    void SetPageValue(int index, Real millimetres);

    // The paper starts as A4 (210 x 297 mm); once custom, width and length may be set.
    bool PaperSizeCustom() const { return custom_; }
    void SetPaperSizeCustom() { custom_ = true; }

    // Whole percent; values outside 1..300 are ignored.
    std::int32_t Zoom() const { return zoom_; }
    void SetZoom(std::int32_t zoom);

    Real ScreenPixelsPerInch() const { return ppi_; }

    // The page in screen pixels at the zoom: mm * pixels per inch / 25.4 * zoom / 100,
    // to the nearest pixel (A4 at 96 ppi and zoom 100: 794 x 1123).
    std::int32_t PixelWidth() const { return width_; }
    std::int32_t PixelHeight() const { return height_; }

private:
    void recompute();
    std::int32_t pixels(Real millimetres) const;

    Real ppi_;
    bool custom_ = false;
    std::int32_t zoom_ = 100;
    std::array<Real, 6> values_{10.0L, 297.0L, 10.0L, 210.0L, 10.0L, 10.0L};
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};
