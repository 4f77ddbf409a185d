#pragma once
// A thread of its own with a message queue: other threads post messages, the thread waits for
// them and hands each to its handler in the order posted, until it is told to quit.

#include <any>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

struct ThreadMessage {
    unsigned id = 0;
    std::uintptr_t wParam = 0;
    std::any lParam;
};

class WorkerThread {
public:
    // Runs on the worker thread, one message at a time.
    using Handler = std::function<void(const ThreadMessage&)>;

    // Starts the thread. Messages may be posted as soon as the constructor returns.
    explicit WorkerThread(Handler handler);
    // Quits and joins.
    ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Any thread. Queues `message` behind those already posted.
    void Post(ThreadMessage message);
    // Any thread, the worker's own handler included. The thread ends after the message it is
    // handling; messages still queued are dropped and later posts are ignored.
    void Quit();
    // Any thread but the worker. Waits until the thread has ended (after Quit).
    void Join();

private:
    void Run();
    // Nothing once the thread is to end.
    std::optional<ThreadMessage> WaitForMessage();

    Handler handler_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<ThreadMessage> queue_;
    bool quitting_ = false;
    std::thread thread_;
};

} // namespace platform
