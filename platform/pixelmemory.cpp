#include "platform/pixelmemory.h"

#include "platform/errors.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

// Below this a buffer is not worth a mapping of its own.
constexpr std::size_t kMappedFrom = std::size_t{2} << 20;

struct ImageBuffer {
    TPixelMemory memory;
};

void ReleaseImageBuffer(void* info) {
    delete static_cast<ImageBuffer*>(info);
}

}  // namespace

void TPixelMemoryRelease::operator()(std::uint8_t* p) const noexcept {
    if (!p)
        return;
    if (Bytes >= kMappedFrom)
        munmap(p, Bytes);
    else
        std::free(p);
}

TPixelMemory AllocatePixelMemory(std::size_t bytes) {
    if (bytes == 0)
        bytes = 1;
    if (bytes < kMappedFrom) {
        auto* p = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (!p)
            throw EOutOfMemory(QStringLiteral("Out of memory for %1 bytes of pixels").arg(bytes));
        return TPixelMemory(p, TPixelMemoryRelease{bytes});
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw EOutOfMemory(QStringLiteral("Out of memory for %1 bytes of pixels").arg(bytes));
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);  // advice only: refused advice changes nothing
#endif
    return TPixelMemory(static_cast<std::uint8_t*>(p), TPixelMemoryRelease{bytes});
}

QImage NewBgrImage(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1)
        return QImage();
    const std::int64_t stride = (3 * static_cast<std::int64_t>(width) + 3) & ~std::int64_t{3};
    if (stride > INT32_MAX)
        throw EOutOfMemory(QStringLiteral("A bitmap of %1 x %2 pixels is too wide").arg(width).arg(height));
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    auto buffer = std::make_unique<ImageBuffer>();
    buffer->memory = AllocatePixelMemory(bytes);
    QImage image(buffer->memory.get(), width, height, static_cast<qsizetype>(stride), QImage::Format_BGR888,
                 &ReleaseImageBuffer, buffer.get());
    if (image.isNull())
        throw EOutOfMemory(QStringLiteral("Out of memory for a %1 x %2 bitmap").arg(width).arg(height));
    buffer.release();  // the image owns it now
    return image;
}
