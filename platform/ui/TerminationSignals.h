#pragma once
// Turns SIGTERM and SIGHUP, what a logout or a shutdown sends, into a call on the window
// thread through its event loop, so the program keeps the user's work before it ends instead
// of being killed mid-edit. The first of them is handed on; after it both signals do what they
// did before, so a second one ends a program that no longer answers.
//
// Threads: made, used and destroyed on the window thread; one object at a time.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

class TerminationSignals : public QObject {
public:
    // `onSignal` gets the signal's number.
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    // Restores the signals' earlier handling.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void Deliver();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
