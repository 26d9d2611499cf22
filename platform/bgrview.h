#pragma once
// Views of 24-bit pixel memory, so that the pixel arithmetic serves QImage, TBigBitmap
// and raw buffers alike.

#include <QImage>

#include <cstdint>

// A 24-bit picture in memory: `Width` pixels of three bytes (blue, green, red) per row,
// rows `Stride` bytes apart, row 0 at `Bits`. Offsets are 64-bit: printer-sized
// pictures pass 2 GiB.
struct TBgrView {
    std::uint8_t* Bits = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int64_t Stride = 0;

    std::uint8_t* Row(std::int32_t y) const { return Bits + static_cast<std::int64_t>(y) * Stride; }
};

struct TBgrConstView {
    const std::uint8_t* Bits = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int64_t Stride = 0;

    TBgrConstView() = default;
    TBgrConstView(const std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int64_t stride)
        : Bits(bits), Width(width), Height(height), Stride(stride) {}
    TBgrConstView(const TBgrView& v) : Bits(v.Bits), Width(v.Width), Height(v.Height), Stride(v.Stride) {}

    const std::uint8_t* Row(std::int32_t y) const { return Bits + static_cast<std::int64_t>(y) * Stride; }
};

// A Format_BGR888 image seen as a view (the image must already be of that format).
inline TBgrView BgrViewOf(QImage& image) {
    return {image.bits(), image.width(), image.height(), image.bytesPerLine()};
}
inline TBgrConstView BgrViewOf(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}
