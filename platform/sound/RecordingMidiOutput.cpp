/*
 * Turns the calls a player makes on an output into entries of a shared log, under one mutex, so
 * that one thread can check while another plays. Events and their senders' numbers lie in two
 * vectors matched index by index, which is how a withdrawal finds the events of its own output.
 * Readers get copies, so what they hold does not change as playing goes on.
 */
#include "platform/sound/RecordingMidiOutput.h"

namespace platform {

class MidiRecording::Output final : public MidiOutput {
public:
    Output(MidiRecording& log, int number, Clock& clock, std::chrono::microseconds lookahead,
           std::chrono::microseconds latency)
        : log_(log), number_(number), clock_(clock), lookahead_(lookahead), latency_(latency) {}
    // Destroying the output is what counts as its close, so the clock and the log must both still
    // exist then.
    ~Output() override { log_.RecordClose(clock_.Now()); }

    void Send(std::uint32_t message) override {
        // One reading serves as both times, so an immediate message's stamp equals its time
        // exactly.
        const ClockTime now = clock_.Now();
        log_.Record(number_, {now, message, now});
    }
    void SendAt(std::uint32_t message, ClockTime when) override {
        log_.Record(number_, {clock_.Now(), message, when});
    }
    std::chrono::microseconds Lookahead() const override { return lookahead_; }
    std::chrono::microseconds Latency() const override { return latency_; }
    void Withdraw() override { log_.RecordWithdrawal(number_, clock_.Now()); }

private:
    MidiRecording& log_;
    const int number_;
    Clock& clock_;
    const std::chrono::microseconds lookahead_;
    const std::chrono::microseconds latency_;
};

std::unique_ptr<MidiOutput> MidiRecording::Open(Clock& clock, std::chrono::microseconds lookahead,
                                                std::chrono::microseconds latency) {
    std::lock_guard lock(mutex_);
    return std::make_unique<Output>(*this, ++opens_, clock, lookahead, latency);
}

MidiOutputOpener MidiRecording::Opener(Clock& clock, std::chrono::microseconds lookahead,
                                       std::chrono::microseconds latency) {
    // The opener keeps a pointer to this log and a reference to the clock; both must outlive it.
    return [this, &clock, lookahead, latency] { return Open(clock, lookahead, latency); };
}

std::vector<MidiRecording::Event> MidiRecording::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<MidiRecording::Event> MidiRecording::Withdrawn() const {
    std::lock_guard lock(mutex_);
    return withdrawn_;
}

int MidiRecording::OpenCount() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

int MidiRecording::CloseCount() const {
    std::lock_guard lock(mutex_);
    return closes_;
}

ClockTime MidiRecording::LastCloseTime() const {
    std::lock_guard lock(mutex_);
    return lastClose_;
}

void MidiRecording::WaitForCloses(int count) const {
    std::unique_lock lock(mutex_);
    // Closes already counted satisfy this at once; with too few it waits without a time limit.
    closed_.wait(lock, [&] { return closes_ >= count; });
}

void MidiRecording::Reserve(std::size_t events) {
    std::lock_guard lock(mutex_);
    events_.reserve(events);
    senders_.reserve(events);
}

void MidiRecording::Record(int output, const Event& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    senders_.push_back(output);
}

// Compacts both vectors in place, keeping their order. With senders 1, 2 both stamped 30 ms, a
// withdrawal by 1 at 10 ms moves the first event to withdrawn_ and the second to index 0, leaving
// kept at 1. An event stamped exactly at `time` stays.
void MidiRecording::RecordWithdrawal(int output, ClockTime time) {
    std::lock_guard lock(mutex_);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (senders_[i] == output && MicrosecondsBetween(time, events_[i].stamp) > 0) {
            withdrawn_.push_back(events_[i]);
        } else {
            events_[kept] = events_[i];
            senders_[kept] = senders_[i];
            ++kept;
        }
    }
    events_.resize(kept);
    senders_.resize(kept);
}

void MidiRecording::RecordClose(ClockTime time) {
    {
        std::lock_guard lock(mutex_);
        ++closes_;
        lastClose_ = time;
    }
    closed_.notify_all();
}

} // namespace platform
