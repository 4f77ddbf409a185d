#pragma once
// The millisecond clock and sleep that time the player's steps.

#include <chrono>
#include <cstdint>

namespace platform {

// A clock reading: whole milliseconds as an unsigned 32-bit count that wraps, and the
// microseconds within that millisecond. The finer part keeps a step whose sends straddle a
// millisecond boundary from sleeping a millisecond short.
struct ClockTime {
    std::uint32_t ms = 0;
    std::uint32_t us = 0; // 0..999
};

// Microseconds from `start` to `end` (negative when `end` is earlier), with the milliseconds
// taken modulo 2^32 so that a wrap of the count between the two readings does no harm; the two
// are less than 24 days apart.
std::int64_t MicrosecondsBetween(ClockTime start, ClockTime end);
// The reading `micros` (0 or more) after `time`, wrapping as the clock does.
ClockTime MicrosecondsAfter(ClockTime time, std::int64_t micros);

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockTime Now() = 0;
    // Blocks the calling thread for about `duration`.
    virtual void Sleep(std::chrono::microseconds duration) = 0;
    // Blocks the calling thread for `duration` and returns as close to its end as the machine
    // allows, at the cost of some processor time: for the wait before a step's notes.
    virtual void SleepPrecisely(std::chrono::microseconds duration) { Sleep(duration); }
};

// The steady clock of the machine and the thread sleep of the system. Safe on any thread.
Clock& SystemClock();

} // namespace platform
