#pragma once
// Work that depends only on its input (decoding a picture, drawing it at a size) done
// ahead on worker threads while the calling thread takes the results one by one in
// their order and does everything that touches the page, the tables and the window
// itself. A result is the same whichever thread made it, so the number of workers
// changes the time and never a byte. With no workers nothing is made ahead: the caller
// does each item's work itself at its turn, as the plain loop it replaces did.

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// How many workers a prefetch may use: 0 (the default) for one per core up to 8, 1 for
// none (every item made on the calling thread). Returns the previous setting.
int SetPrefetchThreads(int threads);
// The number of worker threads a prefetch of count items would start now (0: none).
int PrefetchWorkersFor(int count);

// Marks the current thread as a prefetch worker while it lives: the pixel loops it runs
// stay on it, since the other cores are busy with the other items.
class TPrefetchWorkerScope {
public:
    TPrefetchWorkerScope();
    ~TPrefetchWorkerScope();
    TPrefetchWorkerScope(const TPrefetchWorkerScope&) = delete;
    TPrefetchWorkerScope& operator=(const TPrefetchWorkerScope&) = delete;
};
// True on a thread that a TPrefetchWorkerScope marks.
bool OnPrefetchWorker();

// Makes work(0) .. work(count - 1) ahead on the workers, a few items beyond the one
// last taken, and hands them out in order. The work must not touch anything the
// calling thread changes meanwhile. An exception the work raises is raised again by
// Take for that item. Destroying the prefetch starts no further item and waits for the
// running ones, so a loop may stop early.
template <typename Result>
class TPrefetch {
public:
    TPrefetch(int count, std::function<Result(int)> work)
        : work_(std::move(work)), slots_(std::size_t(std::max(count, 0))) {
        const int workers = PrefetchWorkersFor(count);
        // Enough to keep every worker busy while the caller is at one item, and no more:
        // each item made holds its pictures until it is taken.
        ahead_ = workers + 2;
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Run(); });
    }
    ~TPrefetch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    TPrefetch(const TPrefetch&) = delete;
    TPrefetch& operator=(const TPrefetch&) = delete;

    int Count() const { return int(slots_.size()); }

    // Item i as a worker made it, waiting for it when the worker is still at it; none
    // when no worker has started it (and none will now): the caller does its work.
    // Items are taken in ascending order, each once; one skipped is never made.
    std::optional<Result> Take(int i) {
        TSlot& slot = slots_[std::size_t(i)];
        if (threads_.empty())
            return std::nullopt;
        std::unique_lock<std::mutex> lock(mutex_);
        if (i >= next_) {
            next_ = i + 1;
            taken_ = i + 1;
            lock.unlock();
            changed_.notify_all();
            return std::nullopt;
        }
        changed_.wait(lock, [&] { return slot.Done; });
        taken_ = i + 1;
        lock.unlock();
        changed_.notify_all();
        if (slot.Failure)
            std::rethrow_exception(slot.Failure);
        std::optional<Result> result = std::move(slot.Value);
        slot.Value.reset();
        return result;
    }

private:
    struct TSlot {
        std::optional<Result> Value;
        std::exception_ptr Failure;
        bool Done = false;
    };

    void Run() {
        const TPrefetchWorkerScope scope;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || (next_ < Count() && next_ < taken_ + ahead_); });
            if (stop_)
                return;
            const int i = next_++;
            lock.unlock();
            std::optional<Result> value;
            std::exception_ptr failure;
            try {
                value.emplace(work_(i));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            slots_[std::size_t(i)].Value = std::move(value);
            slots_[std::size_t(i)].Failure = failure;
            slots_[std::size_t(i)].Done = true;
            changed_.notify_all();
        }
    }

    std::function<Result(int)> work_;
    std::vector<TSlot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;  // the next item a worker starts
    int taken_ = 0; // items before this one have been taken
    int ahead_ = 0;
    bool stop_ = false;
};
