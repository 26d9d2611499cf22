#include "platform/pixelmemory.h"

#include "platform/errors.h"
#include "platform/pagepopulate.h"
#include "platform/systemerror.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

namespace {

// Below this a buffer is not worth a mapping of its own.
constexpr std::size_t kMappedFrom = std::size_t{2} << 20;
// Below this a buffer from the heap takes its pages as it is written.
constexpr std::size_t kPopulatedFrom = std::size_t{256} << 10;


// Mappings let go of lately, kept for the next buffer of about their size. Pictures of
// one size come and go in series (a batch of photos decoded and reduced one after the
// other), and a mapping used again has its pages faulted in already: with fresh
// mappings each picture pays its size in page faults once more.
class TSpareMappings {
public:
    // A kept mapping of at least `bytes` and at most half as large again, or nullptr.
    std::pair<void*, std::size_t> Take(std::size_t bytes) {
        const std::lock_guard<std::mutex> guard(lock_);
        auto best = spare_.end();
        for (auto it = spare_.begin(); it != spare_.end(); ++it)
            if (it->second >= bytes && it->second <= bytes + bytes / 2 && (best == spare_.end() || it->second < best->second))
                best = it;
        if (best == spare_.end())
            return {nullptr, 0};
        const auto taken = *best;
        kept_ -= taken.second;
        spare_.erase(best);
        return taken;
    }

    // Keeps the mapping, letting go of the oldest ones beyond the limits.
    void Give(void* p, std::size_t bytes) {
        std::deque<std::pair<void*, std::size_t>> released;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            spare_.emplace_back(p, bytes);
            kept_ += bytes;
            while (spare_.size() > kCount || kept_ > kBytes) {
                released.push_back(spare_.front());
                kept_ -= spare_.front().second;
                spare_.pop_front();
            }
        }
        for (const auto& [q, n] : released)
            munmap(q, n);
    }

private:
    static constexpr std::size_t kCount = 4;
    static constexpr std::size_t kBytes = std::size_t{96} << 20;
    std::mutex lock_;
    std::deque<std::pair<void*, std::size_t>> spare_;
    std::size_t kept_ = 0;
};

TSpareMappings& SpareMappings() {
    static auto* spare = new TSpareMappings; // outlives every picture, also at exit
    return *spare;
}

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
    if (Bytes < kMappedFrom) {
        std::free(p);
        return;
    }
    try {
        SpareMappings().Give(p, Bytes);
    } catch (...) {
        munmap(p, Bytes); // not kept: only the keeping failed
    }
}

TPixelMemory AllocatePixelMemory(std::size_t bytes, TPixelPages pages) {
    if (bytes == 0)
        bytes = 1;
    if (bytes < kMappedFrom) {
        auto* p = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (!p)
            throw EOutOfMemory(PixelMemoryText(bytes));
        if (pages == TPixelPages::AtOnce && bytes >= kPopulatedFrom)
            PopulatePages(p, bytes);
        return TPixelMemory(p, TPixelMemoryRelease{bytes});
    }
    if (const auto [kept, size] = SpareMappings().Take(bytes); kept)
        return TPixelMemory(static_cast<std::uint8_t*>(kept), TPixelMemoryRelease{size});
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw EOutOfMemory(PixelMemoryText(bytes));
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);  // advice only: refused advice changes nothing
#endif
    // Kernels before 5.14 refuse the advice and the pages come by faults as before.
    if (pages == TPixelPages::AtOnce)
        PopulatePages(p, bytes);
    return TPixelMemory(static_cast<std::uint8_t*>(p), TPixelMemoryRelease{bytes});
}

QImage NewBgrImage(std::int32_t width, std::int32_t height, TPixelPages pages) {
    if (width < 1 || height < 1)
        return QImage();
    const std::int64_t stride = (3 * static_cast<std::int64_t>(width) + 3) & ~std::int64_t{3};
    if (stride > INT32_MAX)
        throw EOutOfMemory(QStringLiteral("%1 x %2 ピクセルの画像は幅が大きすぎて扱えません。").arg(width).arg(height));
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    auto buffer = std::make_unique<ImageBuffer>();
    buffer->memory = AllocatePixelMemory(bytes, pages);
    QImage image(buffer->memory.get(), width, height, static_cast<qsizetype>(stride), QImage::Format_BGR888,
                 &ReleaseImageBuffer, buffer.get());
    if (image.isNull())
        throw EOutOfMemory(PictureMemoryText(width, height));
    buffer.release();  // the image owns it now
    return image;
}

void KeepHeapForPictures() {
    // Fixed values also end the C library's own raising of the mapping bound buffer by
    // buffer, which leaves each size mapped afresh until one of it has been freed.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
}
