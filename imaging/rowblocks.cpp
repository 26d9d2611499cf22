/*
 * Holds the process-wide thread setting and a per-thread count of live TPixelLoopsOnThisThread
 * markers, which PixelThreadsFor combines with the byte count.
 */
#include "imaging/rowblocks.h"

#include <atomic>

namespace {
std::atomic<int> threadSetting{0};
// A count, so nested markers stack; any nonzero value means one thread.
thread_local int loopsOnThisThread = 0;
} // namespace

TPixelLoopsOnThisThread::TPixelLoopsOnThisThread() { ++loopsOnThisThread; }
TPixelLoopsOnThisThread::~TPixelLoopsOnThisThread() { --loopsOnThisThread; }

int MachineThreads() { return static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))); }

int SetPixelThreads(int threads) { return threadSetting.exchange(threads); }

// Allows one thread per whole megabyte: 3 MB with 8 allowed gives 3.
int PixelThreadsFor(std::int64_t bytes) {
    if (loopsOnThisThread > 0)
        return 1;
    int threads = threadSetting.load();
    // Negative settings count as the default too.
    if (threads <= 0)
        threads = MachineThreads();
    // Below about a megabyte a thread costs more than it saves.
    return static_cast<int>(std::min<std::int64_t>(threads, std::max<std::int64_t>(1, bytes >> 20)));
}
