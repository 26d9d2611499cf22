/*
 * Lists grid lines from 0 to extent; only at full scale do they carry numbers and half lines.
 */
#include "pagegrid.h"

std::vector<TGridLine> GridLines(int extent, bool fullScale) {
    std::vector<TGridLine> lines;
    const int step = fullScale ? 38 : 19;
    const int period = fullScale ? 6 : 12;
    int n = 0;
    for (int at = 0; at <= extent;) {
        TGridLine line;
        line.Position = at;
        if (fullScale) {
            line.Number = at == 0 ? -1 : n;
            line.HalfPosition = at + 19;
        }
        lines.push_back(line);
        ++n;
        // Full scale: 37, then five steps of 38, so each six lines span 227 pixels.
        at += n % period == 1 ? step - 1 : step;
    }
    return lines;
}
