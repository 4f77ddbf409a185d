#include "playback/PlayPosition.h"

#include "songdata/Measure.h"

#include <thread>

int PlayPosition::Slot() const {
    return steps > 0 ? step * (kSlotCount / steps) : 0;
}

void LatestPlayPosition::Store(const PlayPosition& position) {
    const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    patternId_.store(position.patternId, std::memory_order_relaxed);
    songRow_.store(position.songRow, std::memory_order_relaxed);
    pass_.store(position.pass, std::memory_order_relaxed);
    step_.store(position.step, std::memory_order_relaxed);
    steps_.store(position.steps, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

PlayPosition LatestPlayPosition::Load() const {
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        PlayPosition position;
        position.patternId = patternId_.load(std::memory_order_relaxed);
        position.songRow = songRow_.load(std::memory_order_relaxed);
        position.pass = pass_.load(std::memory_order_relaxed);
        position.step = step_.load(std::memory_order_relaxed);
        position.steps = steps_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1u) == 0 && sequence_.load(std::memory_order_relaxed) == before) {
            return position;
        }
        std::this_thread::yield();
    }
}
