// Pictures packed by run lengths whose few bytes declare a large picture: each is
// decoded as opening decodes it. Prints "<case> <ms>"; the peak memory each took goes to
// stderr against its 24-bit picture and a tenth more, and the program fails when one
// is above. Such a picture may take the time its pixels take to be written once, no
// more, whatever its height.
#include "hostilepictures.h"
#include "peakmemory.h"
#include "platform/bmpcodec.h"
#include "platform/iconimage.h"

#include <QElapsedTimer>

#include <cstdio>
#include <functional>

int main() {
    struct Case {
        const char* name;
        std::int64_t width, height;
        std::function<QSize()> decode;
    };
    const Case cases[] = {
        {"bmp-rle8-16300", 16300, 16300, [] { return ReadBmp(hostile::Rle8BmpFile(16300, 16300)).size(); }},
        {"ico-rle8-16300", 16300, 16300,
         [] {
             TIcon icon;
             icon.LoadFromStream(hostile::PackedIcon(16300, 16300));
             return QSize(icon.Width(), icon.Height());
         }},
        {"ico-rle4-32x3637280", 32, 3637280,
         [] {
             TIcon icon;
             icon.LoadFromStream(hostile::PackedIcon(32, 3637280, 4));
             return QSize(icon.Width(), icon.Height());
         }},
    };
    int status = 0;
    for (const Case& c : cases) {
        QSize size;
        QElapsedTimer timer;
        timer.start();
        const std::int64_t peak = peakmemory::PeakGrowth([&] { size = c.decode(); });
        std::printf("%s %lld\n", c.name, static_cast<long long>(timer.elapsed()));
        const std::int64_t picture = (c.width * 3 + 3) / 4 * 4 * c.height;
        std::fprintf(stderr, "%s: %d x %d, peak growth %.1f MB, picture %.1f MB\n", c.name, size.width(),
                     size.height(), peak / 1048576.0, picture / 1048576.0);
        if (size != QSize(int(c.width), int(c.height)) || (peak >= 0 && peak > picture + picture / 10))
            status = 1;
    }
    return status;
}
