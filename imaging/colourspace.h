#pragma once
// The colour arithmetic that the colour corrections share: the byte clamp with its
// rounding, and the hexcone HSV model with its undefined hue for grey.
//
// Reals follow the program's convention: the arithmetic runs in 80-bit extended
// precision and the results are stored as doubles, since the routines hand them over
// as doubles.

#include "platform/errors.h"

#include <cstdint>

// HSVtoRGB was asked for a colour with no saturation but with a hue.
class EColorError : public Exception {
public:
    using Exception::Exception;
};

// The undefined hue of a grey pixel: the quiet NaN whose 64 bits are 7FFFFFFFFFFFFFFF.
double NaN();
// True when the exponent bits are all ones and the fraction is not zero.
bool IsNaN(double value);

// Value limited to 0..255 (NaN gives 0) and rounded half to even: 254.5 gives 254,
// 2.5 gives 2, 255.5 gives 255, -0.5 gives 0.
std::int32_t ClampToByte(double value);

// R, G, B in 0..1. H in degrees, 0 <= H < 360, or the undefined hue when S is 0;
// S and V in 0..1.
void RGBtoHSV(double r, double g, double b, double& h, double& s, double& v);
// The inverse. With S = 0 the hue must be the undefined one (EColorError otherwise).
// A hue outside 0..360 leaves R, G and B as they were.
void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b);
