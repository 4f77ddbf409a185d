#pragma once
// Turns Ctrl+C (SIGINT) and SIGTERM into a call on an ordinary thread, so a command-line play
// can stop cleanly instead of being killed mid-note.

#include <functional>
#include <thread>

namespace platform {

class InterruptWatcher {
public:
    // While this object lives, the first SIGINT or SIGTERM calls `onInterrupt` with the signal's
    // number on a thread of the watcher's own; a second one ends the process as usual. One
    // watcher at a time.
    explicit InterruptWatcher(std::function<void(int signal)> onInterrupt);
    // Restores the previous signal handling.
    ~InterruptWatcher();

    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

private:
    void Watch();

    std::function<void(int signal)> onInterrupt_;
    std::thread thread_;
};

// True when standard error is a terminal (progress output is for people, not for logs).
bool StandardErrorIsTerminal();

} // namespace platform
