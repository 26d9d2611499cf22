// a4-600dpi: allocate, fill and save an A4 page at 600 dpi (4960 x 7016) as a big-bitmap
// BMP file. Prints "a4-600dpi <ms>"; the process's peak memory goes to stderr, against
// one and a half times the 24-bit buffer (saving must not copy the page), and the
// program fails when it is above.

#include "platform/bigbitmap.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

int main() {
    constexpr int width = 4960, height = 7016;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString file = dir.filePath(QStringLiteral("a4.bmp"));

    QElapsedTimer timer;
    timer.start();
    std::int64_t bufferBytes = 0;
    {
        TBigBitmap page(width, height);
        bufferBytes = page.BytesPerLine() * page.Height();
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = page.GetScanline(y);
            for (int x = 0; x < width; ++x) {
                row[x * 3] = std::uint8_t(x);
                row[x * 3 + 1] = std::uint8_t(y);
                row[x * 3 + 2] = std::uint8_t(x ^ y);
            }
        }
        page.SaveToFile(file);
    }
    const qint64 ms = timer.elapsed();
    std::printf("a4-600dpi %lld\n", static_cast<long long>(ms));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    const double limitMb = 1.5 * double(bufferBytes) / (1024.0 * 1024.0);
    std::fprintf(stderr, "a4-600dpi peak memory %.1f MB, limit %.1f MB (1.5 x the %.1f MB buffer)\n", peakMb, limitMb,
                 double(bufferBytes) / (1024.0 * 1024.0));
    return peakMb <= limitMb ? 0 : 1;
}
