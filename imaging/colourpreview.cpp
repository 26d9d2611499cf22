/*
 * Keeps a picture's pixels in TKeptValues once and rebuilds a preview region from them on each
 * parameter change. The kept forms are raw bytes, HSV with saturation and value scaled by 10000,
 * or a full copy for the raster operation. A Backup function must run on the picture before its
 * matching Preview function, which leaves the bitmap alone when the kept data is missing or of the
 * wrong size. FitPercent, CopyWorkingImageToFit and BuildColourSample size the picture for the
 * colour window: a reduction that fits the screen, the working image drawn at it, then the centred
 * sample at the chosen percent.
 */
#include "imaging/colourpreview.h"

#include "imaging/colourspace.h"
#include "imaging/resample.h"
#include "imaging/smoothstretch.h"
#include "platform/bgrview.h"
#include "platform/bigbitmap.h"
#include "platform/canvasrules.h"
#include "platform/jpegimage.h"
#include "platform/systemerror.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An image already in BGR888 comes back shared; either way, scan lines hold 3 bytes per pixel in
// blue, green, red order.
QImage As24Bit(const QImage& bitmap) {
    return bitmap.format() == QImage::Format_BGR888 ? bitmap : bitmap.convertToFormat(QImage::Format_BGR888);
}

void SizeKept(TKeptValues& kept, const QImage& bitmap) {
    kept.Width = bitmap.width();
    kept.Height = bitmap.height();
}

// The product is taken in size_t, so large pictures cannot overflow int before the vectors are
// sized.
std::size_t PixelCount(const TKeptValues& kept) { return std::size_t(kept.Width) * std::size_t(kept.Height); }

// The region cut to the bitmap and the kept values; empty when nothing is left.
QRect Region(const QImage& bitmap, const TKeptValues& kept, int x, int y, int width, int height) {
    // Negative x or y are cut by the intersection with the origin rectangle. Cutting to the kept
    // size as well keeps the indices into the kept vectors in range when the bitmap is larger.
    if (x >= bitmap.width() || y >= bitmap.height())
        return {};
    return QRect(x, y, width, height).intersected(QRect(0, 0, bitmap.width(), bitmap.height()))
        .intersected(QRect(0, 0, kept.Width, kept.Height));
}

} // namespace

void BackupRgbValues(TKeptValues& kept, const QImage& bitmap) {
    const QImage source = As24Bit(bitmap);
    SizeKept(kept, source);
    // Rows are stored without their stride padding, so kept row y starts at byte 3 * y * Width.
    kept.Rgb.assign(3 * PixelCount(kept), 0);
    for (int y = 0; y < kept.Height; ++y)
        std::memcpy(kept.Rgb.data() + 3 * std::size_t(y) * std::size_t(kept.Width), source.constScanLine(y),
                    3 * std::size_t(kept.Width));
}

void BackupHsvValues(TKeptValues& kept, const QImage& bitmap) {
    const QImage source = As24Bit(bitmap);
    SizeKept(kept, source);
    kept.Hue.assign(PixelCount(kept), 0);
    kept.Saturation.assign(PixelCount(kept), 0);
    kept.Value.assign(PixelCount(kept), 0);
    std::size_t i = 0;
    for (int y = 0; y < kept.Height; ++y) {
        const std::uint8_t* p = source.constScanLine(y);
        for (int x = 0; x < kept.Width; ++x, p += 3, ++i) {
            double h = 0, s = 0, v = 0;
            // p[2] is red because the bytes run blue, green, red.
            RGBtoHSV(static_cast<double>(p[2] / 255.0L), static_cast<double>(p[1] / 255.0L),
                     static_cast<double>(p[0] / 255.0L), h, s, v);
            // A float still holds the NaN hue of a grey pixel.
            kept.Hue[i] = static_cast<float>(h);
            // A saturation of 1.0 gives 10000, which fits in 16 bits; 0.33333 gives 3333.
            kept.Saturation[i] = static_cast<std::uint16_t>(std::nearbyint(s * 10000.0L));
            kept.Value[i] = static_cast<std::uint16_t>(std::nearbyint(v * 10000.0L));
        }
    }
}

void BackupRopBase(TKeptValues& kept, const QImage& bitmap) {
    kept.RopBase = As24Bit(bitmap).copy();
    SizeKept(kept, kept.RopBase);
}

void PreviewColourOperation(QImage& bitmap, int x, int y, int width, int height, TImageOperation mode,
                            const TColourParams& params, const TKeptValues& kept) {
    // The conversion guarantees the 3-byte layout that the writes at out + 3 * column rely on.
    if (bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    const QRect region = Region(bitmap, kept, x, y, width, height);
    if (region.isEmpty())
        return;
    if (mode == ioHueSaturation) {
        // Without hues for this picture's size (BackupHsvValues not run on it), nothing is drawn.
        if (kept.Hue.size() != PixelCount(kept))
            return;
        for (int row = region.top(); row <= region.bottom(); ++row) {
            std::uint8_t* out = bitmap.scanLine(row);
            for (int column = region.left(); column <= region.right(); ++column) {
                const std::size_t i = std::size_t(row) * std::size_t(kept.Width) + std::size_t(column);
                // Saturation and value are rebuilt by dividing by 10000, so 3333 becomes 0.3333;
                // the hue passes through with its NaN intact.
                ShiftHsvToPixel(kept.Hue[i], static_cast<double>(kept.Saturation[i] / 10000.0L),
                                static_cast<double>(kept.Value[i] / 10000.0L), params, out + 3 * column);
            }
        }
        return;
    }
    // Modes 3, 4 and 5 read the kept raw bytes.
    if (kept.Rgb.size() != 3 * PixelCount(kept))
        return;
    const TChannelTables tables = ChannelTables(mode, params);
    for (int row = region.top(); row <= region.bottom(); ++row) {
        std::uint8_t* out = bitmap.scanLine(row);
        const std::uint8_t* in = kept.Rgb.data() + 3 * std::size_t(row) * std::size_t(kept.Width);
        for (int column = region.left(); column <= region.right(); ++column)
            for (int c = 0; c < 3; ++c)
                out[3 * column + c] = tables[std::size_t(c)][in[3 * column + c]];
    }
}

void PreviewRasterOperation(QImage& bitmap, int x, int y, int width, int height, std::uint32_t rop,
                            const TColourParams& params, const TKeptValues& kept) {
    if (bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    const QRect region = Region(bitmap, kept, x, y, width, height);
    if (region.isEmpty() || kept.RopBase.isNull())
        return;
    // The colour is reordered into pixel byte order, Level3 (blue) first and Level1 (red) last;
    // the cast keeps the low byte.
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(params.Level3), static_cast<std::uint8_t>(params.Level2),
                                    static_cast<std::uint8_t>(params.Level1)};
    for (int row = region.top(); row <= region.bottom(); ++row) {
        std::uint8_t* out = bitmap.scanLine(row);
        const std::uint8_t* base = kept.RopBase.constScanLine(row);
        for (int column = region.left(); column <= region.right(); ++column)
            for (int c = 0; c < 3; ++c)
                out[3 * column + c] = Rop3Byte(rop, 0xFF, colour[c], base[3 * column + c]);
    }
}

int FitPercent(int width, int height, QSize available) {
    // The comparisons are strict. A 1000 x 800 picture in a 1000 x 900 area fails at 100, since
    // 1000 is not less than 1000, and fits at 75 (750 x 600).
    for (int p : {100, 75, 50, 25, 16})
        if (std::int64_t(width) * p / 100 < available.width() && std::int64_t(height) * p / 100 < available.height())
            return p;
    // 8 is returned even when the picture is still too large at that size.
    return 8;
}

QImage CopyWorkingImageToFit(const TBigBitmap& bitmap, TJPEGImage* jpeg, QSize available, bool smoothZoom) {
    // With a JPEG present, its dimensions decide the size, because it is not decoded yet.
    const int w = jpeg ? jpeg->Width() : bitmap.Width();
    const int h = jpeg ? jpeg->Height() : bitmap.Height();
    const int p = FitPercent(w, h, available);
    const int tw = int(std::int64_t(w) * p / 100), th = int(std::int64_t(h) * p / 100);
    // When a side rounds down to 0 at the chosen percent, a null image is returned.
    if (tw <= 0 || th <= 0)
        return {};
    QImage fit(tw, th, QImage::Format_BGR888);
    // A null QImage means the allocation failed.
    if (fit.isNull())
        throw EOutOfMemory(PictureMemoryText(tw, th));
    fit.fill(Qt::white);
    if (jpeg)
        StretchJpeg(fit, 0, 0, tw, th, *jpeg, rop::SRCCOPY, true, smoothZoom);
    else
        StretchGraphic(fit, 0, 0, tw, th, bitmap, rop::SRCCOPY, true, smoothZoom);
    return fit;
}

QImage BuildColourSample(const QImage& sourceImage, int maxWidth, int maxHeight, int percent) {
    const QImage source = As24Bit(sourceImage);
    const long double x = percent / 100.0L;
    // Sizes are truncated: 1001 pixels at 25 percent give 250.
    const int scaledWidth = static_cast<int>(source.width() * x);
    const int scaledHeight = static_cast<int>(source.height() * x);
    // A scaled picture smaller than the maximum gives a smaller sample.
    const int sw = std::min(scaledWidth, maxWidth), sh = std::min(scaledHeight, maxHeight);
    if (sw <= 0 || sh <= 0)
        return {};
    QImage sample(sw, sh, QImage::Format_BGR888);
    if (sample.isNull())
        return {};
    sample.fill(Qt::white);
    // The centre region of the source that a plain stretch shows at percent.
    const auto stretchCentre = [&] {
        // The sample's size divided by the scale gives the source area. For example, 300 columns
        // at 200 percent read 150 centred source columns.
        const int rw = static_cast<int>(sw / x), rh = static_cast<int>(sh / x);
        StretchBltBgr(BgrViewOf(sample), QRect(0, 0, sw, sh), BgrViewOf(source),
                      QRect((source.width() - rw) / 2, (source.height() - rh) / 2, rw, rh));
    };
    if (percent == 100) {
        // At 100 percent the origin is never negative, because sw and sh are no larger than the
        // source.
        const QPoint origin((source.width() - sw) / 2, (source.height() - sh) / 2);
        for (int row = 0; row < sh; ++row)
            std::memcpy(sample.scanLine(row), source.constScanLine(origin.y() + row) + 3 * origin.x(),
                        3 * std::size_t(sw));
    } else if (percent < 100) {
        // The smooth reduction is used only for sides up to 40000 and scaled sides of at least 2;
        // other pictures take the plain stretch.
        if (source.width() <= 40000 && source.height() <= 40000 && scaledWidth >= 2 && scaledHeight >= 2) {
            // The stretch only reads the picture and puts a new one in its place: a shared
            // copy is enough.
            QImage reduced = source;
            SmoothStretch(reduced, scaledWidth, scaledHeight);
            const QPoint origin((reduced.width() - sw) / 2, (reduced.height() - sh) / 2);
            for (int row = 0; row < sh; ++row)
                std::memcpy(sample.scanLine(row), reduced.constScanLine(origin.y() + row) + 3 * origin.x(),
                            3 * std::size_t(sw));
        } else {
            stretchCentre();
        }
    } else if (percent >= 200) {
        // Percents from 101 to 199 match no branch, so the sample stays white.
        stretchCentre();
    }
    return sample;
}
