#pragma once
// Work that depends only on its input (decoding a picture, drawing it at a size) done
// ahead on worker threads while the calling thread takes the results one by one in
// their order and does everything that touches the page, the tables and the window
// itself. A result is the same whichever thread made it, so the number of workers
// changes the time and never a byte. With no workers nothing is made ahead: the caller
// does each item's work itself at its turn, as the plain loop it replaces did.

#include "imaging/rowblocks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// How many workers a prefetch may use: 0 (the default) for one per core up to
// PrefetchWorkersMax, 1 for none (every item made on the calling thread). Returns the
// previous setting.
int SetPrefetchThreads(int threads);
// Pictures decoded side by side slow each other down (they share the processor's caches
// and memory, on many machines its cores too): beyond four at once each picture costs so
// much more processor time that the wall time saved is not worth it on a busy machine.
inline constexpr int PrefetchWorkersMax = 4;
// The number of worker threads a prefetch of count items would start now (0: none).
int PrefetchWorkersFor(int count);

// What the items of one prefetch may hold at a time, in bytes, by their costs (below):
// the items made ahead, the ones being made and the one the caller is at.
inline constexpr std::int64_t PrefetchBudgetBytes = std::int64_t{256} << 20;

// How many items workers have made since the program started (for the tests and the
// benchmarks: that the work did run ahead).
std::int64_t PrefetchItemsMadeOnWorkers();

// For the tests: from now on, making a worker thread fails once `threads` more have
// been made, as when the system has no more to give (negative: no such limit).
void SetPrefetchThreadsThatStart(int threads);

namespace prefetch_detail {
void CountItemMadeOnWorker();
// A worker thread running run, or std::system_error when none can be made.
std::thread StartWorker(std::function<void()> run);
} // namespace prefetch_detail

// Makes work(0) .. work(count - 1) ahead on the workers, a few items beyond the one
// last taken, and hands them out in order. The work must not touch anything the
// calling thread changes meanwhile. An exception the work raises is raised again by
// Take for that item. Destroying the prefetch starts no further item and waits for the
// running ones, so a loop may stop early.
//
// cost(i), when given, is about the most memory item i takes while it is made and held
// (its decoded picture, say), asked once for every item before any starts. A worker
// starts the next item only while the costs of the items started and not yet done with
// stay within budget (an item is done with when the caller takes a later one), or when
// nothing else is held: a few large pictures are made one at a time, however many
// workers there are. Items always start in their order.
template <typename Result>
class TPrefetch {
public:
    TPrefetch(int count, std::function<Result(int)> work, const std::function<std::int64_t(int)>& cost = {},
              std::int64_t budget = PrefetchBudgetBytes)
        : work_(std::move(work)), slots_(std::size_t(std::max(count, 0))), budget_(budget) {
        const int workers = PrefetchWorkersFor(count);
        if (workers == 0)
            return;
        if (cost)
            for (int i = 0; i < Count(); ++i)
                slots_[std::size_t(i)].Cost = std::max<std::int64_t>(0, cost(i));
        // Enough to keep every worker busy while the caller is at one item, and no more:
        // each item made holds its pictures until it is taken.
        ahead_ = workers + 2;
        threads_.reserve(std::size_t(workers));
        try {
            for (int i = 0; i < workers; ++i)
                threads_.push_back(prefetch_detail::StartWorker([this] { Run(); }));
        } catch (const std::system_error&) {
            // The workers made so far do the work; with none the caller does it all.
        }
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
        // The caller is done with the items before this one.
        for (; released_ < i; ++released_) {
            held_ -= slots_[std::size_t(released_)].Held;
            slots_[std::size_t(released_)].Held = 0;
        }
        if (i >= next_) {
            next_ = i + 1;
            taken_ = i + 1;
            slot.Held = slot.Cost; // the caller makes it now
            held_ += slot.Held;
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
        std::int64_t Cost = 0;
        std::int64_t Held = 0; // the cost counted against the budget now
        bool Done = false;
    };

    bool NextMayStart() const {
        if (next_ >= Count() || next_ >= taken_ + ahead_)
            return false;
        const std::int64_t cost = slots_[std::size_t(next_)].Cost;
        return held_ == 0 || held_ + cost <= budget_;
    }

    void Run() {
        const TPixelLoopsOnThisThread loops;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || NextMayStart(); });
            if (stop_)
                return;
            const int i = next_++;
            slots_[std::size_t(i)].Held = slots_[std::size_t(i)].Cost;
            held_ += slots_[std::size_t(i)].Held;
            lock.unlock();
            std::optional<Result> value;
            std::exception_ptr failure;
            try {
                value.emplace(work_(i));
            } catch (...) {
                failure = std::current_exception();
            }
            prefetch_detail::CountItemMadeOnWorker();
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
    int next_ = 0;     // the next item a worker starts
    int taken_ = 0;    // items before this one have been taken
    int released_ = 0; // items before this one are done with
    int ahead_ = 0;
    std::int64_t held_ = 0;
    std::int64_t budget_ = 0;
    bool stop_ = false;
};
