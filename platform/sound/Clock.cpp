#include "platform/sound/Clock.h"

#include <thread>

namespace platform {

namespace {

// A sleeping thread wakes up to about a millisecond late, more on a virtual machine; a precise
// sleep wakes this much early and reads the clock for the rest.
constexpr std::chrono::microseconds kPreciseWakeLead{1500};

class SteadyClock final : public Clock {
public:
    ClockTime Now() override {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        return {static_cast<std::uint32_t>(micros / 1000),
                static_cast<std::uint32_t>(micros % 1000)};
    }

    void Sleep(std::chrono::microseconds duration) override {
        std::this_thread::sleep_for(duration);
    }

    void SleepPrecisely(std::chrono::microseconds duration) override {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        if (duration > kPreciseWakeLead) {
            std::this_thread::sleep_until(deadline - kPreciseWakeLead);
        }
        while (std::chrono::steady_clock::now() < deadline) {
        }
    }
};

} // namespace

std::int64_t MicrosecondsBetween(ClockTime start, ClockTime end) {
    const auto ms = static_cast<std::int32_t>(end.ms - start.ms);
    return static_cast<std::int64_t>(ms) * 1000 + static_cast<std::int64_t>(end.us) -
           static_cast<std::int64_t>(start.us);
}

ClockTime MicrosecondsAfter(ClockTime time, std::int64_t micros) {
    const std::int64_t us = time.us + micros;
    return {time.ms + static_cast<std::uint32_t>(us / 1000), static_cast<std::uint32_t>(us % 1000)};
}

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace platform
