#pragma once
// The limits of an element's values: one set of numbers for every road that makes them
// (the size list, the wheel and the handles, the position list, the mouse and the keys,
// the font and figure dialogs) and for the edit-data reader. Each is the largest value
// some road of the program can produce; the editors refuse more, so a file the program
// wrote always reads back unchanged, and a file that holds more was not written by it
// and is refused whole.
//
// Lengths and positions are page pixels at view scale 1 unless a function says otherwise.

#include "platform/numeric.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <cstdlib>

// A side of a picture chosen from the size list, pasted or laid out by the wizard: the
// printed picture stops at 3590 pixels, 2047 for a metafile, PNG or GIF source.
inline constexpr std::int32_t MaxPrintedSide = 3590;
inline constexpr std::int32_t MaxTransparentPrintedSide = 2047;

// A side the wheel or the resize handles give an element, at view scale 1.
inline constexpr std::int32_t MaxHandleSide = 2046;

// The largest width or height of an element. "全画面表示" fits an element to the
// printable area, which is at most the largest paper (2000 mm) at 3.78 page pixels a
// millimetre; every other road stops below (the size list at 3590, the handles at 2046).
// The paper list holds that bound beside its own limit (printing/paper.h).
inline constexpr std::int32_t MaxPlacedLength = 7560;
static_assert(MaxPlacedLength >= MaxPrintedSide && MaxPlacedLength >= MaxHandleSide);

// The farthest left or top an element may lie from the page's corner, either way. The
// mouse and the keys move an element off the page, wholly off even the largest page with
// a largest element's length to spare (twice the length); reduced mode brings a halved
// position back as 2v + 1, hence the odd limit, so that a position within it at view
// scale 0.5 comes back within it.
inline constexpr std::int32_t MaxPlacedPosition = 2 * MaxPlacedLength + 1;

// A text's font height either way (negative: character height): no character is taller
// than the tallest element it could be drawn in. The font dialog's largest size (512
// points) stays below up to a screen of 1063 dots per inch; beyond, the dialog's choice
// is refused.
inline constexpr std::int32_t MaxFontHeight = MaxPlacedLength;

// A figure's outline width in millimetres: the figure dialog's own limit.
inline constexpr double MaxPenWidthMm = 9999;

// A figure's rounded corner (the corner ellipse's size): no larger than the largest
// figure, whose corner it would then fill whole.
inline constexpr std::int32_t MaxRoundDegree = MaxPlacedLength;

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
