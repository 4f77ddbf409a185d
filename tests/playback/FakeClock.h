#pragma once
// A clock for timing tests: time stands still until someone sleeps, and a sleep returns at once
// having moved the time on by exactly what was asked. Safe to share between threads.

#include "platform/sound/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class FakeClock : public platform::Clock {
public:
    explicit FakeClock(std::uint64_t startMicros = 0) : micros_(startMicros) {}

    platform::ClockTime Now() override {
        const std::uint64_t now = micros_;
        return {static_cast<std::uint32_t>(now / 1000), static_cast<std::uint32_t>(now % 1000)};
    }

    void Sleep(std::chrono::microseconds duration) override {
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            index = sleeps_.size();
            sleeps_.push_back(duration);
        }
        if (onSleep) {
            onSleep(index);
        }
        Advance(duration);
    }

    // Called at the start of every sleep with its 0-based number; set before the clock is used.
    std::function<void(std::size_t)> onSleep;

    // Time passing without a sleep, e.g. slow sends.
    void Advance(std::chrono::microseconds duration) { micros_ += duration.count(); }

    std::uint64_t Micros() const { return micros_; }
    std::vector<std::chrono::microseconds> Sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    std::atomic<std::uint64_t> micros_;
    mutable std::mutex mutex_;
    std::vector<std::chrono::microseconds> sleeps_;
};

// A reading in microseconds (for clocks that have not wrapped).
inline std::uint64_t MicrosOf(platform::ClockTime time) {
    return std::uint64_t{time.ms} * 1000 + time.us;
}
