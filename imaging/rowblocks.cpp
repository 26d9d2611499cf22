#include "imaging/rowblocks.h"

#include "imaging/prefetch.h"

#include <atomic>

namespace {
std::atomic<int> threadSetting{0};
} // namespace

int MachineThreads() { return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))); }

int SetPixelThreads(int threads) { return threadSetting.exchange(threads); }

int PixelThreadsFor(std::int64_t bytes) {
    // A prefetch worker's neighbours are busy with the other items of its prefetch.
    if (OnPrefetchWorker())
        return 1;
    int threads = threadSetting.load();
    if (threads <= 0)
        threads = MachineThreads();
    // Below about a megabyte a thread costs more than it saves.
    return static_cast<int>(std::min<std::int64_t>(threads, std::max<std::int64_t>(1, bytes >> 20)));
}
