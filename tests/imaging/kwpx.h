#pragma once
// Files in the format of the test plug-ins (tests/imaging/spi/kwtestspi.c): "KWPX",
// width, height, bits, a mode byte that makes the plug-in misbehave, the palette of 4-
// and 8-bit pictures, and the packed rows from the top.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

// A picture of 2^bits colours (bits 4 or 8): palette entry i and the index of each pixel.
inline QByteArray KwpxIndexed(int width, int height, int bits, const QList<QRgb>& palette,
                              const std::function<int(int x, int y)>& index, std::uint8_t mode = 0) {
    QByteArray out("KWPX");
    out += char(width & 0xFF);
    out += char(width >> 8);
    out += char(height & 0xFF);
    out += char(height >> 8);
    out += char(bits);
    out += char(mode);
    out += QByteArray(2, '\0');
    out.reserve(out.size() + 3 * (1 << bits) + qsizetype(bits == 8 ? width : (width + 1) / 2) * height);
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    for (int y = 0; y < height; ++y) {
        if (bits == 8) {
            for (int x = 0; x < width; ++x)
                out += char(index(x, y));
        } else {
            for (int x = 0; x < width; x += 2)
                out += char(index(x, y) << 4 | (x + 1 < width ? index(x + 1, y) : 0));
        }
    }
    return out;
}

// A 24-bit picture.
inline QByteArray Kwpx24(const QImage& picture, std::uint8_t mode = 0) {
    QByteArray out("KWPX");
    out += char(picture.width() & 0xFF);
    out += char(picture.width() >> 8);
    out += char(picture.height() & 0xFF);
    out += char(picture.height() >> 8);
    out += char(24);
    out += char(mode);
    out += QByteArray(2, '\0');
    out.reserve(out.size() + 3 * qsizetype(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            out += char(qRed(c));
            out += char(qGreen(c));
            out += char(qBlue(c));
        }
    return out;
}
