// The song data under the locking rule of SongData.h: one thread reads rows and steps the way
// the player does while another edits, undoes, deletes, resets and reloads. Run under
// ThreadSanitizer this proves the changing operations take the lock.

#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/songdata/SongDataFixture.h"

#include <atomic>
#include <thread>

namespace {

using ConcurrentAccess = SongDataTest;

// Reads like the player: under the lock, a row's pattern, then one step of it.
int PlayerPass() {
    int heard = 0;
    for (std::size_t row = 0;; ++row) {
        PatternPtr pattern;
        {
            std::lock_guard lock(SongDataMutex());
            const Song& song = GetSong();
            if (row >= song.entries.size()) {
                return heard;
            }
            pattern = GetPatternRegistry().FindPattern(song.entries[row].patternId);
            heard += song.tempo > 0 ? 0 : 1;
        }
        if (!pattern) {
            continue;
        }
        for (int slot = 0; slot < kSlotCount; slot += 3) {
            std::lock_guard lock(SongDataMutex());
            for (const auto& [note, level] : pattern->GetSlot(slot)) {
                heard += note > 0 && level > 0 ? 1 : 0;
            }
        }
    }
}

TEST_F(ConcurrentAccess, PlayerReadsWhileTheUserEditsUndoesDeletesResetsAndReloads) {
    fixtures::ScratchFolder presets;
    Pattern preset;
    preset.SetAccent(0, 36, ACCENT_STRONG);
    ASSERT_TRUE(preset.SaveToFile(presets / "a.pat"));

    std::atomic<bool> done{false};
    std::thread player([&] {
        while (!done) {
            PlayerPass();
        }
    });
    for (int round = 0; round < 200; ++round) {
        PatternRegistry& factory = GetPatternRegistry();
        for (int i = 0; i < 4; ++i) {
            const PatternPtr pattern = factory.CreatePattern();
            pattern->SetAccent(i * 3, 36, ACCENT_STRONG);
            pattern->SetAccent(i * 3, 42, ACCENT_WEAK);
            GetSong().SetEntry(GetSong().entries.size(), {pattern->id, "row"});
        }
        if (const PatternPtr pattern = factory.FindPattern(1)) {
            pattern->RemoveHit(3, 36);
            pattern->ClearAllSlots();
            SongDataLock lock;
            pattern->division.Set(lock, 48);
            GetSong().tempo.Set(lock, 60 + round % 120);
        }
        // What undo and redo do: a pattern put back as it was, rows spliced, a pattern back.
        if (const PatternPtr pattern = factory.FindPattern(0)) {
            const Pattern before = *pattern;
            pattern->SetAccent(6, 38, ACCENT_STRONG);
            pattern->RestoreFrom(before);
        }
        GetSong().ReplaceEntries(0, 1, {{0, "bar"}, {3, ""}});
        const PatternPtr removed = factory.FindPattern(2);
        factory.RemovePattern(2);
        if (removed && round % 2 == 0) {
            factory.AddPattern(removed);
        }
        if (round % 10 == 0) {
            factory.LoadPresets({presets.Path()});
        }
        if (round % 7 == 0) {
            ResetSongData();
        }
    }
    done = true;
    player.join();
    EXPECT_EQ(GetPatternRegistry().GetPresetCount(), 1);
}

} // namespace
