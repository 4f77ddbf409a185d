#pragma once
// An output that plays nothing and writes down every short message with the clock time it was
// sent at and the time it was stamped to sound at. Opened with a lookahead, it is a scheduled
// output; without, an immediate one. For tests and measurements.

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
        ClockTime time; // when it was handed over
        std::uint32_t message;
        ClockTime stamp; // when it was to sound: `time` for Send
    };

    // An output that records into this log, timed by `clock`, asking for `lookahead` (its
    // latency is `latency`). The log must outlive it.
    std::unique_ptr<MidiOutput> Open(Clock& clock, std::chrono::microseconds lookahead = {},
                                     std::chrono::microseconds latency = {});
    // An opener for players: every call opens a new recording output.
    MidiOutputOpener Opener(Clock& clock, std::chrono::microseconds lookahead = {},
                            std::chrono::microseconds latency = {});

    // What was handed over and not withdrawn, in the order handed over.
    std::vector<Event> Events() const;
    // What a Withdraw took back: handed over, stamped later than the withdrawal.
    std::vector<Event> Withdrawn() const;
    int OpenCount() const;
    int CloseCount() const;
    // Clock time at which the last output was closed.
    ClockTime LastCloseTime() const;
    // Blocks until `count` outputs have been closed since the log was made.
    void WaitForCloses(int count) const;
    void Reserve(std::size_t events);

private:
    class Output;
    void Record(int output, const Event& event);
    void RecordWithdrawal(int output, ClockTime time);
    void RecordClose(ClockTime time);

    mutable std::mutex mutex_;
    mutable std::condition_variable closed_;
    std::vector<Event> events_;
    std::vector<int> senders_; // of each event: the output's number, from 1 in the order opened
    std::vector<Event> withdrawn_;
    int opens_ = 0;
    int closes_ = 0;
    ClockTime lastClose_;
};

} // namespace platform
