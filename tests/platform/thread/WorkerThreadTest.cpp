/*
 * Drives a worker thread through its queue and its quit, and an interrupt watcher through real
 * signals. Handled is shared by the test and the worker under one mutex: the worker records ids,
 * the test waits for them and lets a held message go. Messages are posted only once the handler
 * can reach its worker.
 */
#include "platform/thread/WorkerThread.h"

#include "platform/thread/InterruptWatcher.h"

#include <condition_variable>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

using ::testing::ElementsAre;

// A message of the tests: an id and what it carries.
struct TestMessage {
    unsigned id = 0;
    std::optional<int> payload;
};
using TestWorker = platform::WorkerThread<TestMessage>;

// Collects the ids it handles on the worker; message 99 holds the worker until released, 0
// makes the worker quit from its own handler.
class Handled {
public:
    void Handle(TestWorker& worker, const TestMessage& message) {
        std::unique_lock lock(mutex_);
        ids_.push_back(message.id);
        // Wakes WaitFor as well as a held message, since both wait on the one condition variable.
        // The wait below gives up the mutex, so the test can still call WaitFor and Release.
        changed_.notify_all();
        if (message.id == 99) {
            changed_.wait(lock, [this] { return released_; });
        }
        if (message.id == 0) {
            worker.Quit();
        }
    }
    void WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ids_.size() >= count; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<unsigned> Ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<unsigned> ids_;
    bool released_ = false;
};

TEST(WorkerThreadTest, HandlesMessagesInOrderWithTheirParameters) {
    Handled handled;
    std::vector<int> payloads;
    // Declared ahead of the worker it will hold, because the handler names it; the first Post
    // comes after the assignment. payloads needs no lock: it is read after Join.
    std::unique_ptr<TestWorker> worker;
    worker = std::make_unique<TestWorker>([&](const TestMessage& m) {
        if (m.payload) {
            payloads.push_back(*m.payload);
        }
        handled.Handle(*worker, m);
    });

    worker->Post({3, 11});
    worker->Post({1, 22});
    worker->Post({2, 33});
    worker->Post({0, {}});
    worker->Join();

    EXPECT_THAT(handled.Ids(), ElementsAre(3, 1, 2, 0));
    EXPECT_THAT(payloads, ElementsAre(11, 22, 33));
}

TEST(WorkerThreadTest, QuitDropsWhatIsQueuedAndLaterPosts) {
    Handled handled;
    TestWorker* self = nullptr;
    TestWorker worker([&](const TestMessage& m) { handled.Handle(*self, m); });
    self = &worker;

    worker.Post({99, {}});
    // Returns once the worker is inside message 99, so message 1 is surely still queued when Quit
    // comes. Without it Quit could drop 99 too.
    handled.WaitFor(1);
    worker.Post({1, {}});
    worker.Quit();
    worker.Post({2, {}});
    handled.Release();
    worker.Join();

    EXPECT_THAT(handled.Ids(), ElementsAre(99));
}

TEST(InterruptWatcherTest, TurnsCtrlCAndSigtermIntoACallOnItsThreadWithTheSignal) {
    for (const int sent : {SIGINT, SIGTERM}) {
        std::mutex mutex;
        std::condition_variable called;
        int received = 0;
        {
            // The inner block ends the watcher before the mutex, the condition and the number its
            // callback refers to.
            platform::InterruptWatcher watcher([&](int signal) {
                std::lock_guard lock(mutex);
                received = signal;
                called.notify_all();
            });
            std::raise(sent);
            std::unique_lock lock(mutex);
            called.wait(lock, [&] { return received != 0; });
        }
        EXPECT_EQ(received, sent);
    }
}

} // namespace
