/*
 * Feeds one thread from a mutex-guarded queue. Post and Quit change the shared state under the
 * lock and wake Run, which loops until WaitForMessage returns nothing.
 */
#include "platform/thread/WorkerThread.h"

#include <utility>

namespace platform {

// thread_ is declared last, so the queue, mutex and flag exist before Run touches them.
WorkerThread::WorkerThread(Handler handler)
    : handler_(std::move(handler)), thread_(&WorkerThread::Run, this) {}

WorkerThread::~WorkerThread() {
    Quit();
    Join();
}

void WorkerThread::Post(ThreadMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (quitting_) {
            return;
        }
        queue_.push_back(std::move(message));
    }
    posted_.notify_one();
}

void WorkerThread::Quit() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
        queue_.clear();
    }
    posted_.notify_one();
}

void WorkerThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Each message, with what its parameter holds, is released as soon as it has been handled.
void WorkerThread::Run() {
    while (std::optional<ThreadMessage> message = WaitForMessage()) {
        handler_(*message);
    }
}

std::optional<ThreadMessage> WorkerThread::WaitForMessage() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
    if (quitting_) {
        return std::nullopt;
    }
    // The message is moved out under the lock, which ends on return; the handler thus runs
    // unlocked and may call Post or Quit.
    ThreadMessage message = std::move(queue_.front());
    queue_.pop_front();
    return message;
}

} // namespace platform
