// Times the smooth resampler on the page's typical sizes: a small photo enlarged for
// printing and a camera picture reduced for the screen. Each case prints the median
// of several runs; a large JPEG is timed as it is drawn to a page-sized picture. With
// a comparison library present, the same resize in it (one thread, cubic for the
// enlargement, box/area for the reduction) is printed beside.

#include "benchutil.h"
#include "imaging/resample.h"
#include "imaging/smoothstretch.h"
#include "platform/jpegimage.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef KW_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef KW_BENCH_MAGICK
#include <Magick++.h>
#endif

namespace {

struct Case {
    const char* name;
    int sw, sh, tw, th;
};

}  // namespace

int main() {
    const Case cases[] = {{"enlarge", 1000, 750, 4000, 3000}, {"reduce", 6000, 4000, 1500, 1000}};
    const int runs = 5;
    // Ours with one thread per core (the program's setting), then with one thread.
    for (int threads : {0, 1}) {
        SetStretchThreads(threads);
        for (const Case& c : cases) {
            const QImage source = TestPicture(c.sw, c.sh);
            const std::string name = std::string(c.name) + (threads == 1 ? "-1thread" : "");
            Print(name.c_str(), MedianMs(runs, [&] {
                      QImage image = source;
                      SmoothStretch(image, c.tw, c.th);
                  }));
        }
    }
    SetStretchThreads(0);

    // A camera picture fitted to an A4 page at view scale 1, as the working image's JPEG
    // object draws it: reduced decoding at best speed, then the smooth reduction. The
    // object keeps what it decoded, so each run starts from the file's bytes again, as a
    // freshly opened picture does.
    {
        TJPEGImage jpeg;
        jpeg.LoadFromStream(EncodeJpeg(TestPicture(6000, 4000), 90));
        jpeg.SetPerformance(TJPEGPerformance::jpBestSpeed);
        QImage page(794, 529, QImage::Format_BGR888);
        Print("jpeg-fit", MedianMs(
                              runs, [&] { StretchJpeg(page, 0, 0, 794, 529, jpeg, rop::SRCCOPY, true, true); },
                              [&] { jpeg.FreeBitmap(); }));
    }

#ifdef KW_BENCH_OPENCV
    cv::setNumThreads(1);
    for (const Case& c : cases) {
        const QImage source = TestPicture(c.sw, c.sh);
        const cv::Mat in(c.sh, c.sw, CV_8UC3, const_cast<uchar*>(source.constBits()), source.bytesPerLine());
        const bool enlarge = c.tw > c.sw;
        const std::string name = std::string(c.name) + "-opencv";
        const int method = enlarge ? cv::INTER_CUBIC : cv::INTER_AREA;
        Print(name.c_str(), MedianMs(runs, [&] {
                  cv::Mat out;
                  cv::resize(in, out, cv::Size(c.tw, c.th), 0, 0, method);
              }));
        // The same into an output that stays allocated between runs: the arithmetic
        // alone, without the cost of touching fresh memory.
        cv::Mat kept;
        cv::resize(in, kept, cv::Size(c.tw, c.th), 0, 0, method);
        const std::string warm = name + "-reused-output";
        Print(warm.c_str(), MedianMs(runs, [&] { cv::resize(in, kept, cv::Size(c.tw, c.th), 0, 0, method); }));
    }
#endif

#ifdef KW_BENCH_MAGICK
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(1);
    for (const Case& c : cases) {
        const QImage source = TestPicture(c.sw, c.sh);
        Magick::Image in(c.sw, c.sh, "BGR", Magick::CharPixel, source.constBits());
        const bool enlarge = c.tw > c.sw;
        const std::string name = std::string(c.name) + "-magick";
        Print(name.c_str(), MedianMs(3, [&] {
                  Magick::Image image = in;
                  image.filterType(enlarge ? Magick::CubicFilter : Magick::BoxFilter);
                  image.resize(Magick::Geometry(c.tw, c.th));
              }));
    }
#endif
    return EXIT_SUCCESS;
}
