/*
 * Mixes a brush colour into 24-bit BGR pixels and computes figure geometry. BlendFigurePixels
 * walks the overlap of target and mask and skips pixels whose mask red byte is nonzero. For each
 * remaining pixel it passes every byte, with the brush's matching byte, to BlendFigureChannel. The
 * geometry helpers are independent of the blend.
 */
#include "imaging/figureblend.h"

#include "platform/numeric.h"

#include <algorithm>
#include <cstdlib>

std::uint8_t BlendFigureChannel(std::int32_t op, std::uint8_t p, std::uint8_t channel, std::int32_t trans) {
    const std::int32_t t = trans, v = 100 - trans, px = p;
    std::int32_t r;
    switch (op) {
    case 0:  // normal
        // Example: p 200, brush 100, trans 25 gives 200*25/100 + 100*75/100 = 50 + 75 = 125.
        r = px * t / 100 + channel * v / 100;
        break;
    case 1:  // add
        r = std::min(255, px + channel * v / 100);
        break;
    case 2:  // subtract
        r = std::max(0, px - (255 - channel) * v / 100);
        break;
    case 3: {  // multiply
        const std::int32_t k = channel * v / 100;
        // The brush's share is multiplied into p, then p's own transparent share is added, so
        // trans 100 leaves p unchanged.
        r = px * k / 255 + px * t / 100;
        break;
    }
    case 4: {  // screen
        const std::int32_t k = channel * v / 100;
        r = 255 - (255 - px) * (255 - k) / 255;
        break;
    }
    default:
        return p;
    }
    // Transparencies outside 0..100 (only a hand-made file brings them) must not wrap.
    return static_cast<std::uint8_t>(std::clamp(r, 0, 255));
}

void BlendFigurePixels(const TBgrView& target, const TBgrConstView& mask, COLORREF brush, std::int32_t trans,
                       std::int32_t op) {
    if (op < 0 || op > 4)
        return;
    const std::uint8_t fill[3] = {BlueOf(brush), GreenOf(brush), RedOf(brush)};
    const std::int32_t height = std::min(target.Height, mask.Height);
    const std::int32_t width = std::min(target.Width, mask.Width);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = target.Row(y);
        const std::uint8_t* m = mask.Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            // Byte 2 of a BGR triple is red, so only pixels that are black there in the mask are
            // blended.
            if (m[3 * x + 2] != 0)
                continue;
            std::uint8_t* px = row + 3 * static_cast<std::int64_t>(x);
            for (int c = 0; c < 3; ++c)
                px[c] = BlendFigureChannel(op, px[c], fill[c], trans);
        }
    }
}

std::int32_t FigurePenWidth(bool boxLine, double penWidthMm, double zoom) {
    if (!boxLine)
        return 0;
    const float mm = static_cast<float>(static_cast<Real>(penWidthMm) * static_cast<Real>(zoom));
    const std::int32_t p = RealMmToPixels(mm);
    // Thin outlines that round to 0 pixels still draw 1 pixel wide.
    return p == 0 ? 1 : p;
}

void FitSquare(std::int32_t& x, std::int32_t& y, std::int32_t& r, std::int32_t& b) {
    const std::int32_t w = std::abs(r - x), h = std::abs(b - y);
    // Example: (0,0)-(10,4) has w 10 and h 4, so x becomes 0+5-2 = 3 and r becomes 7, giving a
    // centred 4-wide square.
    if (w > h) {
        x = x + w / 2 - h / 2;
        r = x + h;
    } else if (w < h) {
        y = y + h / 2 - w / 2;
        b = y + w;
    }
}

std::vector<TFigureBand> FigureBands(std::int32_t height, std::int32_t bandRows) {
    std::vector<TFigureBand> bands;
    // Left open for figures with no rows or a band height below 1: no bands, rather
    // than a division by zero.
    if (height <= 0 || bandRows <= 0)
        return bands;
    // Example: height 250 and bandRows 100 give n 3 and step Trunc(100/2.5) = 40. The bands hold
    // 100, 100 and 50 rows at 40, 80 and 100 percent (120 is capped). Height 200 gives a last band
    // of 0 rows.
    const std::int32_t n = height / bandRows + 1;
    const std::int32_t step = Trunc(100.0L / (static_cast<Real>(height) / bandRows));
    for (std::int32_t i = 0; i < n; ++i)
        bands.push_back({i == n - 1 ? height % bandRows : bandRows, std::min((i + 1) * step, 100)});
    return bands;
}
