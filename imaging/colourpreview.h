#pragma once
// The live preview of the colour-correction dialog. The pixels of the picture being
// previewed are kept once when the dialog opens (and when its sample is rebuilt), and
// every change of a control recomputes the preview from the kept values, so rounding
// never accumulates; for hue and saturation the HSV conversion is done only once.
//
// The previews never touch the full-size picture: the tool window previews the element
// as the page shows it, the colour window a copy reduced to fit the screen and cut to
// its sample area.

#include "imaging/colourops.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

class TBigBitmap;
class TJPEGImage;

// The kept values of the picture being previewed (Width x Height pixels).
struct TKeptValues {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Rgb;         // 3 bytes per pixel: blue, green, red
    std::vector<float> Hue;                // degrees, or the undefined hue
    std::vector<std::uint16_t> Saturation; // S x 10000, rounded
    std::vector<std::uint16_t> Value;      // V x 10000, rounded
    QImage RopBase;                        // the unchanged picture for the raster operation

    void Release() { *this = TKeptValues(); }
};

// Keeps the bytes of a 24-bit bitmap (others are converted first).
void BackupRgbValues(TKeptValues& kept, const QImage& bitmap);
// Keeps the HSV values of every pixel.
void BackupHsvValues(TKeptValues& kept, const QImage& bitmap);
// Keeps a copy of the bitmap for the raster operation.
void BackupRopBase(TKeptValues& kept, const QImage& bitmap);

// Recomputes the region of Bitmap for mode 3, 4, 5 or 7 from the kept values with the
// current parameters. Nothing when X or Y lies past the bitmap; the region is cut to
// the bitmap and to the kept values.
void PreviewColourOperation(QImage& bitmap, int x, int y, int width, int height, TImageOperation mode,
                            const TColourParams& params, const TKeptValues& kept);
// The same for the raster operation: the region comes back from the kept copy and the
// colour (Level1, Level2, Level3) is put on it with the ternary raster operation rop,
// the colour as source and a white brush as pattern.
void PreviewRasterOperation(QImage& bitmap, int x, int y, int width, int height, std::uint32_t rop,
                            const TColourParams& params, const TKeptValues& kept);

// The reduction of a W x H picture that fits the free screen area: the first of 100,
// 75, 50, 25 and 16 percent at which both sides come out strictly smaller than the
// area, else 8.
int FitPercent(int width, int height, QSize available);
// The whole working image reduced by FitPercent, drawn smooth: from the JPEG when it is
// not decoded yet (jpeg not null), else from the big bitmap.
QImage CopyWorkingImageToFit(const TBigBitmap& bitmap, TJPEGImage* jpeg, QSize available, bool smoothZoom);

// The sample of the colour window: at most maxWidth x maxHeight pixels from the centre
// of Source shown at percent (16..100 reduced, 100 as it is, 200..999 enlarged with the
// plain stretch). 101..199 give a white sample of the size (they are not offered).
QImage BuildColourSample(const QImage& source, int maxWidth, int maxHeight, int percent);
