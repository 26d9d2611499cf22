#pragma once
// The colour operations on 24-bit pictures (blue, green, red bytes per pixel, any row
// stride): grayscale, inversion, brightness and contrast, gamma, colour balance, hue and
// saturation, the raster operations with a solid colour, and mirror and flip. Each works
// in place on whole rows, row blocks on up to 8 threads (SetPixelThreads); the result is
// the same byte for byte whatever the number of threads.
//
// The operations whose result for a channel depends on that channel's value alone are
// computed once per value into a table of 256 bytes; the formulas below define the
// tables and the per-pixel operations alike.

#include "platform/bgrview.h"

class TBigBitmap;

#include <array>
#include <cstdint>

// The operation codes; 6, 9 and 13 are not used.
enum TImageOperation : std::int32_t {
    ioGrayscale = 1,
    ioInvert = 2,
    ioBrightnessContrast = 3,
    ioGamma = 4,
    ioColourBalance = 5,
    ioHueSaturation = 7,
    ioRasterOperation = 8,
    ioMirror = 10,
    ioFlip = 11,
    ioRotate90 = 12,
    ioRotate270 = 14,
};

// The parameters of the adjustable operations, as the colour-correction dialog writes
// them (all 0 until it does).
//   3 brightness and contrast: Amount1 brightness, Amount2 contrast (-1..1)
//   4 gamma: Amount1 strength (-2.55..2.55)
//   5 colour balance: Level1, Level2, Level3 added to red, green, blue
//   7 hue and saturation: Amount1 hue shift in degrees, Amount2 saturation shift,
//     Amount3 value shift; only hues from Level1 to Level2 change
//   8 raster operation: the colour Level1, Level2, Level3 (red, green, blue; low bytes)
//     combined with every pixel by RopCode
struct TColourParams {
    double Amount1 = 0, Amount2 = 0, Amount3 = 0;
    std::int32_t Level1 = 0, Level2 = 0, Level3 = 0;
    std::uint32_t RopCode = 0;
};

// The progress caption the main window shows while the operation runs.
const char* OperationCaption(TImageOperation op);

// A table of the new value of each channel value, per channel in the byte order of a
// pixel: [0] blue, [1] green, [2] red.
using TChannelTables = std::array<std::array<std::uint8_t, 256>, 3>;

// The tables of the operations that work channel by channel: 2, 3, 4, 5 and 8. Other
// codes give tables that change nothing.
TChannelTables ChannelTables(TImageOperation op, const TColourParams& params);

// One channel value under the formulas (what the tables hold).
std::uint8_t BrightnessContrastValue(int value, double brightness, double contrast);
std::uint8_t GammaValue(int value, double strength);

// The pen mix mode (R2_BLACK 1 .. R2_WHITE 16) that a raster-operation code of the
// dialog stands for; 13 (R2_COPYPEN, the pen's own mode) for a code the dialog does not
// offer.
int RasterOperationMix(std::uint32_t ropCode);

// Y = round(0.298912 R + 0.586611 G + 0.114478 B), half to even, in the program's
// extended precision.
std::uint8_t GrayValue(int r, int g, int b);

// One pixel (blue, green, red) through hue and saturation.
void HueSaturationPixel(std::uint8_t* pixel, const TColourParams& params);
// Steps 2 to 5 of hue and saturation from a pixel's HSV values: shift, limit and
// convert back; the pixel's bytes receive the result.
void ShiftHsvToPixel(double h, double s, double v, const TColourParams& params, std::uint8_t* pixel);

// Applies codes 1, 2, 3, 4, 5, 7, 8, 10 or 11 to the picture in place; other codes do
// nothing.
void ApplyColourOperation(const TBgrView& picture, TImageOperation op, const TColourParams& params);

// The channel tables applied to every pixel.
void ApplyChannelTables(const TBgrView& picture, const TChannelTables& tables);

// The picture turned clockwise by 90 or 270 degrees into target, which must be
// source's height wide and its width high.
void RotateView(const TBgrConstView& source, const TBgrView& target, int degrees);

// A big bitmap's pixels as a view (an empty view for an empty bitmap).
TBgrView BgrViewOf(TBigBitmap& bitmap);

// Turns the bitmap clockwise by 90 or 270 degrees. The turned picture is built in a new
// bitmap and swapped in once complete: when it cannot be allocated (EOutOfMemory) the
// bitmap keeps its picture.
void RotateWorkingImage(TBigBitmap& bitmap, int degrees);
