#pragma once
// How many copies of a picture opening it holds. An opaque picture is kept in the 24-bit
// form the big bitmaps hold, so that the bitmap made from it can share its pixels; one
// that may have transparent parts is held twice, as it is and drawn over white.

#include <QImage>
#include <cstdint>

// True when a picture that may have transparent parts stays within MaxGraphicPixelBytes
// (graphic.h) with both of its copies.
bool TransparentGraphicSizeAllowed(std::int64_t width, std::int64_t height);

// An opaque picture in Format_BGR888 (no copy when it is in that form already). Throws
// EOutOfMemory.
QImage OpaqueForm(QImage image);
