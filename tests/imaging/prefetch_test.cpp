#include "imaging/prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST_F(PrefetchTest, ItemsComeInTheirOrderAndAreMadeOnWorkers) {
    const auto work = [](int i) { return std::to_string(i * i); };
    for (const int threads : {1, 4}) {
        SetPrefetchThreads(threads);
        const std::int64_t before = PrefetchItemsMadeOnWorkers();
        TPrefetch<std::string> prefetch(30, work);
        // The caller may be quicker than the workers at such small items: it waits for
        // the first made ahead.
        while (threads > 1 && PrefetchItemsMadeOnWorkers() == before)
            std::this_thread::yield();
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
    // Items cost 40 bytes, one costs 250 (more than the whole budget of 100).
    const auto cost = [](int i) -> std::int64_t { return i == 5 ? 250 : 40; };
    std::mutex lock;
    std::int64_t inFlight = 0, most = 0;
    std::int64_t largeBeside = -1; // what was in flight beside the large item
    const auto work = [&](int i) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            inFlight += cost(i);
            most = std::max(most, inFlight);
            if (i == 5)
                largeBeside = inFlight - cost(i);
        }
        std::this_thread::yield();
        const std::lock_guard<std::mutex> guard(lock);
        inFlight -= cost(i);
        return i;
    };
    SetPrefetchThreads(8);
    TPrefetch<int> prefetch(12, work, cost, 100);
    const std::vector<int> taken = TakeAll(prefetch, work);
    ASSERT_EQ(taken.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(taken[std::size_t(i)], i);
    // Two small items at most beside the one the caller holds; the large one alone.
    EXPECT_LE(most, 250);
    EXPECT_EQ(largeBeside, 0);
}

} // namespace
