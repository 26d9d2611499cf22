// Writes a compound file of 103 streams totalling 100 MB through the storage manager (the
// size of a page with every element holding a large picture), then reads every stream
// back and checks it. Prints "storage-write <ms>" and "storage-read <ms>".
#include "editdata/stgmanager.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStreams = 103;
// 100 MiB split over 103 streams gives 1018034 bytes each; the last also takes the remainder of
// 98, making 1018132.
constexpr qsizetype kTotal = qsizetype(100) * 1024 * 1024;

// Fills the stream with a 32-bit xorshift (shifts 13, 17, 5) seeded from the index, keeping the
// low byte of each state, so every stream differs and can be regenerated exactly.
QByteArray Content(int index, qsizetype size) {
    QByteArray bytes(size, '\0');
    std::uint32_t x = 2463534242u + std::uint32_t(index);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Save.dat");
    std::vector<QByteArray> contents;
    for (int i = 0; i < kStreams; ++i) {
        const qsizetype size = kTotal / kStreams + (i == kStreams - 1 ? kTotal % kStreams : 0);
        contents.push_back(Content(i, size));
    }

    QElapsedTimer timer;
    timer.start();
    {
        TStgManager manager;
        if (!manager.OpenRoot(path))
            return 1;
        for (int i = 0; i < kStreams; ++i) {
            if (!manager.OpenStream(QString("Img%1.jpg").arg(i)))
                return 1;
            const QByteArray& bytes = contents[std::size_t(i)];
            // A short write exits with 1; failures on the read side exit with 2.
            if (manager.CurrentStream->Write(bytes.constData(), std::int32_t(bytes.size())) !=
                bytes.size())
                return 1;
        }
        if (!manager.CloseRoot())
            return 1;
    }
    std::printf("storage-write %lld\n", static_cast<long long>(timer.elapsed()));

    timer.restart();
    {
        TStgManager manager;
        if (!manager.OpenRootReadOnly(path))
            return 2;
        QByteArray buffer;
        for (int i = 0; i < kStreams; ++i) {
            // Streams are reopened by name with a leading backslash, which the write side does not
            // use.
            if (!manager.OpenExistingStream(QString("\\Img%1.jpg").arg(i)))
                return 2;
            const QByteArray& expected = contents[std::size_t(i)];
            // The buffer is sized from the stream's reported size, so a size mismatch, a short
            // read or any differing byte fails the check.
            buffer.resize(qsizetype(GetStreamSize(manager.CurrentStream)));
            if (buffer.size() != expected.size() ||
                manager.CurrentStream->Read(buffer.data(), std::int32_t(buffer.size())) !=
                    buffer.size() ||
                buffer != expected)
                return 2;
        }
        // The result of closing is ignored here, unlike on the write side.
        manager.CloseRoot();
    }
    std::printf("storage-read %lld\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
