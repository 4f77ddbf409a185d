#pragma once
// Where a play is: the pattern that sounds, its step, and the song row or pass it belongs to,
// tagged with the play. The play thread tells it at every step; the user-interface thread shows
// the latest one when it is heard.

#include "platform/sound/Clock.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

struct PlayPosition {
    std::int32_t patternId = 0;
    std::int32_t songRow = -1; // the song entry playing (0-based); -1 while one pattern plays
    std::int32_t pass = 0;     // passes completed before this one of a looping play
    int step = -1;             // the step just sounded (0-based); -1 while nothing plays
    int steps = 0;             // steps of the pattern's measure: 16, 24 or 48
    // When the step is heard, on the play thread's clock: its notes are handed to the output
    // ahead of time, and the output's buffering delays them further.
    platform::ClockTime heardAt{};
    // The play it belongs to: every play the play thread carries out has a number of its own.
    std::uint32_t playId = 0;

    bool IsPlaying() const { return step >= 0; }
    // The bar the user counts: the song's bar number, or the pass of a pattern (1-based).
    std::int32_t Bar() const { return songRow >= 0 ? songRow + 1 : pass + 1; }
    // The slot (0..47) of the step.
    int Slot() const;
    // The same place in a play, whenever it is heard and whichever play it is.
    friend bool operator==(const PlayPosition& a, const PlayPosition& b) {
        return a.patternId == b.patternId && a.songRow == b.songRow && a.pass == b.pass &&
               a.step == b.step && a.steps == b.steps;
    }
};

// The latest position, stored by one thread and loaded by others; neither waits for the other
// (a load that meets a store in progress reads again).
class LatestPlayPosition {
public:
    // One thread only.
    void Store(const PlayPosition& position);
    // Any thread.
    PlayPosition Load() const;

private:
    std::atomic<std::uint32_t> sequence_{0}; // odd while a store is in progress
    std::atomic<std::int32_t> patternId_{0};
    std::atomic<std::int32_t> songRow_{-1};
    std::atomic<std::int32_t> pass_{0};
    std::atomic<int> step_{-1};
    std::atomic<int> steps_{0};
    std::atomic<std::uint32_t> heardMs_{0};
    std::atomic<std::uint32_t> heardUs_{0};
    std::atomic<std::uint32_t> playId_{0};
};

// The positions the plays told, held until the listener hears them: the steps' notes were
// handed to the output ahead of their time and sound later still by the output's latency. A
// position waits until its heardAt; the end of a play (a position not playing) counts at once and
// drops the steps still waiting, which are never heard. A position of a later play ends the play
// before it in the same way when its end was not told (positions are coalesced on their way), so
// no step of a stopped play is ever heard. One thread only.
class HeardPlayPositions {
public:
    // The most positions that wait. A step is told about its lookahead and latency before it is
    // heard; at the fastest steps a song has (48 a measure at tempo 180, 28 ms each) these cover
    // seven seconds of delay, far more than any output has, so no position that will be heard
    // is dropped. Beyond, every other waiting position gives way: those left still span the
    // delay, and the playhead moves on in larger steps.
    static constexpr std::size_t kMaxWaiting = 256;

    // `position` was told after those told before it.
    void Told(const PlayPosition& position);
    // The latest position heard by `now` that has not been taken yet; none when none was.
    std::optional<PlayPosition> TakeHeard(platform::ClockTime now);
    // The time from `now` until the next waiting position is heard (zero when it is due); none
    // when nothing waits.
    std::optional<std::chrono::microseconds> NextHeardIn(platform::ClockTime now) const;

private:
    // Keeps the first waiting position and every second one after it.
    void GiveWayEveryOther();

    std::deque<PlayPosition> waiting_;
    // The last position told; none before the first.
    std::optional<PlayPosition> lastTold_;
};
