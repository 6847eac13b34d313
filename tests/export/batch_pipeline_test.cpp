#include "export/batch_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace rendo {
namespace {

TEST(BatchPipeline, EveryBatchArrivesInOrderThroughASmallQueue) {
    BatchPipeline<std::vector<int>> pipeline(2);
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

TEST(BatchPipeline, AProducerFailureReachesTheCallerAfterWhatCameBefore) {
    BatchPipeline<int> pipeline(4);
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

// The consumer's failure stops a producer that would otherwise wait on a full queue for ever.
TEST(BatchPipeline, AConsumerFailureStopsTheProducer) {
    BatchPipeline<int> pipeline(1);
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
    EXPECT_EQ(refused.load(), 1);
    EXPECT_LT(pushed.load(), 10);
}

}  // namespace
}  // namespace rendo
