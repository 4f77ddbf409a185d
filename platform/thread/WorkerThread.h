#pragma once
// A thread of its own with a queue of messages of type Message: other threads post messages,
// the thread waits for them and hands each to its handler in the order posted, until it is told
// to quit.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform {

template <typename Message> class WorkerThread {
public:
    // Runs on the worker thread, one message at a time.
    using Handler = std::function<void(const Message&)>;

    // Starts the thread. Messages may be posted as soon as the constructor returns.
    explicit WorkerThread(Handler handler)
        : handler_(std::move(handler)), thread_(&WorkerThread::Run, this) {}
    // Quits and joins.
    ~WorkerThread() {
        Quit();
        Join();
    }

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Any thread. Queues `message` behind those already posted.
    void Post(Message message) {
        {
            std::lock_guard lock(mutex_);
            if (quitting_) {
                return;
            }
            queue_.push_back(std::move(message));
        }
        posted_.notify_one();
    }
    // Any thread, the worker's own handler included. The thread ends after the message it is
    // handling; messages still queued are dropped and later posts are ignored.
    void Quit() {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
            queue_.clear();
        }
        posted_.notify_one();
    }
    // Any thread but the worker. Waits until the thread has ended (after Quit).
    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    // Each message, with what it holds, is released as soon as it has been handled.
    void Run() {
        while (std::optional<Message> message = WaitForMessage()) {
            handler_(*message);
        }
    }
    // Nothing once the thread is to end.
    std::optional<Message> WaitForMessage() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
        if (quitting_) {
            return std::nullopt;
        }
        Message message = std::move(queue_.front());
        queue_.pop_front();
        return message;
    }

    Handler handler_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> queue_;
    bool quitting_ = false;
    std::thread thread_;
};

} // namespace platform
