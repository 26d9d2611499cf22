/*
 * Implements the byte clamp and the hexcone HSV conversions, with the intermediate arithmetic in
 * long double and the results stored as doubles. RGBtoHSV marks grey with NaN(), and HSVtoRGB
 * accepts a zero saturation only with that hue, so the output of one feeds the other directly.
 */
#include "imaging/colourspace.h"

#include <algorithm>
#include <bit>
#include <cmath>

double NaN() { return std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF}); }

bool IsNaN(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Infinity has a zero fraction, so it is not counted as NaN.
    return (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u && (bits & 0x000FFFFFFFFFFFFFu) != 0;
}

std::int32_t ClampToByte(double value) {
    if (value >= 255)
        value = 255;
    // The negated test also sends NaN to 0.
    if (!(value > 0))
        value = 0;
    // nearbyint rounds in the current rounding mode, which is half to even by default.
    return static_cast<std::int32_t>(std::nearbyint(value));
}

void RGBtoHSV(double r, double g, double b, double& h, double& s, double& v) {
    const long double max = std::max({r, g, b});
    const long double min = std::min({r, g, b});
    const long double delta = max - min;
    v = static_cast<double>(max);
    // s is 0 whenever max equals min, black included.
    s = max == 0 ? 0.0 : static_cast<double>(delta / max);
    if (s == 0) {
        h = NaN();
        return;
    }
    long double hue;
    // With red largest the hue is -60..60, and negatives are wrapped: r 1, g 0, b 0.5 gives delta
    // 1 and hue -30, then 330.
    if (r == max)
        hue = 60 * (g - static_cast<long double>(b)) / delta;
    else if (g == max)
        hue = 120 + 60 * (b - static_cast<long double>(r)) / delta;
    else
        hue = 240 + 60 * (r - static_cast<long double>(g)) / delta;
    if (hue < 0)
        hue += 360;
    h = static_cast<double>(hue);
}

void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b) {
    if (s == 0) {
        if (!IsNaN(h))
            throw EColorError(QStringLiteral("HSVtoRGB:  S = 0 and H has a value"));
        r = g = b = v;
        return;
    }
    long double hue = h == 360 ? 0.0L : h;
    hue /= 60;
    // A hue out of range (NaN among them) matches no sector below.
    if (!(hue >= 0 && hue < 7))
        return;
    const int i = static_cast<int>(hue);
    const long double f = hue - i;
    const long double sat = s, value = v;
    const double p = static_cast<double>(value * (1 - sat));
    const double q = static_cast<double>(value * (1 - sat * f));
    const double t = static_cast<double>(value * (1 - sat * (1 - f)));
    // i is the 60-degree sector and f the position within it: h 90, s 1, v 1 gives i 1, f 0.5, q
    // 0.5, so r 0.5, g 1, b 0.
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
    }
}
