#include "imaging/prefetch.h"

#include "imaging/rowblocks.h"

#include <atomic>

namespace {
std::atomic<int> threadSetting{0};
thread_local bool onWorker = false;
} // namespace

int SetPrefetchThreads(int threads) { return threadSetting.exchange(threads); }

int PrefetchWorkersFor(int count) {
    int threads = threadSetting.load();
    if (threads <= 0)
        threads = MachineThreads();
    if (threads <= 1)
        return 0;
    return std::max(0, std::min(threads, count));
}

TPrefetchWorkerScope::TPrefetchWorkerScope() { onWorker = true; }
TPrefetchWorkerScope::~TPrefetchWorkerScope() { onWorker = false; }

bool OnPrefetchWorker() { return onWorker; }
