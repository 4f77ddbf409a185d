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
    return {n, n + 1, n + 2, n % 48, 48};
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

// A song at 120 (steps of 125 ms) on an output 40 ms late, its notes handed over 25 ms ahead:
// each position is told before it is heard, the first step of bar 2 while the last one of
// bar 1 still waits.
TEST(HeardPlayPositionsTest, APositionCountsWhenItIsHeardAndTheEndAtOnce) {
    using std::chrono::milliseconds;
    FakeClock clock;
    HeardPlayPositions heard;
    const struct {
        const char* what;
        std::uint32_t atMs;
        std::vector<PlayPosition> told;
        std::optional<PlayPosition> taken;
        std::optional<std::chrono::microseconds> next;
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Advance(milliseconds(c.atMs) - std::chrono::microseconds(clock.Micros()));
        for (const PlayPosition& position : c.told) {
            heard.Told(position);
        }
        const std::optional<PlayPosition> taken = heard.TakeHeard(clock.Now());
        ASSERT_EQ(taken.has_value(), c.taken.has_value());
        if (taken) {
            EXPECT_EQ(*taken, *c.taken);
            EXPECT_EQ(MicrosOf(taken->heardAt), MicrosOf(c.taken->heardAt));
        }
        EXPECT_EQ(heard.NextHeardIn(clock.Now()), c.next);
    }
}

} // namespace
