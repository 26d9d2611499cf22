// Opens 20 large pictures at once, as a drop of 20 files does: 19 become layers (work
// copy, thumbnail, placed picture, page), the first the working element. The window's
// part is left out (a window that does nothing), so a line measures the reading, the work
// files and the drawing. Two cases: 20 photo-like JPEG files, and 20 PNG pictures of the
// same size (8-bit RGB, smooth colour with fine grain, as a scan or a rendered picture).
// Prints for each case "<case> <milliseconds>" (the better of two runs), "<case>-cpu
// <milliseconds>" (the processor time of that run, all threads), and two floors:
// "<case>-floor <milliseconds>", the plain decoder (libjpeg; the PNG reader alone) reading
// the same 20 files and decoding each once as an open must (a JPEG at one quarter, the
// scale an open draws from for the check, the page and the thumbnail; a PNG whole), one
// after the other on one thread: the processor time of the decoding, which an open that
// reads ahead on several threads may beat in wall time; and "<case>-floor-parallel <milliseconds>", the
// same decoding spread over one thread per core: the wall time no open can beat.
#include "bench/benchui.h"
#include "document/opening.h"
#include "platform/pngimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>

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

// Decodes PNG bytes whole with the program's own libpng reader (libpng's simplified
// reader converts every row once more and costs far more); the pixel count, 0 when they
// cannot be read.
long long DecodeWithLibpng(const QByteArray& bytes) {
    try {
        const QImage image = DecodePng(bytes);
        return static_cast<long long>(image.width()) * image.height();
    } catch (const std::exception&) {
        return 0;
    }
}

// Reads the file and decodes it as an open of it must; the pixel count, 0 when it cannot
// be read.
long long DecodeFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    return name.endsWith(QLatin1String(".png")) ? DecodeWithLibpng(bytes) : DecodeWithLibjpeg(bytes);
}

// A 4000 x 3000 picture of smooth colour with a fine grain, different for each seed,
// as an 8-bit RGB PNG (about 11 MB).
QByteArray GrainyPng(int seed) {
    QImage source(4000, 3000, QImage::Format_BGR888);
    std::uint32_t noise = 12345u + std::uint32_t(seed) * 2654435761u;
    for (int y = 0; y < source.height(); ++y) {
        uchar* line = source.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 26) & 3;
            line[x * 3 + 0] = static_cast<uchar>(128 + 90 * std::sin((x + seed * 70) / 410.0) + grain);
            line[x * 3 + 1] = static_cast<uchar>(128 + 90 * std::sin((y - x / 3 + seed * 40) / 270.0) + (grain ^ 1));
            line[x * 3 + 2] = static_cast<uchar>(128 + 90 * std::sin((x + y + seed * 50) / 330.0) + (grain ^ 2));
        }
    }
    return EncodePng(source);
}

// count PNG pictures (seeds 0 ..) written into folder as picture00.png, ...; their paths
// in that order, or none when one could not be written. Made side by side: encoding
// them takes far longer than opening them.
QStringList WritePngPictures(const QString& folder, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QDir(folder).filePath(QStringLiteral("picture%1.png").arg(i, 2, 10, QLatin1Char('0')));
    std::atomic<int> next{0};
    std::atomic<bool> written{true};
    std::vector<std::thread> writers;
    for (int t = 0; t < std::max(1, QThread::idealThreadCount()); ++t)
        writers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                QFile f(names[i]);
                if (!f.open(QIODevice::WriteOnly) || f.write(GrainyPng(i)) < 0)
                    written = false;
            }
        });
    for (std::thread& w : writers)
        w.join();
    return written ? names : QStringList();
}

// The processor time this process has spent, all threads, user and system.
qint64 ProcessorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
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

// Opens the files as a drop does, twice, and prints the case's lines.
bool TimeCase(const char* name, const QStringList& names) {
    qint64 best = -1, bestCpu = -1, bestFloor = -1, bestParallel = -1;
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
        const qint64 cpuBefore = ProcessorMs();
        if (!OpenImageFiles(doc, ui, names))
            return false;
        const qint64 ms = timer.elapsed();
        if (best < 0 || ms < best) {
            best = ms;
            bestCpu = ProcessorMs() - cpuBefore;
        }

        timer.restart();
        long long pixels = 0;
        for (const QString& file : names) {
            const long long decoded = DecodeFile(file);
            if (decoded <= 0)
                return false;
            pixels += decoded;
        }
        const qint64 floor = timer.elapsed();
        if (bestFloor < 0 || floor < bestFloor)
            bestFloor = floor;

        timer.restart();
        if (DecodeInParallel(names, std::max(1, QThread::idealThreadCount())) != pixels)
            return false;
        const qint64 parallel = timer.elapsed();
        if (bestParallel < 0 || parallel < bestParallel)
            bestParallel = parallel;
    }
    std::printf("%s %lld\n", name, static_cast<long long>(best));
    std::printf("%s-cpu %lld\n", name, static_cast<long long>(bestCpu));
    std::printf("%s-floor %lld\n", name, static_cast<long long>(bestFloor));
    std::printf("%s-floor-parallel %lld\n", name, static_cast<long long>(bestParallel));
    std::fflush(stdout);
    return true;
}

} // namespace

int main() {
    QTemporaryDir files;
    const QStringList photos = WritePhotos(files.path(), 20);
    if (photos.isEmpty() || !TimeCase("open-20-jpegs", photos))
        return 1;
    const QStringList pictures = WritePngPictures(files.path(), 20);
    if (pictures.isEmpty() || !TimeCase("open-20-pngs", pictures))
        return 1;
    return 0;
}
