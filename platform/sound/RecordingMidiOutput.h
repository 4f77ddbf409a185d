#pragma once
// An output that plays nothing and writes down every short message with the clock time it was
// sent at. For tests and measurements.

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// What the outputs opened on it did. Shared by the thread that plays and the one that checks.
class MidiRecording {
public:
    struct Event {
        ClockTime time;
        std::uint32_t message;
    };

    // An output that records into this log, timed by `clock`. The log must outlive it.
    std::unique_ptr<MidiOutput> Open(Clock& clock);
    // An opener for players: every call opens a new recording output.
    MidiOutputOpener Opener(Clock& clock);

    std::vector<Event> Events() const;
    int OpenCount() const;
    int CloseCount() const;
    // Clock time at which the last output was closed.
    ClockTime LastCloseTime() const;
    // Blocks until `count` outputs have been closed since the log was made.
    void WaitForCloses(int count) const;
    void Reserve(std::size_t events);

private:
    class Output;
    void Record(ClockTime time, std::uint32_t message);
    void RecordClose(ClockTime time);

    mutable std::mutex mutex_;
    mutable std::condition_variable closed_;
    std::vector<Event> events_;
    int opens_ = 0;
    int closes_ = 0;
    ClockTime lastClose_;
};

} // namespace platform
