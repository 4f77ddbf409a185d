/*
 * Carries a signal from its handler to the window thread over a socket pair: OnSignal writes the
 * signal's number as one byte, the notifier wakes on the other end, and Deliver passes the number
 * to the callback. A signal handler gets no object, so the pair and the earlier handling are kept
 * in globals, which belong to one object at a time. Descriptors of -1 mean that nothing was
 * installed.
 */
#include "platform/ui/TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// [0] is read on the window thread, [1] written by the handler.
int g_wakeUp[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

void RestorePreviousHandling() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

// Signal context: only async-signal-safe work.
void OnSignal(int signal) {
    RestorePreviousHandling();
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_wakeUp[1], &number, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wakeUp) != 0) {
        g_wakeUp[0] = g_wakeUp[1] = -1;
        return; // the signals keep their usual effect
    }
    notifier_ = new QSocketNotifier(g_wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Deliver);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (g_wakeUp[0] < 0) {
        return;
    }
    // The handling goes back first, so that no late signal writes to a closed descriptor.
    RestorePreviousHandling();
    delete notifier_;
    ::close(g_wakeUp[0]);
    ::close(g_wakeUp[1]);
    g_wakeUp[0] = g_wakeUp[1] = -1;
}

void TerminationSignals::Deliver() {
    unsigned char number = 0;
    // The socket does not block, so the loop ends once it is empty.
    while (::read(g_wakeUp[0], &number, 1) == 1) {
        onSignal_(number);
    }
}

} // namespace platform
