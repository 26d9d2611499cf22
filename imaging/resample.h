#pragma once
// Drawing a picture at a placed size: the choice between smooth resampling and a plain
// stretch, and the pre-reduction of large sources by a whole factor so that the smooth
// resampler never works on much more than a few times the target.

#include "platform/canvasrules.h"
#include "platform/errors.h"

class TBigBitmap;
class TGraphic;
class TJPEGImage;
enum class TJPEGScale;

#include <QImage>

#include <cstdint>

// The paths of ResampleBitmap, in the order they are tried.
enum class TResamplePath {
    GreyPixel,     // a target below 2 x 2: one pixel of $808080
    Copy,          // the size does not change
    SmoothReduce,  // smooth reduction within 2..1800 pixels each way
    SmoothZoom,    // smooth resampling of anything else, by the SmoothZoom setting
    StretchCopy,   // a plain colour-on-colour stretch
};

inline constexpr std::int32_t kSmoothRangeMin = 2;
inline constexpr std::int32_t kSmoothRangeMax = 1800;
inline constexpr std::int32_t kPreReduceFrom = 800;

TResamplePath ChooseResamplePath(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                                 std::int32_t height, bool smooth, bool smoothZoom);

// StretchGraphic's pre-reduction of a source of 800 pixels or more: the factor d (8, 4,
// 2 or 1) and the size it stretches the source to first. Straight: the reduced
// picture would still pass 1800 pixels, so the source goes straight to the target size.
struct TPreReduction {
    std::int32_t Factor = 1;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Straight = false;
};
bool NeedsPreReduction(std::int32_t sourceWidth, std::int32_t sourceHeight);
TPreReduction ChoosePreReduction(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                                 std::int32_t height);

// The JPEG decoder's scale for a target: 8 (one eighth), 4, 2 or 1.
std::int32_t ChooseJpegScale(std::int32_t jpegWidth, std::int32_t jpegHeight, std::int32_t width, std::int32_t height);
// The same as the decoder's setting.
TJPEGScale JpegScaleFor(std::int32_t jpegWidth, std::int32_t jpegHeight, std::int32_t width, std::int32_t height);
// The JPEG decoded at the scale ChooseJpegScale gives for a target of width x height
// (kept in the JPEG object for the next drawing at that scale); its scale is full size
// again afterwards, also when decoding fails.
QImage DecodeJpegFor(TJPEGImage& jpeg, std::int32_t width, std::int32_t height);

// A target size of no pixels: refused rather than drawn as nothing or divided by.
class EInvalidDrawSize : public Exception {
public:
    using Exception::Exception;
};

// Makes Target a copy of Source resized to Width x Height (24 bits, Format_BGR888).
// `smoothZoom` is the SmoothZoom setting. Throws EInvalidDrawSize for a size below 1.
void ResampleBitmap(QImage& target, std::int32_t width, std::int32_t height, const QImage& source, bool smooth,
                    bool smoothZoom);

// Draws Source into Target at (left, top) with size width x height, through the
// pre-reduction and ResampleBitmap when smooth, by a plain stretch otherwise; `rop` is
// the raster operation of the final copy. Target must be Format_BGR888.
void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const QImage& source, std::uint32_t rop, bool smooth, bool smoothZoom);

// The same for the working image's big bitmap, read in place (no copy of the whole
// picture is made unless the smooth path needs one).
void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const TBigBitmap& source, std::uint32_t rop, bool smooth, bool smoothZoom);
// The same for any picture object: without smoothing it draws itself (its transparent
// parts leave Target as it was); with smoothing its pixels, over white where
// transparent, take the smooth path.
void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const TGraphic& source, std::uint32_t rop, bool smooth, bool smoothZoom);

// Draws a JPEG at (left, top) with size width x height: the decoder reduces by 8, 4 or
// 2 while it decodes when the picture is that many times larger than the target, then
// the decoded picture is resampled (smooth) or stretched colour-on-colour. The JPEG's
// scale is full size again afterwards, also when decoding fails.
void StretchJpeg(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                 TJPEGImage& jpeg, std::uint32_t rop, bool smooth, bool smoothZoom);

// What StretchJpeg and StretchGraphic draw smooth into the whole of a new target of
// width x height, as a picture of its own: the resampled picture itself, with no copy
// into a target made beforehand (a copy only where it would share the source's pixels).
// The same pixels as those calls give a target of that size at (0, 0) with SRCCOPY.
// decodedFor: the size whose decoder scale the JPEG is decoded at, when not the size
// itself (a thumbnail is drawn from the decode of the picture it stands for).
QImage SmoothJpegAtSize(TJPEGImage& jpeg, std::int32_t width, std::int32_t height, bool smoothZoom,
                        QSize decodedFor = QSize());
QImage SmoothGraphicAtSize(const QImage& source, std::int32_t width, std::int32_t height, bool smoothZoom);

// The same with the SmoothZoom setting in force (AppOptions().SmoothZoom).
void ResampleBitmap(QImage& target, std::int32_t width, std::int32_t height, const QImage& source, bool smooth);
void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const QImage& source, std::uint32_t rop, bool smooth);
void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const TBigBitmap& source, std::uint32_t rop, bool smooth);
void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const TGraphic& source, std::uint32_t rop, bool smooth);
void StretchJpeg(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                 TJPEGImage& jpeg, std::uint32_t rop, bool smooth);

// A plain colour-on-colour stretch of the whole of Source to width x height.
QImage StretchCopy(const QImage& source, std::int32_t width, std::int32_t height);
