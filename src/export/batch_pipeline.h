#pragma once
// A producer on a thread of its own hands batches to the calling thread through a bounded queue, so
// that reading the next rows overlaps with building and writing the last ones while memory stays
// bounded by the queue.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace rendo {

template <typename Batch>
class BatchPipeline {
public:
    explicit BatchPipeline(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // Runs `produce(push)` on a new thread, where `push(Batch&&)` waits while the queue is full and
    // returns false once the consumer has stopped (the producer should then return), and
    // `consume(Batch&)` here for every batch in order. An exception on either side stops the other
    // and is raised here once the producer has returned; the consumer's wins.
    template <typename Produce, typename Consume>
    void Run(Produce&& produce, Consume&& consume) {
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
    std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::deque<Batch> queue_;
    bool closed_ = false;   // the producer has returned
    bool stopped_ = false;  // the consumer has given up
};

}  // namespace rendo
