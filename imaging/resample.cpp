/*
 * Resizes pictures into Format_BGR888 images. ChooseResamplePath picks one of ResampleBitmap's
 * paths: grey pixel, copy, smooth reduction, smooth zoom or plain stretch. StretchGraphic and
 * StretchJpeg draw a source into a placed rectangle of a target, reducing large sources by a whole
 * factor first or decoding JPEGs at a reduced scale. The overloads without smoothZoom read it from
 * AppOptions. The AtSize functions return the resampled picture itself, copied only where it would
 * share the source's pixels.
 */
#include "imaging/resample.h"

#include "settings/appoptions.h"
#include "imaging/smoothstretch.h"
#include "platform/bigbitmap.h"
#include "platform/graphic.h"
#include "platform/jpegimage.h"
#include "platform/numeric.h"
#include "platform/pixelmemory.h"
#include "platform/systemerror.h"

#include <QPainter>

namespace {

// QImage shares pixel data implicitly, so a source already in Format_BGR888 comes back with the
// source's own pixels, not a copy.
QImage AsBgr(const QImage& image) {
    return image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
}

void RefuseEmpty(std::int32_t width, std::int32_t height) {
    // A zero or negative side is refused before any scale choice divides by it.
    if (width < 1 || height < 1)
        throw EInvalidDrawSize(PictureSizeText(width, height));
}

// A Format_BGR888 source drawn smooth at w x h, through the pre-reduction for a large one.
QImage SmoothSized(const QImage& bgr, std::int32_t w, std::int32_t h, bool smoothZoom) {
    QImage sized;
    // A source of 800 pixels or more either way is first plainly stretched to 1/Factor of its
    // size, or straight to the target when Straight. Example: 4000x3000 into 500x400 gives r =
    // min(8, 7.5) = 7.5, factor 4 and 1000x750, which is then smoothly reduced.
    if (NeedsPreReduction(bgr.width(), bgr.height())) {
        const TPreReduction pre = ChoosePreReduction(bgr.width(), bgr.height(), w, h);
        const QImage reduced = StretchCopy(bgr, pre.Width, pre.Height);
        ResampleBitmap(sized, w, h, reduced, true, smoothZoom);
    } else {
        ResampleBitmap(sized, w, h, bgr, true, smoothZoom);
    }
    return sized;
}

// The sized picture as one of its own: a source left as it was (the same size) shares
// its pixels, which may be a view of memory the caller goes on changing or freeing.
QImage OwnPicture(QImage sized, const QImage& source) {
    // Different pixel addresses mean the resample made new pixels. The same address is the Copy
    // path, where AsBgr handed back the source's own pixels.
    if (sized.constBits() != source.constBits())
        return sized;
    // A deep copy made through the BGR blit, so the result outlives memory the source points into.
    QImage copy = NewBgrImage(sized.width(), sized.height());
    BitBltBgr(BgrViewOf(copy), 0, 0, sized.width(), sized.height(), BgrViewOf(sized), 0, 0, 0, rop::SRCCOPY);
    return copy;
}

}  // namespace

QImage SmoothJpegAtSize(TJPEGImage& jpeg, std::int32_t w, std::int32_t h, bool smoothZoom, QSize decodedFor) {
    RefuseEmpty(w, h);
    // An empty decodedFor chooses the decoder scale for w x h itself; otherwise the scale is
    // chosen for the larger size, as for a thumbnail.
    const QImage decoded = decodedFor.isEmpty() ? DecodeJpegFor(jpeg, w, h)
                                                : DecodeJpegFor(jpeg, decodedFor.width(), decodedFor.height());
    QImage sized;
    ResampleBitmap(sized, w, h, decoded, true, smoothZoom);
    // Compared against the decoded picture, which AsBgr inside ResampleBitmap's Copy path would
    // share when the size already matches.
    return OwnPicture(std::move(sized), decoded);
}

QImage SmoothGraphicAtSize(const QImage& source, std::int32_t w, std::int32_t h, bool smoothZoom) {
    RefuseEmpty(w, h);
    const QImage bgr = AsBgr(source);
    return OwnPicture(SmoothSized(bgr, w, h, smoothZoom), source);
}

TResamplePath ChooseResamplePath(std::int32_t sw, std::int32_t sh, std::int32_t w, std::int32_t h, bool smooth,
                                 bool smoothZoom) {
    // Smooth reduction needs smooth, a target no larger than the source on both sides, and both
    // target sides within 2..1800. Example: 3000x2000 into 1000x700 qualifies; into 2000x1900 it
    // does not (1900 > 1800).
    const bool smoothReduce = smooth && sw >= w && sh >= h && w >= kSmoothRangeMin && h >= kSmoothRangeMin &&
                              w <= kSmoothRangeMax && h <= kSmoothRangeMax;
    // Checked before Copy, so even a 1 x 1 source drawn at 1 x 1 becomes the grey pixel. A 1 x 5
    // target is not grey, because both sides must be below 2.
    if (w < 2 && h < 2)
        return TResamplePath::GreyPixel;
    if (w == sw && h == sh)
        return TResamplePath::Copy;
    if (smoothReduce)
        return TResamplePath::SmoothReduce;
    // This path does not look at smooth: with smooth false, a changed size still takes SmoothZoom
    // while the setting is on.
    if (smoothZoom)
        return TResamplePath::SmoothZoom;
    return TResamplePath::StretchCopy;
}

bool NeedsPreReduction(std::int32_t sw, std::int32_t sh) {
    return sw >= kPreReduceFrom || sh >= kPreReduceFrom;
}

TPreReduction ChoosePreReduction(std::int32_t sw, std::int32_t sh, std::int32_t w, std::int32_t h) {
    // r is the smaller of the two ratios, so the factor never reduces either side below its
    // target. Example: 2000x900 into 400x400 gives r = min(5, 2.25) = 2.25, factor 2 and 1000x450.
    const Real r = std::min(static_cast<Real>(sw) / w, static_cast<Real>(sh) / h);
    TPreReduction pre;
    pre.Factor = r > 8 ? 8 : r > 4 ? 4 : r > 2 ? 2 : 1;
    pre.Width = Trunc(static_cast<Real>(sw) / pre.Factor);
    pre.Height = Trunc(static_cast<Real>(sh) / pre.Factor);
    // Example: 20000x400 into 1000x10 gives r = 20, factor 8 and 2500x50; 2500 passes 1800, so the
    // source goes straight to 1000x10. When enlarging (r <= 1), the size stays even beyond 1800.
    if ((pre.Width > kSmoothRangeMax || pre.Height > kSmoothRangeMax) && r > 1) {
        pre.Width = w;
        pre.Height = h;
        pre.Straight = true;
    }
    return pre;
}

std::int32_t ChooseJpegScale(std::int32_t jw, std::int32_t jh, std::int32_t w, std::int32_t h) {
    // This uses the same whole-factor rule by the smaller ratio. Example: a 4000x3000 JPEG for
    // 600x600 gives min(5, 6.67) = 5 and scale 4.
    const Real r = std::min(static_cast<Real>(jh) / h, static_cast<Real>(jw) / w);
    return r > 8 ? 8 : r > 4 ? 4 : r > 2 ? 2 : 1;
}

QImage StretchCopy(const QImage& source, std::int32_t width, std::int32_t height) {
    RefuseEmpty(width, height);
    const QImage bgr = AsBgr(source);
    QImage out = NewBgrImage(width, height);
    StretchBltBgr(BgrViewOf(out), QRect(0, 0, width, height), BgrViewOf(bgr), QRect(0, 0, bgr.width(), bgr.height()));
    return out;
}

void ResampleBitmap(QImage& target, std::int32_t w, std::int32_t h, const QImage& source, bool smooth,
                    bool smoothZoom) {
    RefuseEmpty(w, h);
    switch (ChooseResamplePath(source.width(), source.height(), w, h, smooth, smoothZoom)) {
    case TResamplePath::GreyPixel:
        target = QImage(1, 1, QImage::Format_BGR888);
        target.fill(QColor(128, 128, 128));
        return;
    case TResamplePath::Copy:
        target = AsBgr(source);
        return;
    case TResamplePath::SmoothReduce:
        try {
            // SmoothStretch resizes work in place; target is assigned only once it succeeds, so a
            // failure leaves target for the stretch below.
            QImage work = AsBgr(source);
            SmoothStretch(work, w, h);
            target = std::move(work);
        } catch (const Exception&) {
            // Whatever stops the smooth path, a plain stretch still gives the picture.
            target = StretchCopy(source, w, h);
        }
        return;
    // Unlike SmoothReduce, a failure on this path is not caught and reaches the caller.
    case TResamplePath::SmoothZoom: {
        QImage work = AsBgr(source);
        SmoothStretch(work, w, h);
        target = std::move(work);
        return;
    }
    case TResamplePath::StretchCopy:
        target = StretchCopy(source, w, h);
        return;
    }
}

void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                    const QImage& source, std::uint32_t rop, bool smooth, bool smoothZoom) {
    RefuseEmpty(w, h);
    // A target in another format is replaced by a converted image before anything is drawn into
    // it.
    if (target.format() != QImage::Format_BGR888)
        target = target.convertToFormat(QImage::Format_BGR888);
    const QImage bgr = AsBgr(source);
    if (!smooth) {
        // Without smoothing, rop is applied by the stretch itself, straight from the whole source.
        StretchBltBgr(BgrViewOf(target), QRect(left, top, w, h), BgrViewOf(bgr), QRect(0, 0, bgr.width(), bgr.height()),
                      rop);
        return;
    }
    const QImage sized = SmoothSized(bgr, w, h, smoothZoom);
    // The smooth result is copied at its own size, with rop applied only in this final copy.
    BitBltBgr(BgrViewOf(target), left, top, sized.width(), sized.height(), BgrViewOf(sized), 0, 0, 0, rop);
}

void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                    const TBigBitmap& source, std::uint32_t rop, bool smooth, bool smoothZoom) {
    RefuseEmpty(w, h);
    // A big bitmap with a null view draws nothing.
    if (source.View().isNull())
        return;
    StretchGraphic(target, left, top, w, h, source.View(), rop, smooth, smoothZoom);
}

void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                    const TGraphic& source, std::uint32_t rop, bool smooth, bool smoothZoom) {
    RefuseEmpty(w, h);
    if (source.Empty())
        return;
    // Only a plain SRCCOPY without smoothing lets the picture draw itself through QPainter,
    // keeping its transparency; any other rop, or smoothing, needs its pixels.
    if (!smooth && rop == rop::SRCCOPY) {
        if (target.format() != QImage::Format_BGR888)
            target = target.convertToFormat(QImage::Format_BGR888);
        QPainter painter(&target);
        source.Draw(painter, QRect(left, top, w, h));
        return;
    }
    QImage pixels = source.ToImage();
    if (pixels.hasAlphaChannel()) {
        // A bitmap assigned from a transparent picture shows white where it is clear.
        QImage opaque(pixels.size(), QImage::Format_BGR888);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, pixels);
        painter.end();
        pixels = std::move(opaque);
    }
    StretchGraphic(target, left, top, w, h, pixels, rop, smooth, smoothZoom);
}

TJPEGScale JpegScaleFor(std::int32_t jw, std::int32_t jh, std::int32_t w, std::int32_t h) {
    switch (ChooseJpegScale(jw, jh, w, h)) {
    case 8: return TJPEGScale::jsEighth;
    case 4: return TJPEGScale::jsQuarter;
    case 2: return TJPEGScale::jsHalf;
    default: return TJPEGScale::jsFullSize;
    }
}

QImage DecodeJpegFor(TJPEGImage& jpeg, std::int32_t w, std::int32_t h) {
    const TJPEGScale scale = JpegScaleFor(jpeg.Width(), jpeg.Height(), w, h);
    QImage decoded;
    // The scale is set to full size before and after, and the catch restores it too, so every exit
    // leaves the object at full size, also when SetScale or Bitmap throws.
    jpeg.SetScale(TJPEGScale::jsFullSize);
    try {
        jpeg.SetScale(scale);
        decoded = jpeg.Bitmap();
    } catch (...) {
        jpeg.SetScale(TJPEGScale::jsFullSize);
        throw;
    }
    jpeg.SetScale(TJPEGScale::jsFullSize);
    return decoded;
}

void StretchJpeg(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                 TJPEGImage& jpeg, std::uint32_t rop, bool smooth, bool smoothZoom) {
    RefuseEmpty(w, h);
    // An empty JPEG draws nothing and leaves target's format as it was.
    if (jpeg.Empty())
        return;
    const QImage decoded = DecodeJpegFor(jpeg, w, h);
    if (target.format() != QImage::Format_BGR888)
        target = target.convertToFormat(QImage::Format_BGR888);
    if (smooth) {
        QImage sized;
        ResampleBitmap(sized, w, h, decoded, true, smoothZoom);
        BitBltBgr(BgrViewOf(target), left, top, sized.width(), sized.height(), BgrViewOf(sized), 0, 0, 0, rop);
    } else {
        const QImage bgr = AsBgr(decoded);
        StretchBltBgr(BgrViewOf(target), QRect(left, top, w, h), BgrViewOf(bgr), QRect(0, 0, bgr.width(), bgr.height()),
                      rop);
    }
}

namespace {
// Only the value 1 turns smooth zoom on; any other value leaves it off.
bool SmoothZoomSetting() {
    return AppOptions().SmoothZoom == 1;
}
}  // namespace

// These overloads take the setting at each call, so a changed option applies to the next drawing.
void ResampleBitmap(QImage& target, std::int32_t w, std::int32_t h, const QImage& source, bool smooth) {
    ResampleBitmap(target, w, h, source, smooth, SmoothZoomSetting());
}

void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                    const QImage& source, std::uint32_t rop, bool smooth) {
    StretchGraphic(target, left, top, w, h, source, rop, smooth, SmoothZoomSetting());
}

void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                    const TBigBitmap& source, std::uint32_t rop, bool smooth) {
    StretchGraphic(target, left, top, w, h, source, rop, smooth, SmoothZoomSetting());
}

void StretchGraphic(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                    const TGraphic& source, std::uint32_t rop, bool smooth) {
    StretchGraphic(target, left, top, w, h, source, rop, smooth, SmoothZoomSetting());
}

void StretchJpeg(QImage& target, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                 TJPEGImage& jpeg, std::uint32_t rop, bool smooth) {
    StretchJpeg(target, left, top, w, h, jpeg, rop, smooth, SmoothZoomSetting());
}
