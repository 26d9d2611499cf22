#pragma once
// Pixel loops over big pictures run on blocks of rows, one block per thread. Each row is
// computed by the same code whichever block it falls in, so the number of threads never
// changes a byte of the result; it only changes the time.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// How many threads the pixel loops may use: 0 (the default) for one per core up to 8,
// 1 for the calling thread alone. Returns the previous setting.
int SetPixelThreads(int threads);
// One per core, up to 8.
int MachineThreads();
// The number of threads a loop over `bytes` bytes of pixels would use now: one on a
// thread that a TPixelLoopsOnThisThread marks.
int PixelThreadsFor(std::int64_t bytes);

// Keeps the pixel loops of the current thread on it while it lives: a thread whose
// neighbours are busy with work of their own (a prefetch worker) gains nothing from more.
class TPixelLoopsOnThisThread {
public:
    TPixelLoopsOnThisThread();
    ~TPixelLoopsOnThisThread();
    TPixelLoopsOnThisThread(const TPixelLoopsOnThisThread&) = delete;
    TPixelLoopsOnThisThread& operator=(const TPixelLoopsOnThisThread&) = delete;
};

// Runs rows(begin, end, first) over 0..count in contiguous blocks; the calling thread
// takes the first block (first = true), so a loop that reports progress reports from
// the user-interface thread. An exception in any block is raised again here, after
// every block has finished.
template <typename Rows>
void ForRowBlocks(std::int32_t count, std::int64_t bytesPerRow, Rows&& rows) {
    const int threads = std::min<std::int64_t>(PixelThreadsFor(bytesPerRow * count), std::max(count, 1));
    if (threads <= 1) {
        rows(0, count, true);
        return;
    }
    std::vector<std::thread> workers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto block = [&](int i) { return static_cast<std::int32_t>(static_cast<std::int64_t>(count) * i / threads); };
    const auto run = [&](int i) {
        try {
            rows(block(i), block(i + 1), i == 0);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            failure = std::current_exception();
        }
    };
    for (int i = 1; i < threads; ++i)
        workers.emplace_back(run, i);
    run(0);
    for (std::thread& t : workers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
