/*
 * Each output stamps its messages and its own closing with its clock and passes them to the shared
 * log. One mutex guards the log's events and counts, and a condition variable wakes those waiting
 * for closes.
 */
#include "platform/sound/RecordingMidiOutput.h"

namespace platform {

class MidiRecording::Output final : public MidiOutput {
public:
    Output(MidiRecording& log, Clock& clock) : log_(log), clock_(clock) {}
    ~Output() override { log_.RecordClose(clock_.Now()); }

    // The time is read before Record takes the lock, so waiting for the mutex does not shift it.
    void Send(std::uint32_t message) override { log_.Record(clock_.Now(), message); }

private:
    MidiRecording& log_;
    Clock& clock_;
};

std::unique_ptr<MidiOutput> MidiRecording::Open(Clock& clock) {
    std::lock_guard lock(mutex_);
    ++opens_;
    return std::make_unique<Output>(*this, clock);
}

MidiOutputOpener MidiRecording::Opener(Clock& clock) {
    // Captures the log and the clock by address: both must outlive the opener and its outputs.
    return [this, &clock] { return Open(clock); };
}

std::vector<MidiRecording::Event> MidiRecording::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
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
    // closes_ only grows, so closes made before the call count too.
    closed_.wait(lock, [&] { return closes_ >= count; });
}

void MidiRecording::Reserve(std::size_t events) {
    std::lock_guard lock(mutex_);
    // Room made beforehand spares Record a reallocation while notes are being timed.
    events_.reserve(events);
}

void MidiRecording::Record(ClockTime time, std::uint32_t message) {
    std::lock_guard lock(mutex_);
    events_.push_back({time, message});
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
