// The song played, now and then a single pattern, while the test thread changes the song data
// through the operations the editors and commands call, none of them wrapped in a lock here:
// hit edits, clear, division, copy, new and deleted patterns, row edits, tempo, play from the
// selection, stop, export, reset, document load and preset reload.
//
// The two threads take turns at the player's sleeps (one change per sleep), signalled through
// relaxed atomics, which ThreadSanitizer does not count as synchronisation: only the song-data
// lock orders a change against what the player reads. Under ThreadSanitizer the test fails
// when a change or a read of the player does not take the lock; under AddressSanitizer when
// the player reads freed data. The turns make every run the same.

#include "playback/MidiFile.h"
#include "playback/PlayThread.h"
#include "tests/playback/FakeClock.h"
#include "tests/playback/PlaybackFixture.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

constexpr int kRows = 8;
constexpr int kPlays = 200;
constexpr std::int32_t kDivisions[] = {16, 24, 48};

// The bytes of a document of kRows rows, each its own pattern with a hit on every other slot.
fixtures::Bytes SongDocument() {
    PatternFactory& factory = GetPatternFactory();
    for (int row = 0; row < kRows; ++row) {
        const MeasurePtr pattern = factory.CreatePattern();
        pattern->division = kDivisions[row % 3];
        for (int slot = 0; slot < kSlotCount; slot += 2) {
            pattern->SetAccent(slot, static_cast<std::uint16_t>(35 + row), ACCENT_STRONG);
        }
        GetMelody().SetEntry(static_cast<std::size_t>(row), {pattern->id, "row"});
    }
    const fixtures::Bytes bytes = fixtures::StoredBytes(SerializeAll);
    ResetSongData();
    return bytes;
}

void LoadDocument(const fixtures::Bytes& bytes) {
    ResetSongData();
    platform::Archive archive = platform::Archive::LoadFromBytes(bytes);
    SerializeAll(archive);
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

// An output that counts its opens and closes, with no lock that would order the threads.
class CountedOutput final : public platform::MidiOutput {
public:
    explicit CountedOutput(std::atomic<int>& closes) : closes_(closes) {}
    ~CountedOutput() override { closes_.fetch_add(1, std::memory_order_relaxed); }
    void Send(std::uint32_t) override {}

private:
    std::atomic<int>& closes_;
};

// One change per sleep of the player: in each sleep the player waits until the test has made
// a change since its previous sleep; the test waits for the player's next sleep before it
// makes the next change.
class Turns {
public:
    // Play thread, in every sleep.
    void PlayerSleeps() {
        const int sleep = sleeps_.fetch_add(1, std::memory_order_relaxed) + 1;
        while (changes_.load(std::memory_order_relaxed) < sleep) {
            std::this_thread::yield();
        }
    }
    // Test thread: true when the player sleeps waiting for a change; false when the play has
    // ended instead, its output closed (`closes` reached `plays`).
    bool WaitForSleep(const std::atomic<int>& closes, int plays) const {
        for (;;) {
            if (sleeps_.load(std::memory_order_relaxed) >
                changes_.load(std::memory_order_relaxed)) {
                return true;
            }
            if (closes.load(std::memory_order_relaxed) >= plays) {
                return false;
            }
            std::this_thread::yield();
        }
    }
    // Test thread, after each change.
    void Changed() { changes_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<int> sleeps_{0};
    std::atomic<int> changes_{0};
};

class PlayThreadRaceTest : public SongDataTest {};

TEST_F(PlayThreadRaceTest, EditsResetsAndReloadsWhileASongPlays) {
    fixtures::ScratchFolder presets;
    WritePresets(presets.Path());
    GetPatternFactory().LoadPresets(presets.Path());
    const fixtures::Bytes document = SongDocument();
    LoadDocument(document);

    FakeClock clock;
    Turns turns;
    clock.onSleep = [&](std::size_t) { turns.PlayerSleeps(); };
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    PlayThread thread(
        nullptr,
        [&] {
            opens.fetch_add(1, std::memory_order_relaxed);
            return std::make_unique<CountedOutput>(closes);
        },
        clock);
    std::mt19937 random(7);
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    PatternFactory& factory = GetPatternFactory();
    Melody& song = GetMelody();

    for (int play = 0; play < kPlays; ++play) {
        while (thread.busy != 0) { // the previous play's output has closed; its request ends
            std::this_thread::yield();
        }
        const MeasurePtr single = play % 8 == 0 ? factory.GetPreset(0) : factory.FindPattern(0);
        if (play % 4 == 0 && single) {
            thread.RequestPattern(single);
        } else {
            PlayFromStart(thread, song, nullptr);
        }
        while (turns.WaitForSleep(closes, play + 1)) {
            const MeasurePtr pattern = factory.FindPattern(pick(kRows));
            const auto note = static_cast<std::uint16_t>(35 + pick(47));
            switch (pick(15)) {
            case 0:
            case 1:
                if (pattern) {
                    pattern->SetAccent(pick(kSlotCount), note, pick(2) + 1);
                }
                break;
            case 2:
                if (pattern) {
                    pattern->RemoveHit(pick(kSlotCount), note);
                }
                break;
            case 3:
                if (pattern) {
                    pattern->ClearAllSlots();
                }
                break;
            case 4:
                if (pattern) { // as the pattern editor's division box does
                    std::lock_guard lock(SongDataMutex());
                    pattern->division = kDivisions[pick(3)];
                }
                break;
            case 5:
                factory.RemovePattern(pick(kRows));
                break;
            case 6: // the copy command: a new pattern, often under the id of a row
                if (const MeasurePtr copy = factory.CreatePattern()) {
                    copy->CopyContentFrom(*factory.GetPreset(0));
                }
                break;
            case 7:
                song.SetEntry(static_cast<std::size_t>(pick(kRows + 2)), {pick(kRows), ""});
                break;
            case 8: { // the tempo and volume dialogs
                std::lock_guard lock(SongDataMutex());
                song.tempo = kMinTempo + pick(kMaxTempo - kMinTempo);
                song.weakVelocity = 27 + pick(100);
                break;
            }
            case 9: // dropped while busy, but the start row is stored
                PlayFromSelection(thread, song, pick(kRows + 2), nullptr);
                break;
            case 10: {
                std::vector<std::uint8_t> track;
                BuildMidiTrack(track, song, factory);
                break;
            }
            case 11:
                ResetSongData();
                break;
            case 12:
                LoadDocument(document);
                break;
            case 13:
                factory.LoadPresets(presets.Path());
                break;
            default:
                StopPlaying(thread, nullptr);
                break;
            }
            turns.Changed();
        }
    }
    thread.Quit();

    EXPECT_EQ(opens, kPlays);
    EXPECT_EQ(closes, kPlays);
}

} // namespace
