// A song played at a fast step rate while another thread edits hits, deletes and creates
// patterns, rewrites rows, resets the song data and reloads the presets. Run under
// ThreadSanitizer (and AddressSanitizer) it shows that the play thread never reads song data
// unguarded or after it was freed.

#include "playback/PlayThread.h"
#include "tests/playback/FakeClock.h"
#include "tests/playback/PlaybackFixture.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

constexpr int kRows = 8;
constexpr int kEdits = 4000;

void BuildSong() {
    std::lock_guard lock(SongDataMutex());
    PatternFactory& factory = GetPatternFactory();
    for (int row = 0; row < kRows; ++row) {
        const MeasurePtr pattern = factory.CreatePattern();
        if (!pattern) {
            break;
        }
        pattern->division = row % 2 == 0 ? 48 : 16;
        for (int slot = 0; slot < kSlotCount; slot += 2) {
            pattern->SetAccent(slot, static_cast<std::uint16_t>(35 + row), ACCENT_STRONG);
        }
        GetMelody().SetEntry(static_cast<std::size_t>(row), {pattern->id, "row"});
    }
}

void WritePresets(const std::filesystem::path& folder) {
    for (int i = 0; i < 3; ++i) {
        Measure preset;
        preset.SetName("preset");
        preset.SetAccent(0, 36, ACCENT_STRONG);
        preset.SetAccent(24, 38, ACCENT_WEAK);
        ASSERT_TRUE(preset.SaveToFile(folder / ("preset" + std::to_string(i) + ".pat")));
    }
}

class PlayThreadRaceTest : public SongDataTest {};

TEST_F(PlayThreadRaceTest, EditsResetsAndReloadsWhileASongPlays) {
    fixtures::ScratchFolder presets;
    WritePresets(presets.Path());
    GetPatternFactory().LoadPresets({presets.Path()});
    BuildSong();

    FakeClock clock;
    clock.onSleep = [](std::size_t) { std::this_thread::yield(); };
    platform::MidiRecording recording;
    PlayThread thread(nullptr, recording.Opener(clock), clock);
    std::mt19937 random(7);
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };

    for (int edit = 0; edit < kEdits; ++edit) {
        if (thread.busy == 0) {
            if (pick(4) == 0 && GetPatternFactory().GetPresetCount() > 0) {
                thread.RequestPattern(GetPatternFactory().GetPreset(0));
            } else {
                PlayFromStart(thread, GetMelody(), nullptr);
            }
        }
        std::lock_guard lock(SongDataMutex());
        PatternFactory& factory = GetPatternFactory();
        const MeasurePtr pattern = factory.FindPattern(pick(kRows));
        switch (pick(9)) {
        case 0:
        case 1:
            if (pattern) {
                pattern->SetAccent(pick(kSlotCount), static_cast<std::uint16_t>(35 + pick(47)),
                                   pick(2) + 1);
            }
            break;
        case 2:
            if (pattern) {
                pattern->RemoveHit(pick(kSlotCount), static_cast<std::uint16_t>(35 + pick(47)));
            }
            break;
        case 3:
            if (pattern) {
                pattern->ClearAllSlots();
                pattern->division = 24;
            }
            break;
        case 4:
            factory.RemovePattern(pick(kRows));
            factory.CreatePattern();
            break;
        case 5:
            GetMelody().SetEntry(static_cast<std::size_t>(pick(kRows + 2)), {pick(kRows), ""});
            GetMelody().tempo = kMinTempo + pick(kMaxTempo - kMinTempo);
            break;
        case 6:
            ResetSongData();
            BuildSong();
            break;
        case 7:
            factory.LoadPresets({presets.Path()});
            break;
        default:
            StopPlaying(thread, nullptr);
            break;
        }
    }
    thread.Quit();

    EXPECT_GT(recording.OpenCount(), 1);
    EXPECT_EQ(recording.CloseCount(), recording.OpenCount());
}

} // namespace
