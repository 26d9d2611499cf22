#pragma once
// The empty sheet every layer is composed on: white paper, a one-centimetre grid
// (numbered at full scale, with lighter half-centimetre lines) and the frame of the
// printable area.

#include "platform/numeric.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

// COLORREF ($00BBGGRR).
inline constexpr std::uint32_t GridLineColour = 0x00F0F0F0;       // RGB(240, 240, 240)
inline constexpr std::uint32_t HalfGridLineColour = 0x00F9F9F9;   // RGB(249, 249, 249)
inline constexpr std::uint32_t GridNumberColour = 0x00707070;     // RGB(112, 112, 112)
inline constexpr std::uint32_t PrintableFrameColour = 0x00FFA0A0; // RGB(160, 160, 255)

// Shown when the page bitmaps cannot be had for the paper, and when a paper lies
// outside the sizes a page can be built for.
inline const QString PageSizeRefusedMessage =
    QStringLiteral("この用紙サイズはTovrenKWで処理が出来ません。\r設定し直して下さい。\r");

// White over the whole bitmap, then the grid: at view scale exactly 1 lines, numbers
// and half lines, rows before columns; at any other scale lines only.
void DrawPageGrid(QImage& bitmap, Real viewScale);

// The printable area's frame from (left, top) to (left + width, top + height), both
// corners included.
void DrawPrintableAreaFrame(QImage& bitmap, const QRect& frame);

struct TPageBackgroundInput {
    QSize PagePixels;         // the page model's pixel size
    Real ViewScale = 1;
    bool ShowPrinterLine = true;
};

// Builds background and pageImage for the page: both are allocated first, so when either
// cannot be had (a paper too large for a bitmap) showError gets PageSizeRefusedMessage,
// false is returned and both keep their previous pictures. Otherwise the grid is drawn,
// applyPaperSize is called for the printable frame (it may show messages), the frame is
// drawn when ShowPrinterLine is on, and pageImage becomes a copy of the background.
bool BuildPageBackground(QImage& background, QImage& pageImage, const TPageBackgroundInput& input,
                         const std::function<QRect()>& applyPaperSize,
                         const std::function<void(const QString&)>& showError);
