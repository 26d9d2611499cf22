#pragma once
// The arithmetic of printing the page, apart from the printer and the window: the
// outside warning's test, which elements are also drawn into the work bitmap (the
// candidates and the overlapped layers), the box that bitmap covers, the mapping from
// page pixels to printer pixels, the band heights and the progress figures.

#include "document/layertable.h"
#include "platform/numeric.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the print button prints.
enum TPrintMode : int {
    pmWorkingOnly = 0,  // the working element only
    pmAllLayers = 1,    // every layer bottom to top, then the working element
};

// The band height when the setting gives none that can be used.
inline constexpr std::int32_t kDefaultLayerPartitionLine = 800;

// An element at (x, y, w, h) lies outside the printable area S when any edge passes it;
// the right and bottom edges may pass it by one pixel.
bool LiesOutsidePrintable(const QRect& element, const QRect& printable);

// The first element the outside warning finds (mode 1: the layers in use in slot order;
// then, in both modes, the working element when its view is shown), or nullopt.
std::optional<int> FirstElementOutside(const TDocument& doc, int mode, const QRect& image1, bool image1Shown,
                                       const QRect& printable);

// Two rectangles (x, y, w, h) touch when [x, x + w] and [X, X + W] overlap and the same
// holds vertically, edges included.
bool RectanglesTouch(const QRect& a, const QRect& b);

struct TPrintPlan {
    // Image and figure elements (0 the working element, 1..102 the layers in use).
    std::array<bool, ElementCount> Candidate{};
    // Layers with a candidate above them that they touch: drawn into the work bitmap too.
    std::array<bool, ElementCount> Overlapped{};
    // The smallest box round the candidates, page pixels; nullopt without a candidate.
    std::optional<QRect> Union;
    // The progress count: 1 + the layers in use in mode 1, else 1.
    std::int32_t Total = 1;
    // Mode 1: the layers in z-order from the bottom, up to the first position no slot has.
    std::vector<int> Order;
    // Whether a printed layer needs the work bitmap: without one it is never written and
    // every read of it would give white paper.
    bool NeedsWorkBitmap() const;
};

// image1 is the working element's rectangle; the union starts from the page background's
// size as its left and top.
TPrintPlan PlanPrintPage(const TDocument& doc, int mode, const QRect& image1, const QSize& pageBackground);

// Printer pixels per page pixel at the view scale (LOGPIXELS x 100 / scale / 96 / view
// scale), held as Doubles.
struct TPrinterScales {
    double X = 0;
    double Y = 0;
};
TPrinterScales PrinterScalesFor(int dpiX, int dpiY, int printerScale, Real viewScale);

// A page rectangle on the printer: X = Trunc(x * sx) - offset x, W = Trunc(w * sx), the
// same for y and h. Coordinates are those of the printer canvas (the printable area).
QRect MapToPrinter(const QRect& pageRect, const TPrinterScales& scales, const QPoint& printableOffset);

// The work bitmap's box on the printer canvas: the union mapped (its size Trunc(width x
// sx) by Trunc(height x sy)), cut to the canvas of canvasSize. An element far off the
// page must not make the bitmap as large as the space it spans. Empty when nothing of
// the union lies on the canvas.
QRect WorkBitmapBox(const QRect& unionBox, const TPrinterScales& scales, const QPoint& printableOffset,
                    const QSize& canvasSize);

// The band height setting as used: below 1 the default.
std::int32_t UsableLayerPartitionLine(std::int32_t setting);
// The band height for an element `height` rows high: 1..height, so that no band is
// larger than the element and no percentage divides by less than one band.
std::int32_t BandRowsFor(std::int32_t bandRows, std::int32_t height);

// The bands of a text drawn into the work bitmap: height div rows + 1 bands, the last
// height mod rows high (0 when the height is a multiple: that band is skipped);
// FirstPercent is shown while the lines are printed, Percents[b] while band b is made.
struct TTextBandPlan {
    std::int32_t BandRows = 0;
    std::int32_t FirstPercent = 0;
    std::vector<std::int32_t> Rows;
    std::vector<std::int32_t> Percents;
};
TTextBandPlan PlanTextBands(std::int32_t height, std::int32_t bandRows);

// "印刷データを作成中(counter/total)" in mode 1, "印刷データを作成中" in mode 0.
QString PrintProgressText(int mode, std::int32_t counter, std::int32_t total);

// Windows' MulDiv: a x b / c rounded half away from zero, in 64 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
// A font of `height` (Windows height) made at fromPpi and assigned to a canvas of toPpi:
// it keeps its size in whole points.
std::int32_t FontHeightAcross(std::int32_t height, std::int32_t fromPpi, std::int32_t toPpi);
