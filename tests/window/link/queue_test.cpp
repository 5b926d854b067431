#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/test_support.h"
#include "tests/window/link/clock_scope.h"
#include "window/link/queue.h"

namespace {
std::unique_ptr<kxwin::CSerialText> text(const std::string& s) { return std::make_unique<kxwin::CSerialText>(s); }
}  // namespace

TEST(Queue, EmptyQueueAnswersNullAtOnceOrAfterTheTimeOut) {
    kxwin::CQueue q;
    {
        // On the test clock a wait would not end and a sleep would move the clock.
        kxtest::ManualClockScope manual;
        const platform::Millis t0 = platform::tickCount();
        EXPECT_EQ(q.GetEntry(0), nullptr);
        EXPECT_EQ(platform::tickCount(), t0);
    }
    ScaledClockScope scaled(1000);
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(q.GetEntry(3000), nullptr);
    EXPECT_GE(platform::tickCount() - t0, 3000);
}

TEST(Queue, EntriesComeOutInTheOrderTheyWentIn) {
    kxwin::CQueue q;
    for (const char* s : {"a", "b", "c"}) q.PutEntry(text(s));
    auto a = q.GetEntry(0);
    auto b = q.GetEntry(100);
    auto c = q.GetEntry(100);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetText() + b->GetText() + c->GetText(), "abc");
    EXPECT_EQ(q.GetEntry(0), nullptr);
}

// Past the semaphore's maximum the further entries are neither lost nor held back behind a
// time-out: a taker that waits gets them at once, and counting works again afterwards.
TEST(Queue, EntriesPastTheMaximumAreTakenWithoutWaiting) {
    ScaledClockScope scaled(1);  // real time: a wait that times out would show
    kxwin::CQueue q;
    const int n = 1500;
    for (int i = 0; i < n; ++i) q.PutEntry(text(std::to_string(i)));
    EXPECT_EQ(q.GetCount(), static_cast<size_t>(n));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        auto e = q.GetEntry(7000);
        ASSERT_NE(e, nullptr) << i;
        ASSERT_EQ(e->GetText(), std::to_string(i));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(q.GetEntry(0), nullptr);
    // A count always stands for an entry: an empty queue waits again.
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(q.GetEntry(50), nullptr);
    EXPECT_GE(platform::tickCount() - t0, 50);
    q.PutEntry(text("again"));
    auto e = q.GetEntry(1000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetText(), "again");
}

// Entries taken with a time-out of 0 leave no spare counts behind.
TEST(Queue, TakingWithoutWaitKeepsCountsAndEntriesTogether) {
    kxwin::CQueue q;
    q.PutEntry(text("x"));
    q.PutEntry(text("y"));
    EXPECT_NE(q.GetEntry(0), nullptr);
    EXPECT_NE(q.GetEntry(0), nullptr);
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(q.GetEntry(100), nullptr);
    EXPECT_GE(platform::tickCount() - t0, 100);
}

TEST(Queue, OneThreadPutsAnotherTakesEverythingInOrder) {
    kxwin::CQueue q;
    const int n = 3000;
    std::thread producer([&] {
        for (int i = 0; i < n; ++i) {
            q.PutEntry(text(std::to_string(i)));
            if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int got = 0;
    while (got < n) {
        auto e = q.GetEntry(5000);
        ASSERT_NE(e, nullptr) << "after " << got;
        ASSERT_EQ(e->GetText(), std::to_string(got));
        ++got;
    }
    producer.join();
    EXPECT_EQ(q.GetEntry(0), nullptr);
}
