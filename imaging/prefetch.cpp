/*
 * Keeps the process-wide prefetch state that TPrefetch reads: the thread setting, the count of
 * items made on workers and the test limit on worker starts, each atomic because workers and the
 * caller reach them without a lock.
 */
#include "imaging/prefetch.h"

#include <atomic>
#include <cerrno>

namespace {
std::atomic<int> threadSetting{0};
std::atomic<std::int64_t> madeOnWorkers{0};
std::atomic<int> threadsThatStart{-1};
} // namespace

int SetPrefetchThreads(int threads) { return threadSetting.exchange(threads); }

int PrefetchWorkersFor(int count) {
    int threads = threadSetting.load();
    if (threads <= 0)
        threads = std::min(MachineThreads(), PrefetchWorkersMax);
    if (threads <= 1)
        return 0;
    return std::max(0, std::min(threads, count));
}

std::int64_t PrefetchItemsMadeOnWorkers() { return madeOnWorkers.load(); }

void SetPrefetchThreadsThatStart(int threads) { threadsThatStart.store(threads); }

namespace prefetch_detail {

void CountItemMadeOnWorker() { ++madeOnWorkers; }

std::thread StartWorker(std::function<void()> run) {
    // A negative limit lets every start through; otherwise one start is taken by compare-exchange,
    // retried when another thread changed the count meanwhile, and at 0 the start fails.
    for (int left = threadsThatStart.load(); left >= 0; left = threadsThatStart.load()) {
        if (left == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        if (threadsThatStart.compare_exchange_weak(left, left - 1))
            break;
    }
    return std::thread(std::move(run));
}

} // namespace prefetch_detail
