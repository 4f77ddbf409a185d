#include "playback/PlayPosition.h"

#include "tests/playback/FakeClock.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A position whose every field follows from `n`, so that a mix of two stores shows.
PlayPosition PositionNumber(int n) {
    PlayPosition position{n, n + 1, n + 2, n % 48, 48};
    position.playId = static_cast<std::uint32_t>(n) + 3;
    return position;
}

TEST(LatestPlayPositionTest, ALoadNeverMixesTwoStores) {
    LatestPlayPosition latest;
    latest.Store(PositionNumber(0));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 1; n <= 200000; ++n) {
            latest.Store(PositionNumber(n));
        }
        done = true;
    });
    int last = 0;
    while (!done) {
        const PlayPosition position = latest.Load();
        ASSERT_EQ(position, PositionNumber(position.patternId));
        ASSERT_EQ(position.playId, PositionNumber(position.patternId).playId);
        ASSERT_GE(position.patternId, last); // never an older one than already seen
        last = position.patternId;
    }
    writer.join();
    EXPECT_EQ(latest.Load(), PositionNumber(200000));
}

TEST(PlayPositionTest, SlotAndBarOfAStep) {
    const struct {
        PlayPosition position;
        int slot;
        std::int32_t bar;
    } cases[] = {
        {{7, -1, 2, 5, 16}, 15, 3}, // a pattern's third pass
        {{7, 4, 0, 5, 24}, 10, 5},  // song row 4 is bar 5
        {{7, 0, 9, 47, 48}, 47, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.position.Slot(), c.slot);
        EXPECT_EQ(c.position.Bar(), c.bar);
        EXPECT_TRUE(c.position.IsPlaying());
    }
    EXPECT_FALSE(PlayPosition{}.IsPlaying());
}

// Step `step` of song row `row`, heard `heardMs` into the play.
PlayPosition StepHeardAt(std::int32_t row, int step, std::uint32_t heardMs) {
    PlayPosition position{3, row, 0, step, 16};
    position.heardAt = {heardMs, 0};
    return position;
}

// At `atMs`, the positions `told`, and then what is `taken` as heard and when the `next` one
// is.
struct HeardCase {
    const char* what;
    std::uint32_t atMs;
    std::vector<PlayPosition> told;
    std::optional<PlayPosition> taken;
    std::optional<std::chrono::microseconds> next;
};

// Goes through `cases` in turn on a clock of its own: at each case's time, tells the positions
// and checks what is taken as heard (place, play, time heard) and when the next one is.
template <std::size_t N> void ExpectHeard(const HeardCase (&cases)[N]) {
    FakeClock clock;
    HeardPlayPositions heard;
    for (const HeardCase& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Advance(std::chrono::milliseconds(c.atMs) -
                      std::chrono::microseconds(clock.Micros()));
        for (const PlayPosition& position : c.told) {
            heard.Told(position);
        }
        const std::optional<PlayPosition> taken = heard.TakeHeard(clock.Now());
        ASSERT_EQ(taken.has_value(), c.taken.has_value());
        if (taken) {
            EXPECT_EQ(*taken, *c.taken);
            EXPECT_EQ(taken->IsPlaying(), c.taken->IsPlaying());
            EXPECT_EQ(taken->playId, c.taken->playId);
            EXPECT_EQ(MicrosOf(taken->heardAt), MicrosOf(c.taken->heardAt));
        }
        EXPECT_EQ(heard.NextHeardIn(clock.Now()), c.next);
    }
}

// A song at 120 (steps of 125 ms) on an output 40 ms late, its notes handed over 25 ms ahead:
// each position is told before it is heard, the first step of bar 2 while the last one of
// bar 1 still waits.
TEST(HeardPlayPositionsTest, APositionCountsWhenItIsHeardAndTheEndAtOnce) {
    using std::chrono::milliseconds;
    const HeardCase cases[] = {
        {"bar 1, last step told", 1860, {StepHeardAt(0, 15, 1875)}, std::nullopt, milliseconds(15)},
        {"bar 2 told before bar 1's last step is heard",
         1870,
         {StepHeardAt(1, 0, 2000)},
         std::nullopt,
         milliseconds(5)},
        {"bar 1's last step heard", 1875, {}, StepHeardAt(0, 15, 1875), milliseconds(125)},
        {"bar 2 not yet heard", 1999, {}, std::nullopt, milliseconds(1)},
        {"bar 2 heard", 2000, {}, StepHeardAt(1, 0, 2000), std::nullopt},
        {"of two steps heard since the last look, the later counts",
         2300,
         {StepHeardAt(1, 1, 2125), StepHeardAt(1, 2, 2250)},
         StepHeardAt(1, 2, 2250),
         std::nullopt},
        {"a step still waiting", 2310, {StepHeardAt(1, 3, 2375)}, std::nullopt, milliseconds(65)},
        {"the end counts at once and the waiting step is never heard",
         2320,
         {PlayPosition{}},
         PlayPosition{},
         std::nullopt},
        {"nothing left", 2400, {}, std::nullopt, std::nullopt},
    };
    ExpectHeard(cases);
}

// Step `step` of play `playId`, heard `heardMs` into the play.
PlayPosition StepOfPlayHeardAt(std::uint32_t playId, int step, std::uint32_t heardMs) {
    PlayPosition position = StepHeardAt(0, step, heardMs);
    position.playId = playId;
    return position;
}

// Play 1 is stopped after its second step was handed over, and play 2 starts, before the window
// thread looks: the end of play 1 never reaches it (only the latest position does), and the
// withdrawn step is never heard.
TEST(HeardPlayPositionsTest, APlayStoppedAndRestartedBetweenTwoLooksShowsNoMoreOfItsSteps) {
    using std::chrono::milliseconds;
    PlayPosition endOfPlay1;
    endOfPlay1.playId = 1;
    const HeardCase cases[] = {
        {"play 1 told two steps",
         1000,
         {StepOfPlayHeardAt(1, 0, 1040), StepOfPlayHeardAt(1, 1, 1165)},
         std::nullopt,
         milliseconds(40)},
        {"its first step heard", 1050, {}, StepOfPlayHeardAt(1, 0, 1040), milliseconds(115)},
        {"play 2 told its first step: play 1 ends at once",
         1060,
         {StepOfPlayHeardAt(2, 0, 1100)},
         endOfPlay1,
         milliseconds(40)},
        {"play 2 heard, play 1's second step never",
         1170,
         {},
         StepOfPlayHeardAt(2, 0, 1100),
         std::nullopt},
    };
    ExpectHeard(cases);
}

// The fastest steps a song has (48 a measure at tempo 180), each told as it is handed over and
// heard `delay` later, looked at once a step: within any output's delay every step is heard at
// its look, in turn; beyond what the waiting positions hold, the playhead still moves on to the
// step heard, in larger steps.
TEST(HeardPlayPositionsTest, EveryStepOfAFastSongIsHeardUnlessTheDelayIsBeyondAnyOutputs) {
    constexpr std::int64_t kStepMicros = 240000000 / (180 * 48);
    const struct {
        const char* what;
        std::int64_t delayMicros;
        int mostStepsAtOnce; // from one step heard to the next
    } cases[] = {
        {"five seconds", 5000000, 1},
        {"ten seconds", 10000000, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock;
        HeardPlayPositions heard;
        const int delaySteps = static_cast<int>((c.delayMicros + kStepMicros - 1) / kStepMicros);
        const int steps = delaySteps + 400;
        std::vector<int> heardSteps;
        for (int k = 0; k < steps; ++k) {
            clock.Advance(std::chrono::microseconds(k * kStepMicros) -
                          std::chrono::microseconds(clock.Micros()));
            PlayPosition position{3, 0, 0, k, 48};
            position.heardAt = platform::MicrosecondsAfter(clock.Now(), c.delayMicros);
            heard.Told(position);
            if (const std::optional<PlayPosition> taken = heard.TakeHeard(clock.Now())) {
                heardSteps.push_back(taken->step);
            }
        }
        ASSERT_FALSE(heardSteps.empty());
        EXPECT_EQ(heardSteps.front(), 0);
        for (std::size_t k = 1; k < heardSteps.size(); ++k) {
            ASSERT_GT(heardSteps[k], heardSteps[k - 1]) << "look " << k;
            ASSERT_LE(heardSteps[k], heardSteps[k - 1] + c.mostStepsAtOnce) << "look " << k;
        }
        // The last step due has been heard, or one a few steps before it.
        const int lastDue = steps - 1 - delaySteps;
        EXPECT_LE(heardSteps.back(), lastDue);
        EXPECT_GT(heardSteps.back(), lastDue - c.mostStepsAtOnce);
    }
}

} // namespace
