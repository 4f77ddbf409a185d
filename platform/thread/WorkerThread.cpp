#include "platform/thread/WorkerThread.h"

#include <utility>

namespace platform {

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

void WorkerThread::Run() {
    ThreadMessage message;
    while (WaitForMessage(message)) {
        handler_(message);
    }
}

bool WorkerThread::WaitForMessage(ThreadMessage& message) {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
    if (quitting_) {
        return false;
    }
    message = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

} // namespace platform
