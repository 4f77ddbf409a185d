/*
 * Carries a signal from its handler to an ordinary thread: the handler records the number and
 * posts a semaphore, and the waiting thread wakes and makes the callback. The state is global
 * because a plain signal handler receives no object. The destructor posts the same semaphore, and
 * with no signal recorded the thread ends without a callback.
 */
#include "platform/thread/InterruptWatcher.h"

#include <atomic>
#include <csignal>
#include <semaphore.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

sem_t g_wakeUp;
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

// Signal context: only async-signal-safe work.
void OnSignal(int signal) {
    // The raised signal stays blocked until this handler returns, then takes the default action.
    if (g_interrupted.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_signal = signal;
    sem_post(&g_wakeUp);
}

} // namespace

InterruptWatcher::InterruptWatcher(std::function<void(int signal)> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
    g_interrupted = false;
    // The semaphore must exist before the thread waits on it or a handler posts it.
    sem_init(&g_wakeUp, 0, 0);
    thread_ = std::thread(&InterruptWatcher::Watch, this);

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

InterruptWatcher::~InterruptWatcher() {
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    sem_post(&g_wakeUp);
    thread_.join();
    sem_destroy(&g_wakeUp);
}

void InterruptWatcher::Watch() {
    while (sem_wait(&g_wakeUp) != 0) {
        // Interrupted by a signal before the semaphore was posted: wait again.
    }
    if (g_interrupted) {
        onInterrupt_(g_signal);
    }
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace platform
