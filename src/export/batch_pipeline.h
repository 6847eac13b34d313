#pragma once
// A producer on a thread of its own hands batches to the calling thread through a bounded queue, so
// that reading the next rows overlaps with building and writing the last ones while memory stays
// bounded by the queue. The second thread pays only while a core is free for it: when the process
// already runs a pipeline on every other core (a batch exporting several data at once), the
// producer runs on the calling thread and hands each batch straight over.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace rendo {

// Pipelines running in this process.
inline std::atomic<unsigned> runningBatchPipelines{0};

template <typename Batch>
class BatchPipeline {
public:
    // `cores`: the processors the process may use.
    explicit BatchPipeline(std::size_t capacity, unsigned cores = std::thread::hardware_concurrency())
        : capacity_(capacity > 0 ? capacity : 1), cores_(std::max(1u, cores)) {}

    // Runs `produce(push)` on a new thread, where `push(Batch&&)` waits while the queue is full and
    // returns false once the consumer has stopped (the producer should then return), and
    // `consume(Batch&)` here for every batch in order. An exception on either side stops the other
    // and is raised here once the producer has returned; the consumer's wins. Without a free core
    // both run here: `push` consumes the batch at once, and the consumer's exception leaves the
    // producer through `push`.
    template <typename Produce, typename Consume>
    void Run(Produce&& produce, Consume&& consume) {
        const unsigned others = runningBatchPipelines.fetch_add(1);
        struct Leave {
            ~Leave() { runningBatchPipelines.fetch_sub(1); }
        } leave;
        // Reading on a thread of its own takes a second core for every pipeline.
        if (2 * (others + 1) > cores_) {
            produce([&consume](Batch&& batch) {
                consume(batch);
                return true;
            });
            return;
        }
        std::exception_ptr produced;
        std::thread producer([&] {
            try {
                produce([this](Batch&& batch) { return Push(std::move(batch)); });
            } catch (...) {
                produced = std::current_exception();
            }
            Close();
        });
        try {
            Batch batch;
            while (Pop(batch)) consume(batch);
        } catch (...) {
            Stop();
            producer.join();
            throw;
        }
        producer.join();
        if (produced) std::rethrow_exception(produced);
    }

private:
    bool Push(Batch&& batch) {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [this] { return stopped_ || queue_.size() < capacity_; });
        if (stopped_) return false;
        queue_.push_back(std::move(batch));
        notEmpty_.notify_one();
        return true;
    }

    bool Pop(Batch& batch) {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return false;
        batch = std::move(queue_.front());
        queue_.pop_front();
        notFull_.notify_one();
        return true;
    }

    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        notEmpty_.notify_one();
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
        notFull_.notify_one();
    }

    const std::size_t capacity_;
    const unsigned cores_;
    std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::deque<Batch> queue_;
    bool closed_ = false;   // the producer has returned
    bool stopped_ = false;  // the consumer has given up
};

}  // namespace rendo
