#pragma once
// Smooth resampling of 24-bit pictures: enlargement by 4-point cubic (Lagrange)
// interpolation, reduction by exact area averaging, both in fixed-point integer
// arithmetic, the width always before the height. The results are fixed to the byte:
// pictures already saved in pages and the page picture made now must come out the same, so
// every weight and rounding term below is part of the contract, not a tuning choice.
//
// The core works on plain pixel views (blue, green, red bytes; any row stride), so it
// serves QImage, TBigBitmap and raw buffers alike.

#include "platform/bgrview.h"
#include "platform/errors.h"

#include <QImage>

class TBigBitmap;

#include <array>
#include <cstdint>
#include <functional>

// Receives a percentage (0..100) while a stretch runs; at most one call every 50 ms.
using TStretchProgress = std::function<void(int)>;

// A target size below 1 pixel: no caller asks for one, so it is refused, not guessed at.
class EStretchSize : public Exception {
public:
    using Exception::Exception;
};

// The 4-point Lagrange basis at T for the nodes 0, 1, 2, 3, each weight in units of
// 1/Scale, rounded by adding 0.5 and truncating toward zero (so negative weights round
// toward zero, and the four need not add up to Scale). The resampler uses
// Scale = 2^20 and T = 1 + the fraction of the source position.
std::array<std::int32_t, 4> ComputeCubicWeights(std::int32_t scale, long double t);

// Resamples Source into Target (already of the wanted size; neither may overlap the
// other). Equal sizes copy the rows. Throws EStretchSize for a target below 1 x 1 and
// EOutOfMemory when the intermediate picture cannot be had.
void SmoothStretchView(const TBgrConstView& source, const TBgrView& target,
                       const TStretchProgress& progress = {});

// Rows firstRow .. firstRow + band.Height - 1 of the picture SmoothStretchView would make
// of Source at targetWidth x targetHeight, into Band (targetWidth wide), byte for byte
// the same. Only the source rows those rows need are resampled in width, so a picture
// far larger than memory allows at its printed size can be printed band by band. Throws
// EStretchSize for sizes below 1 or a band outside the target.
void SmoothStretchBand(const TBgrConstView& source, std::int32_t targetWidth, std::int32_t targetHeight,
                       std::int32_t firstRow, const TBgrView& band);

// Resizes Bitmap in place. A bitmap of another format becomes Format_BGR888 even when
// its size stays; a null or empty bitmap is left alone.
void SmoothStretch(QImage& bitmap, std::int32_t newWidth, std::int32_t newHeight);
void SmoothStretchWithProgress(QImage& bitmap, std::int32_t newWidth, std::int32_t newHeight,
                               const TStretchProgress& progress);

// The same for a big bitmap (the working image and the print work bitmap).
void SmoothStretch(TBigBitmap& bitmap, std::int32_t newWidth, std::int32_t newHeight);
void SmoothStretchWithProgress(TBigBitmap& bitmap, std::int32_t newWidth, std::int32_t newHeight,
                               const TStretchProgress& progress);

// The tick source of the 50-ms progress clock; tests replace it to make progress
// reports reproducible. Returns the previous source.
using TStretchTicks = std::function<std::int64_t()>;
TStretchTicks SetStretchTickSource(TStretchTicks ticks);

// How many threads a stretch may use: 0 (the default) for one per core up to 8, 1 for
// the calling thread alone. The output is the same for every setting. Returns the
// previous setting. The setting is the one of every pixel loop (SetPixelThreads).
int SetStretchThreads(int threads);
