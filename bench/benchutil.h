#pragma once
// What the imaging benchmarks share: the picture they work on, the timing of a case and
// its output line "<case> <milliseconds>"; and what a benchmark reads of its own process.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

// A photo-like picture: smooth gradients with some noise, so that neither a uniform
// area nor pure noise flatters an operation.
inline QImage TestPicture(int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28) - 8;
            row[3 * x + 0] = static_cast<std::uint8_t>(std::clamp(x * 255 / width + noise, 0, 255));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp((x + y) * 255 / (width + height) + noise, 0, 255));
        }
    }
    return image;
}

// The median of several runs, in milliseconds; setup runs untimed before each.
// Writes the small blue picture that a load benchmark opens before each load (so that
// the load has a page to replace) into folder; its name, or empty when it cannot be written.
inline QString WritePictureOpenedBefore(const QString& folder) {
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(Qt::blue);
    const QString name = folder + QStringLiteral("/before.png");
    return picture.save(name) ? name : QString();
}

inline double MedianMs(int runs, const std::function<void()>& work, const std::function<void()>& setup = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void Print(const char* name, double ms) {
    std::printf("%s %.1f\n", name, ms);
    std::fflush(stdout);
}

// The number after key on its line of a file of /proc/self ("wchar:" of io, "VmHWM:" of
// status, in kB), or -1 when the file or the line cannot be read.
inline qint64 ProcSelfNumber(const QString& file, const QByteArray& key) {
    QFile proc(QStringLiteral("/proc/self/") + file);
    if (!proc.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : proc.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The bytes of every file below folder.
inline qint64 BytesBelow(const QString& folder) {
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    return bytes;
}
