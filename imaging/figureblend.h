#pragma once
// The blended fill of a figure: the fill colour mixed into the pixels under the
// figure's mask by one of five operations, with a transparency in percent. The
// integer divisions drop their remainders; the results are fixed to the byte.

#include "platform/bgrview.h"
#include "platform/canvasrules.h"

#include <cstdint>

enum class TFigurePaintOp : std::int32_t { Normal = 0, Add = 1, Subtract = 2, Multiply = 3, Screen = 4 };

// One channel p blended with the fill channel of the brush, transparency `trans`
// (0..100). An unknown operation returns p.
std::uint8_t BlendFigureChannel(std::int32_t op, std::uint8_t p, std::uint8_t channel, std::int32_t trans);

// Every pixel of Target whose Mask pixel has a red byte of 0 (black in the mask) takes
// the blend; the mask is read over Target's size (it must be at least as large).
void BlendFigurePixels(const TBgrView& target, const TBgrConstView& mask, COLORREF brush, std::int32_t trans,
                       std::int32_t op);
