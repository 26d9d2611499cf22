#include "imaging/figureblend.h"

#include <algorithm>

std::uint8_t BlendFigureChannel(std::int32_t op, std::uint8_t p, std::uint8_t channel, std::int32_t trans) {
    const std::int32_t t = trans, v = 100 - trans, px = p;
    std::int32_t r;
    switch (op) {
    case 0:  // normal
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
            if (m[3 * x + 2] != 0)
                continue;
            std::uint8_t* px = row + 3 * static_cast<std::int64_t>(x);
            for (int c = 0; c < 3; ++c)
                px[c] = BlendFigureChannel(op, px[c], fill[c], trans);
        }
    }
}
