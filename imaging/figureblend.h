#pragma once
// The blended fill of a figure: the fill colour mixed into the pixels under the
// figure's mask by one of five operations, with a transparency in percent. The
// integer divisions drop their remainders; the results are fixed to the byte.

#include "platform/bgrview.h"
#include "platform/canvasrules.h"

#include <cstdint>
#include <vector>

enum class TFigurePaintOp : std::int32_t { Normal = 0, Add = 1, Subtract = 2, Multiply = 3, Screen = 4 };

// One channel p blended with the fill channel of the brush, transparency `trans`
// (0..100). An unknown operation returns p.
std::uint8_t BlendFigureChannel(std::int32_t op, std::uint8_t p, std::uint8_t channel, std::int32_t trans);

// Every pixel of Target whose Mask pixel has a red byte of 0 (black in the mask) takes
// the blend; the mask is read over Target's size (it must be at least as large).
void BlendFigurePixels(const TBgrView& target, const TBgrConstView& mask, COLORREF brush, std::int32_t trans,
                       std::int32_t op);

// ---- Figure geometry ---------------------------------------------------------------

// The pen width in pixels: the outline's width in millimetres times the zoom (taken as
// a single-precision value) in page pixels, at least 1; 0 for a figure without outline.
std::int32_t FigurePenWidth(bool boxLine, double penWidthMm, double zoom);

// Squares and circles: the square of the smaller side centred in (x, y)-(r, b).
void FitSquare(std::int32_t& x, std::int32_t& y, std::int32_t& r, std::int32_t& b);

// The printer's bands of a figure `height` rows high, `bandRows` rows each: the rows of
// every band (the last one holds the remainder, possibly none) and the percentage its
// progress caption shows.
struct TFigureBand {
    std::int32_t Rows;
    std::int32_t Percent;
};
std::vector<TFigureBand> FigureBands(std::int32_t height, std::int32_t bandRows);
