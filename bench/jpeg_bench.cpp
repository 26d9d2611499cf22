// Decodes a 6000 x 4000 photo-like JPEG at each scale the decoder offers, at best
// speed as the program decodes. Prints "<case> <milliseconds>", the best of a few runs.
#include "platform/jpegimage.h"

#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <cstdio>

int main() {
    // Smooth gradients with fine texture, so the encoder has photo-like work to do.
    QImage source(6000, 4000, QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y) {
        uchar* line = source.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const int noise = ((x * 1103515245u + y * 12345u) >> 16) & 15;
            line[x * 3 + 0] = static_cast<uchar>((x / 24 + noise) & 255);
            line[x * 3 + 1] = static_cast<uchar>((y / 16 + noise) & 255);
            line[x * 3 + 2] = static_cast<uchar>(128 + 100 * std::sin((x + y) / 300.0));
        }
    }
    const QByteArray bytes = EncodeJpeg(source, 90);
    struct Case {
        const char* name;
        int denominator;
    };
    for (const Case& c : {Case{"jpeg-1/1", 1}, Case{"jpeg-1/2", 2}, Case{"jpeg-1/4", 4}, Case{"jpeg-1/8", 8}}) {
        qint64 best = -1;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QImage image = DecodeJpeg(bytes, c.denominator, true);
            const qint64 ms = timer.elapsed();
            if (image.isNull())
                return 1;
            if (best < 0 || ms < best)
                best = ms;
        }
        std::printf("%s %lld\n", c.name, static_cast<long long>(best));
    }
    return 0;
}
