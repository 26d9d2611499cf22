// Opens 20 large photo-like JPEG files at once, as a drop of 20 files does: 19 become
// layers (work copy, thumbnail, placed picture, page), the first the working element.
// The window's part is left out (a window that does nothing), so the line measures the
// reading, the work files and the drawing. Prints "open-20-jpegs <milliseconds>", the
// better of two runs, and two floors: "open-20-jpegs-floor <milliseconds>", plain libjpeg
// reading the same 20 files and decoding each once at the scale an open draws from (one
// quarter, for the check, the page and the thumbnail), one after the other on one thread:
// the CPU time of the decoding, which an open that reads ahead on several threads may
// beat in wall time; and "open-20-jpegs-floor-parallel <milliseconds>", the same decoding
// spread over one thread per core: the wall time no open can beat.
#include "bench/benchui.h"
#include "document/opening.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

// Decodes the file's bytes at a quarter into 24-bit rows, with the decoder settings the
// program's fast decode uses; the pixel count, so that nothing is optimised away.
long long DecodeWithLibjpeg(const QByteArray& bytes) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 4;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(std::size_t(cinfo.output_width) * 3);
    long long pixels = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        pixels += cinfo.output_width;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// Reads the file and decodes it as an open of it must; the pixel count, 0 when it cannot
// be read.
long long DecodeFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return DecodeWithLibjpeg(file.readAll());
}

// Reads and decodes the files as the one-thread floor does, each file on the next free
// one of `threads` threads; the pixel count.
long long DecodeInParallel(const QStringList& names, int threads) {
    std::atomic<int> next{0};
    std::atomic<long long> pixels{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < names.size(); i = next++)
                pixels += DecodeFile(names[i]);
        });
    for (std::thread& w : workers)
        w.join();
    return pixels;
}

} // namespace

int main() {
    QTemporaryDir files;
    const QStringList names = WritePhotos(files.path(), 20);
    if (names.isEmpty())
        return 1;
    qint64 best = -1, bestFloor = -1, bestParallel = -1;
    for (int run = 0; run < 2; ++run) {
        QTemporaryDir work;
        QDir(work.path()).mkdir(QStringLiteral("Undo"));
        TDocument doc;
        QuietUi ui;
        ui.settings.WorkFolder = work.path() + QStringLiteral("/");
        ui.settings.UndoFolder = work.path() + QStringLiteral("/Undo/");
        ui.settings.PrintableArea = QRect(13, 11, 767, 1081);
        QElapsedTimer timer;
        timer.start();
        if (!OpenImageFiles(doc, ui, names))
            return 1;
        const qint64 ms = timer.elapsed();
        if (best < 0 || ms < best)
            best = ms;

        timer.restart();
        long long pixels = 0;
        for (const QString& name : names) {
            const long long decoded = DecodeFile(name);
            if (decoded <= 0)
                return 1;
            pixels += decoded;
        }
        const qint64 floor = timer.elapsed();
        if (pixels <= 0)
            return 1;
        if (bestFloor < 0 || floor < bestFloor)
            bestFloor = floor;

        timer.restart();
        if (DecodeInParallel(names, std::max(1, QThread::idealThreadCount())) != pixels)
            return 1;
        const qint64 parallel = timer.elapsed();
        if (bestParallel < 0 || parallel < bestParallel)
            bestParallel = parallel;
    }
    std::printf("open-20-jpegs %lld\n", static_cast<long long>(best));
    std::printf("open-20-jpegs-floor %lld\n", static_cast<long long>(bestFloor));
    std::printf("open-20-jpegs-floor-parallel %lld\n", static_cast<long long>(bestParallel));
    return 0;
}
