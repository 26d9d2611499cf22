#pragma once
// The limits of an element's values, for the roads that make them (the size list, the
// wheel and the handles, the mouse and the keys, the font and figure dialogs) and for
// the edit-data reader. The reader takes what a file holds as it is and refuses only
// what the program cannot work with at all: an element whose picture would pass the
// picture limit, or a number whose arithmetic (a position plus a length, reduced mode's
// 2v + 1, the print scale) would leave 32 bits. The editors stop within the same
// bounds, so a file the program wrote always reads back unchanged.
//
// Lengths and positions are page pixels at view scale 1 unless a function says otherwise.

#include "platform/graphic.h"
#include "platform/numeric.h"

#include <QPoint>

#include <cstdint>
#include <cstdlib>

// A side of a picture chosen from the size list, pasted or laid out by the wizard: the
// printed picture stops at 3590 pixels, 2047 for a metafile, PNG or GIF source.
inline constexpr std::int32_t MaxPrintedSide = 3590;
inline constexpr std::int32_t MaxTransparentPrintedSide = 2047;

// A side the wheel or the resize handles give an element, at view scale 1.
inline constexpr std::int32_t MaxHandleSide = 2046;

// The farthest left or top an element may lie from the page's corner, either way, and
// the longest side it may have: far beyond any paper (about a kilometre), and small
// enough that a position plus a length stays inside 32 bits at up to 256 printer pixels
// to the page pixel. Reduced mode brings a halved position back as 2v + 1, hence the
// odd limit, so that a position within it at view scale 0.5 comes back within it.
inline constexpr std::int32_t MaxPlacedPosition = (std::int32_t(1) << 22) - 1;
inline constexpr std::int32_t MaxPlacedLength = MaxPlacedPosition;
static_assert(MaxPlacedLength >= MaxPrintedSide && MaxPlacedLength >= MaxHandleSide);
static_assert((std::int64_t(MaxPlacedPosition) + MaxPlacedLength) * 256 < (std::int64_t(1) << 31));

// Whether an element of w x h page pixels can be held: no side negative or beyond
// MaxPlacedLength, and its picture at 24 bits within the picture limit the picture
// classes keep. An element with an empty side has no picture and is always held.
inline bool PlacedSizeWithinLimit(std::int64_t w, std::int64_t h) {
    if (w < 0 || h < 0 || w > MaxPlacedLength || h > MaxPlacedLength)
        return false;
    return w == 0 || h == 0 || GraphicSizeAllowed(w, h, 3);
}

// A side of the largest sheet the program lays out: 2000 mm at 3.78 page pixels a
// millimetre.
inline constexpr std::int32_t MaxSheetSide = 2000 * 378 / 100;
static_assert(MaxSheetSide == 7560);

// A text's font height either way (negative: character height): the height of a 2000 mm
// sheet, beyond which a character's own picture would become a memory load of its own.
// The font dialog's largest size (512 points) stays below up to a screen of 1063 dots
// per inch; beyond, the dialog's choice is refused.
inline constexpr std::int32_t MaxFontHeight = MaxSheetSide;

// A figure's outline width in millimetres: the figure dialog's own limit.
inline constexpr double MaxPenWidthMm = 9999;

// A figure's fill transparency in percent: the track bar's range.
inline constexpr std::int32_t MaxBrushTrans = 100;

// The limits at the view scale, where the page holds its geometry.
inline std::int32_t MaxPlacedPositionAt(Real viewScale) {
    return Trunc(MaxPlacedPosition * viewScale);
}

// A position that a drag, a key or the resize frame gives the working element, kept
// within the limit at the view scale.
inline std::int32_t LimitedPlacedPosition(std::int64_t v, Real viewScale) {
    const std::int64_t most = MaxPlacedPositionAt(viewScale);
    return std::int32_t(v < -most ? -most : v > most ? most : v);
}
inline QPoint LimitedPlacedPoint(std::int64_t x, std::int64_t y, Real viewScale) {
    return QPoint(LimitedPlacedPosition(x, viewScale), LimitedPlacedPosition(y, viewScale));
}

inline bool FontHeightWithinLimit(std::int32_t height) {
    return height >= -MaxFontHeight && height <= MaxFontHeight;
}
