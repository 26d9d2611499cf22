#include "imaging/prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

class PrefetchTest : public ::testing::Test {
protected:
    void SetUp() override { SetPrefetchThreads(4); }
    void TearDown() override {
        SetPrefetchThreads(0);
        SetPrefetchThreadsThatStart(-1);
    }
};

// Item i as the callers take it: made by the caller when no worker made it.
template <typename Result, typename Work>
Result TakeOne(TPrefetch<Result>& prefetch, int i, Work work) {
    std::optional<Result> made = prefetch.Take(i);
    return made ? std::move(*made) : work(i);
}

template <typename Result, typename Work>
std::vector<Result> TakeAll(TPrefetch<Result>& prefetch, Work work) {
    std::vector<Result> taken;
    for (int i = 0; i < prefetch.Count(); ++i)
        taken.push_back(TakeOne(prefetch, i, work));
    return taken;
}

// Waits until done() holds, for what the workers do: false when it still does not
// after a minute (a fault, not a slow machine).
template <typename Done>
bool WaitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(PrefetchTest, ItemsComeInTheirOrderAndAreMadeOnWorkers) {
    const auto work = [](int i) { return std::to_string(i * i); };
    for (const int threads : {1, 4}) {
        SetPrefetchThreads(threads);
        const std::int64_t before = PrefetchItemsMadeOnWorkers();
        TPrefetch<std::string> prefetch(30, work);
        // The caller may be quicker than the workers at such small items: it waits for
        // the first made ahead.
        if (threads > 1)
            ASSERT_TRUE(WaitFor([&] { return PrefetchItemsMadeOnWorkers() > before; }));
        const std::vector<std::string> taken = TakeAll(prefetch, work);
        ASSERT_EQ(taken.size(), 30u);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(taken[std::size_t(i)], std::to_string(i * i));
        if (threads == 1)
            EXPECT_EQ(PrefetchItemsMadeOnWorkers(), before);
        else
            EXPECT_GT(PrefetchItemsMadeOnWorkers(), before);
    }
}

TEST_F(PrefetchTest, AFailureIsRaisedAtItsItemsTurn) {
    const auto work = [](int i) {
        if (i == 2)
            throw std::runtime_error("item 2");
        return i;
    };
    TPrefetch<int> prefetch(6, work);
    EXPECT_EQ(TakeOne(prefetch, 0, work), 0);
    EXPECT_EQ(TakeOne(prefetch, 1, work), 1);
    EXPECT_THROW(TakeOne(prefetch, 2, work), std::runtime_error);
    EXPECT_EQ(TakeOne(prefetch, 3, work), 3);
}

TEST_F(PrefetchTest, StoppingEarlyStartsNoFurtherItems) {
    std::atomic<int> made{0};
    {
        TPrefetch<int> prefetch(1000, [&made](int i) {
            ++made;
            return i;
        });
        EXPECT_EQ(TakeOne(prefetch, 0, [](int i) { return i; }), 0);
    }
    // Only the few items ahead of the one taken were made; the destructor waited for them.
    const int after = made.load();
    EXPECT_LT(after, 20);
}

TEST_F(PrefetchTest, ACallerWithoutWorkersMakesEveryItem) {
    const auto work = [](int i) { return i + 1; };
    // No thread can be made at all, then only one: the items still come, in order.
    for (const int startable : {0, 1}) {
        SetPrefetchThreadsThatStart(startable);
        const std::int64_t before = PrefetchItemsMadeOnWorkers();
        std::vector<int> taken;
        {
            TPrefetch<int> prefetch(12, work);
            taken = TakeAll(prefetch, work);
        }
        SetPrefetchThreadsThatStart(-1);
        ASSERT_EQ(taken.size(), 12u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(taken[std::size_t(i)], i + 1);
        if (startable == 0)
            EXPECT_EQ(PrefetchItemsMadeOnWorkers(), before);
    }
}

TEST_F(PrefetchTest, WhatTheItemsHoldStaysWithinTheBudget) {
    // Items cost 40 bytes, one costs 250 (more than the whole budget of 100). An item is
    // held from its start until the caller takes a later one, and each stays in its work
    // until the caller comes to it: what has started at any time is what the budget let
    // start. The large item starts only when nothing else is held, so the caller makes
    // it, and the one after it while it holds the large one.
    const int count = 12;
    const auto cost = [](int i) -> std::int64_t { return i == 5 ? 250 : 40; };
    const auto madeByCaller = [](int i) { return i == 5 || i == 6; };
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;  // items before this one have started
    int callerAt = 0; // the item the caller is at; the ones before are done with
    std::int64_t mostHeld = 0, largeBeside = -1;
    const auto work = [&](int i) {
        std::unique_lock<std::mutex> guard(lock);
        std::int64_t held = 0;
        for (int j = callerAt; j <= i; ++j)
            held += cost(j);
        if (i == 5)
            largeBeside = held - cost(i);
        else
            mostHeld = std::max(mostHeld, held);
        started = std::max(started, i + 1);
        changed.notify_all();
        changed.wait(guard, [&] { return callerAt >= i; });
        return i;
    };
    const auto moveCallerTo = [&](int i) {
        const std::lock_guard<std::mutex> guard(lock);
        callerAt = i;
        changed.notify_all();
    };
    SetPrefetchThreads(8);
    TPrefetch<int> prefetch(count, work, cost, 100);
    // Whatever fails, the items still in their work are let go before the prefetch waits for them.
    const std::shared_ptr<void> letGo(nullptr, [&](void*) { moveCallerTo(count); });
    for (int i = 0; i < count; ++i) {
        if (!madeByCaller(i)) {
            // Items start once the ones before them are done with: never let go of,
            // they would not start at all.
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(changed.wait_for(guard, std::chrono::minutes(1), [&] { return started > i; })) << i;
        }
        moveCallerTo(i);
        EXPECT_EQ(TakeOne(prefetch, i, work), i);
    }
    // Two small items at most, the caller's among them; the large one alone.
    EXPECT_LE(mostHeld, 80);
    EXPECT_EQ(largeBeside, 0);
}

} // namespace
