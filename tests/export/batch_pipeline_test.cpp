#include "export/batch_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace rendo {
namespace {

// Two cores give a lone pipeline its reading thread; one core keeps everything on the caller's.
constexpr unsigned kModes[] = {2, 1};

TEST(BatchPipeline, EveryBatchArrivesInOrderThroughASmallQueue) {
    for (const unsigned cores : kModes) {
        SCOPED_TRACE(cores);
        BatchPipeline<std::vector<int>> pipeline(2, cores);
        std::vector<int> seen;
        pipeline.Run(
            [](const auto& push) {
                for (int b = 0; b < 100; ++b)
                    if (!push(std::vector<int>{3 * b, 3 * b + 1, 3 * b + 2})) return;
            },
            [&seen](const std::vector<int>& batch) { seen.insert(seen.end(), batch.begin(), batch.end()); });
        ASSERT_EQ(seen.size(), 300u);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST(BatchPipeline, AProducerFailureReachesTheCallerAfterWhatCameBefore) {
    for (const unsigned cores : kModes) {
        SCOPED_TRACE(cores);
        BatchPipeline<int> pipeline(4, cores);
        std::vector<int> seen;
        try {
            pipeline.Run(
                [](const auto& push) {
                    push(1);
                    push(2);
                    throw std::runtime_error("fetch failed");
                },
                [&seen](int batch) { seen.push_back(batch); });
            FAIL() << "the producer's failure must reach the caller";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "fetch failed");
        }
        EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    }
}

// The consumer's failure stops a producer that would otherwise wait on a full queue for ever.
TEST(BatchPipeline, AConsumerFailureStopsTheProducer) {
    for (const unsigned cores : kModes) {
        SCOPED_TRACE(cores);
        BatchPipeline<int> pipeline(1, cores);
        std::atomic<int> refused{0};
        std::atomic<int> pushed{0};
        try {
            pipeline.Run(
                [&](const auto& push) {
                    for (int b = 0; b < 1000000; ++b) {
                        if (!push(int{b})) {
                            ++refused;
                            return;
                        }
                        ++pushed;
                    }
                },
                [](int batch) {
                    if (batch == 3) throw std::logic_error("bad row");
                });
            FAIL() << "the consumer's failure must reach the caller";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "bad row");
        }
        // On one thread the failure leaves the producer through push itself.
        EXPECT_EQ(refused.load(), cores == 1 ? 0 : 1);
        EXPECT_LT(pushed.load(), 10);
    }
}

// A pipeline reads on a thread of its own only while another core is free for it: on two cores,
// not while another pipeline of the process runs, and again once that one has finished.
TEST(BatchPipeline, ReadsOnItsOwnThreadOnlyWhileACoreIsFree) {
    const auto readsElsewhere = [](unsigned cores) {
        BatchPipeline<int> pipeline(2, cores);
        std::thread::id reader;
        pipeline.Run(
            [&reader](const auto& push) {
                reader = std::this_thread::get_id();
                push(1);
            },
            [](int) {});
        return reader != std::this_thread::get_id();
    };
    EXPECT_TRUE(readsElsewhere(2));
    EXPECT_FALSE(readsElsewhere(1));

    std::promise<void> started, finish;
    std::thread other([&] {
        BatchPipeline<int> pipeline(2, 2);
        pipeline.Run(
            [&](const auto& push) {
                started.set_value();
                finish.get_future().wait();
                push(1);
            },
            [](int) {});
    });
    started.get_future().wait();
    EXPECT_FALSE(readsElsewhere(2));
    EXPECT_TRUE(readsElsewhere(4));
    finish.set_value();
    other.join();
    EXPECT_TRUE(readsElsewhere(2));
}

}  // namespace
}  // namespace rendo
