#include "imaging/colourops.h"

#include "imaging/colourspace.h"
#include "imaging/rowblocks.h"
#include "platform/bigbitmap.h"
#include "platform/canvasrules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr std::int64_t kPixelBytes = 3;

// Runs pixels(row) on every row of the picture, in row blocks.
template <typename RowWork>
void ForEachRow(const TBgrView& picture, RowWork&& work) {
    if (picture.Bits == nullptr || picture.Width <= 0 || picture.Height <= 0)
        return;
    ForRowBlocks(picture.Height, kPixelBytes * picture.Width, [&](std::int32_t begin, std::int32_t end, bool) {
        for (std::int32_t y = begin; y < end; ++y)
            work(picture.Row(y));
    });
}

std::array<std::uint8_t, 256> TableOf(auto&& value) {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = static_cast<std::uint8_t>(value(v));
    return table;
}

void Grayscale(const TBgrView& picture) {
    const std::int32_t width = picture.Width;
    ForEachRow(picture, [width](std::uint8_t* row) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = row + kPixelBytes * x;
            // The weights in millionths make the sum exact; only an exact tie at one half
            // depends on how the extended arithmetic rounds the weights, so only a tie
            // takes the slow path.
            const std::uint32_t n = 298912u * p[2] + 586611u * p[1] + 114478u * p[0];
            std::uint32_t y = (n + 500000u) / 1000000u;
            if (n % 1000000u == 500000u)
                y = GrayValue(p[2], p[1], p[0]);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(y);
        }
    });
}

// What the hue-and-saturation pixels of one run share.
struct THueSaturationRun {
    const TColourParams& Params;
    bool EveryHue;              // every defined hue lies in the selected range
    double Unit[256];           // k / 255, the channel value as a real
    std::uint8_t ShiftedV[256]; // the byte of V = max channel k plus the value shift
};

// Hue and saturation in double precision. The function is continuous in its inputs
// (the hue runs round the circle, the clamps and the grey case meet their neighbours),
// so the doubles stay within about 1e-12 of the extended-precision results; only a
// value that lands that close to a rounding boundary of the final bytes, or a hue that
// close to the selected range's ends, can round differently. Such pixels are refused
// here (false) and computed by the exact routine. The channel that takes V itself
// depends on the largest channel alone and comes from a table made by the exact
// routine: a value shift such as 0.1 puts it on a half (255 x 0.1 = 25.5) in most
// pixels.
bool HueSaturationPixelFast(std::uint8_t* pixel, const THueSaturationRun& run) {
    constexpr double kMargin = 1e-7;
    const TColourParams& params = run.Params;
    const double r = run.Unit[pixel[2]], g = run.Unit[pixel[1]], b = run.Unit[pixel[0]];
    const std::uint8_t maxByte = std::max({pixel[0], pixel[1], pixel[2]});
    const double max = run.Unit[maxByte];
    const double delta = max - std::min({r, g, b});
    double s = 0, h = 0;
    bool selected = true;
    if (delta != 0) {
        s = delta / max;
        if (r == max)
            h = 60 * (g - b) / delta;
        else if (g == max)
            h = 120 + 60 * (b - r) / delta;
        else
            h = 240 + 60 * (r - g) / delta;
        if (h < 0)
            h += 360;
        if (!run.EveryHue) {
            if (std::abs(h - params.Level1) < kMargin || std::abs(h - params.Level2) < kMargin)
                return false;
            selected = params.Level1 <= h && h <= params.Level2;
        }
        if (selected) {
            h += params.Amount1;
            if (h < 0)
                h += 360;
            else if (h > 360)
                h -= 360;
            // A saturation that ends at 0 on one way and just above it on the other
            // would turn the pixel grey on one way only.
            const double sum = s + params.Amount2;
            if (std::abs(sum) < kMargin)
                return false;
            s = std::clamp(sum, 0.0, 1.0);
        }
    }
    const std::uint8_t vByte = selected ? run.ShiftedV[maxByte] : maxByte;
    if (s == 0) {
        pixel[0] = pixel[1] = pixel[2] = vByte;
        return true;
    }
    const double v = selected ? std::clamp(max + params.Amount3, 0.0, 1.0) : max;
    const double hue = (h == 360 ? 0 : h) / 60;
    const int i = static_cast<int>(hue);
    if (i < 0 || i > 5)
        return false;
    const double f = hue - i;
    // Near a sector's end V moves to another channel.
    if (f < kMargin || f > 1 - kMargin)
        return false;
    const double values[4] = {0, v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))};
    // Per sector, which of V, p, q, t (0..3) each of red, green and blue takes.
    static constexpr int kSectors[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    std::uint8_t bytes[3];
    for (int c = 0; c < 3; ++c) {
        const int k = kSectors[i][c];
        if (k == 0) {
            bytes[c] = vByte;
            continue;
        }
        const double x = 255 * values[k];
        const int whole = static_cast<int>(x);
        if (std::abs(x - whole - 0.5) < kMargin)
            return false;
        bytes[c] = static_cast<std::uint8_t>(x - whole < 0.5 ? whole : whole + 1);
    }
    pixel[0] = bytes[2];
    pixel[1] = bytes[1];
    pixel[2] = bytes[0];
    return true;
}

void HueSaturation(const TBgrView& picture, const TColourParams& params) {
    THueSaturationRun run{params, params.Level1 <= 0 && params.Level2 >= 360, {}, {}};
    for (int k = 0; k < 256; ++k) {
        run.Unit[k] = k / 255.0;
        // A grey pixel of k takes the shifted V in all three channels.
        std::uint8_t grey[3] = {std::uint8_t(k), std::uint8_t(k), std::uint8_t(k)};
        HueSaturationPixel(grey, params);
        run.ShiftedV[k] = grey[0];
    }
    const std::int32_t width = picture.Width;
    ForEachRow(picture, [width, &params, &run](std::uint8_t* row) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = row + kPixelBytes * x;
            if (!HueSaturationPixelFast(pixel, run))
                HueSaturationPixel(pixel, params);
        }
    });
}

void Mirror(const TBgrView& picture) {
    const std::int32_t width = picture.Width;
    ForEachRow(picture, [width](std::uint8_t* row) {
        for (std::int32_t i = 0, j = width - 1; i < j; ++i, --j) {
            std::uint8_t* a = row + kPixelBytes * i;
            std::uint8_t* b = row + kPixelBytes * j;
            std::swap(a[0], b[0]);
            std::swap(a[1], b[1]);
            std::swap(a[2], b[2]);
        }
    });
}

void Flip(const TBgrView& picture) {
    if (picture.Bits == nullptr || picture.Width <= 0 || picture.Height <= 1)
        return;
    const std::int64_t bytes = kPixelBytes * picture.Width;
    ForRowBlocks(picture.Height / 2, 2 * bytes, [&](std::int32_t begin, std::int32_t end, bool) {
        std::uint8_t buffer[4096];
        for (std::int32_t r = begin; r < end; ++r) {
            std::uint8_t* top = picture.Row(r);
            std::uint8_t* bottom = picture.Row(picture.Height - 1 - r);
            for (std::int64_t done = 0; done < bytes; done += sizeof buffer) {
                const std::size_t n = std::size_t(std::min<std::int64_t>(sizeof buffer, bytes - done));
                std::memcpy(buffer, top + done, n);
                std::memcpy(top + done, bottom + done, n);
                std::memcpy(bottom + done, buffer, n);
            }
        }
    });
}

} // namespace

const char* OperationCaption(TImageOperation op) {
    switch (op) {
    case ioMirror: return "左右反転中・・";
    case ioFlip: return "上下反転中・・";
    case ioRotate90: return "90度回転中・・";
    case ioRotate270: return "270度回転中・・";
    default: return "色変換中・・";
    }
}

std::uint8_t BrightnessContrastValue(int value, double brightness, double contrast) {
    const long double u = (value - 127.5L) * contrast + value;
    return static_cast<std::uint8_t>(ClampToByte(static_cast<double>(u + u * brightness)));
}

std::uint8_t GammaValue(int value, double strength) {
    const long double x = value / 255.0L;
    // 255 x sqrt(x) - v lies between 0 and 64: the distance to the curve at full strength.
    const std::int32_t d = ClampToByte(static_cast<double>(255 * std::sqrt(x) - value));
    return static_cast<std::uint8_t>(ClampToByte(static_cast<double>(d * static_cast<long double>(strength) + value)));
}

int RasterOperationMix(std::uint32_t ropCode) {
    switch (ropCode) {
    case rop::SRCPAINT: return 15;   // R2_MERGEPEN: P or D
    case rop::SRCAND: return 9;      // R2_MASKPEN: P and D
    case rop::SRCINVERT: return 7;   // R2_XORPEN: P xor D
    case rop::SRCERASE: return 5;    // R2_MASKPENNOT: P and not D
    case rop::MERGECOPY: return 13;  // R2_COPYPEN: P
    case rop::MERGEPAINT: return 12; // R2_MERGENOTPEN: not P or D
    case rop::DSTINVERT: return 6;   // R2_NOT: not D
    case rop::BLACKNESS: return 1;   // R2_BLACK
    case rop::WHITENESS: return 16;  // R2_WHITE
    default: return 13;
    }
}

TChannelTables ChannelTables(TImageOperation op, const TColourParams& params) {
    const auto same = TableOf([](int v) { return v; });
    TChannelTables tables{same, same, same};
    switch (op) {
    case ioInvert:
        tables.fill(TableOf([](int v) { return 255 - v; }));
        break;
    case ioBrightnessContrast:
        tables.fill(TableOf([&](int v) { return BrightnessContrastValue(v, params.Amount1, params.Amount2); }));
        break;
    case ioGamma:
        tables.fill(TableOf([&](int v) { return GammaValue(v, params.Amount1); }));
        break;
    case ioColourBalance: {
        const std::int32_t levels[3] = {params.Level3, params.Level2, params.Level1};
        for (int c = 0; c < 3; ++c)
            tables[std::size_t(c)] = TableOf([&](int v) { return ClampToByte(static_cast<double>(v) + levels[c]); });
        break;
    }
    case ioRasterOperation: {
        const int mix = RasterOperationMix(params.RopCode);
        const std::uint8_t pen[3] = {static_cast<std::uint8_t>(params.Level3), static_cast<std::uint8_t>(params.Level2),
                                     static_cast<std::uint8_t>(params.Level1)};
        for (int c = 0; c < 3; ++c)
            tables[std::size_t(c)] = TableOf([&](int v) { return Rop2Byte(mix, pen[c], static_cast<std::uint8_t>(v)); });
        break;
    }
    default:
        break;
    }
    return tables;
}

std::uint8_t GrayValue(int r, int g, int b) {
    const long double y = 0.298912L * r + 0.586611L * g + 0.114478L * b;
    return static_cast<std::uint8_t>(std::rint(y));
}

void ShiftHsvToPixel(double h, double s, double v, const TColourParams& params, std::uint8_t* pixel) {
    bool selected = true;
    if (!IsNaN(h)) {
        selected = params.Level1 <= h && h <= params.Level2;
        if (selected) {
            h = static_cast<double>(h + static_cast<long double>(params.Amount1));
            if (h < 0)
                h = static_cast<double>(h + 360.0L);
            else if (h > 360)
                h = static_cast<double>(h - 360.0L);
            s = std::clamp(static_cast<double>(s + static_cast<long double>(params.Amount2)), 0.0, 1.0);
        }
    }
    if (selected)
        v = std::clamp(static_cast<double>(v + static_cast<long double>(params.Amount3)), 0.0, 1.0);
    // No saturation means no hue, so the conversion back cannot fail.
    if (s == 0)
        h = NaN();
    double r = 0, g = 0, b = 0;
    HSVtoRGB(h, s, v, r, g, b);
    pixel[0] = static_cast<std::uint8_t>(std::rint(255.0L * b));
    pixel[1] = static_cast<std::uint8_t>(std::rint(255.0L * g));
    pixel[2] = static_cast<std::uint8_t>(std::rint(255.0L * r));
}

void HueSaturationPixel(std::uint8_t* pixel, const TColourParams& params) {
    double h = 0, s = 0, v = 0;
    RGBtoHSV(static_cast<double>(pixel[2] / 255.0L), static_cast<double>(pixel[1] / 255.0L),
             static_cast<double>(pixel[0] / 255.0L), h, s, v);
    ShiftHsvToPixel(h, s, v, params, pixel);
}

void ApplyChannelTables(const TBgrView& picture, const TChannelTables& tables) {
    const std::int32_t width = picture.Width;
    ForEachRow(picture, [width, &tables](std::uint8_t* row) {
        const std::uint8_t* tb = tables[0].data();
        const std::uint8_t* tg = tables[1].data();
        const std::uint8_t* tr = tables[2].data();
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = row + kPixelBytes * x;
            p[0] = tb[p[0]];
            p[1] = tg[p[1]];
            p[2] = tr[p[2]];
        }
    });
}

void ApplyColourOperation(const TBgrView& picture, TImageOperation op, const TColourParams& params) {
    switch (op) {
    case ioGrayscale:
        Grayscale(picture);
        break;
    case ioInvert:
    case ioBrightnessContrast:
    case ioGamma:
    case ioColourBalance:
    case ioRasterOperation:
        ApplyChannelTables(picture, ChannelTables(op, params));
        break;
    case ioHueSaturation:
        HueSaturation(picture, params);
        break;
    case ioMirror:
        Mirror(picture);
        break;
    case ioFlip:
        Flip(picture);
        break;
    default:
        break;
    }
}

void RotateView(const TBgrConstView& source, const TBgrView& target, int degrees) {
    const std::int32_t w = source.Width, h = source.Height;
    if (w <= 0 || h <= 0 || target.Width != h || target.Height != w || (degrees != 90 && degrees != 270))
        return;
    // Tiles keep both the rows read and the rows written in the cache.
    constexpr std::int32_t kTile = 64;
    ForRowBlocks(w, kPixelBytes * h, [&](std::int32_t begin, std::int32_t end, bool) {
        for (std::int32_t ty0 = begin; ty0 < end; ty0 += kTile) {
            const std::int32_t ty1 = std::min(ty0 + kTile, end);
            for (std::int32_t tx0 = 0; tx0 < h; tx0 += kTile) {
                const std::int32_t tx1 = std::min(tx0 + kTile, h);
                for (std::int32_t ty = ty0; ty < ty1; ++ty) {
                    std::uint8_t* out = target.Row(ty);
                    // 90: target (H-1-j, i) takes source (i, j); 270: target (j, W-1-i).
                    const std::int32_t column = degrees == 90 ? ty : w - 1 - ty;
                    const std::uint8_t* in = source.Bits + kPixelBytes * column;
                    for (std::int32_t tx = tx0; tx < tx1; ++tx) {
                        const std::int32_t row = degrees == 90 ? h - 1 - tx : tx;
                        const std::uint8_t* p = in + static_cast<std::int64_t>(row) * source.Stride;
                        std::uint8_t* q = out + kPixelBytes * tx;
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                    }
                }
            }
        }
    });
}

TBgrView BgrViewOf(TBigBitmap& bitmap) {
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return {};
    return {bitmap.GetScanline(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine()};
}

void RotateWorkingImage(TBigBitmap& bitmap, int degrees) {
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    TBigBitmap rotated(bitmap.Height(), bitmap.Width());
    RotateView(BgrViewOf(bitmap), BgrViewOf(rotated), degrees);
    bitmap.Swap(rotated);
}
