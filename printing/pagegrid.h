#pragma once
// Where the page background's centimetre grid lies. At full scale a line every
// centimetre (37 or 38 pixels: 227 pixels for 6 cm at 3.78 pixels per mm), numbered,
// with a lighter line half a centimetre further; at any other scale lines only,
// every 18 or 19 pixels.

#include <vector>

struct TGridLine {
    int Position = 0;     // x of a column line or y of a row line
    int Number = -1;      // centimetre number to write beside it, -1 for none
    int HalfPosition = -1; // the half-centimetre line after it, -1 for none
};

// Lines from 0 up to and including extent (a line at exactly extent is drawn).
std::vector<TGridLine> GridLines(int extent, bool fullScale);
