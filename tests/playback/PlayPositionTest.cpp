#include "playback/PlayPosition.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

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

} // namespace
