// The song played, now and then a single pattern, while the test thread changes the song data
// through the operations the editors and commands call, none of them wrapped in a lock here:
// hit edits, clear, division, copy, new and deleted patterns, row edits, tempo, the song's feel
// (hit velocities, swing, mute and solo), play from the selection, stop, export, reset, document
// load and preset reload.
//
// The player stops at every sleep, before every song row and while its output opens, and
// the test changes something at each stop: every other time before it lets the player go on,
// so that the player reads right after the change, and every other time while the player
// goes on. The stops are signalled through relaxed atomics, which ThreadSanitizer does not
// count as synchronisation: only the song-data lock orders a change against what the player
// reads, so ThreadSanitizer reports a change or a read of the player that does not take it.
// AddressSanitizer reports a read of freed data.

#include "playback/MidiFile.h"
#include "playback/PlayThread.h"
#include "tests/playback/FakeClock.h"
#include "tests/playback/PlaybackFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace {

constexpr int kRows = 8;
constexpr int kPlays = 300;
constexpr std::int32_t kDivisions[] = {16, 24, 48};
constexpr std::uint16_t kNotes[] = {36, 38, 42};

// The bytes of a document of kRows rows, each its own pattern with hits on the even slots.
fixtures::Bytes SongDocument() {
    PatternRegistry& factory = GetPatternRegistry();
    for (int row = 0; row < kRows; ++row) {
        const PatternPtr pattern = factory.CreatePattern();
        pattern->division.Set(SongDataLock(), kDivisions[row % 3]);
        for (int slot = 0; slot < kSlotCount; slot += 2) {
            pattern->SetAccent(slot, kNotes[(slot / 2 + row) % 3], ACCENT_STRONG);
        }
        GetSong().SetEntry(static_cast<std::size_t>(row), {pattern->id, "row"});
    }
    const fixtures::Bytes bytes = fixtures::StoredBytes(SerializeAll);
    ResetSongData();
    return bytes;
}

// As the open command does.
void LoadDocument(const fixtures::Bytes& bytes) {
    ResetSongData();
    platform::Archive archive = platform::Archive::LoadFromBytes(bytes);
    SerializeAll(archive);
}

void WritePresets(const std::filesystem::path& folder) {
    for (int i = 0; i < 3; ++i) {
        Pattern preset;
        preset.SetName("preset");
        preset.SetAccent(0, 36, ACCENT_STRONG);
        preset.SetAccent(24, 38, ACCENT_WEAK);
        ASSERT_TRUE(preset.SaveToFile(folder / ("preset" + std::to_string(i) + ".pat")));
    }
}

// Where the player stops: a song row (0 or more), or one of these.
constexpr int kSleep = -1;
constexpr int kOpen = -2;

// The player's stops and the test's turns at them.
class Turns {
public:
    // Play thread: stops at `point` until the test lets it go on.
    void Stop(int point) {
        const std::uint64_t stop = ++stops_;
        stop_.store(stop << 32 | static_cast<std::uint32_t>(point), std::memory_order_relaxed);
        while (goes_.load(std::memory_order_relaxed) < stop) {
            std::this_thread::yield();
        }
    }
    // Test thread: the point the player has stopped at, or nothing once the play has ended
    // (`closes` reached `plays`).
    std::optional<int> Next(const std::atomic<int>& closes, int plays) const {
        for (;;) {
            const std::uint64_t stop = stop_.load(std::memory_order_relaxed);
            if (stop >> 32 > goes_.load(std::memory_order_relaxed)) {
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(stop));
            }
            if (closes.load(std::memory_order_relaxed) >= plays) {
                return std::nullopt;
            }
            std::this_thread::yield();
        }
    }
    // Test thread: lets the player go on from its stop.
    void Go() { goes_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::uint64_t stops_ = 0; // play thread only
    std::atomic<std::uint64_t> stop_{0};
    std::atomic<std::uint64_t> goes_{0};
};

class RowStops : public PlayListener {
public:
    explicit RowStops(Turns& turns) : turns_(turns) {}
    void OnPositionChanged(int row) override { turns_.Stop(row); }

private:
    Turns& turns_;
};

// An output that counts its closes, with no lock that would order the threads.
class CountedOutput final : public platform::MidiOutput {
public:
    explicit CountedOutput(std::atomic<int>& closes) : closes_(closes) {}
    ~CountedOutput() override { closes_.fetch_add(1, std::memory_order_relaxed); }
    void Send(std::uint32_t) override {}

private:
    std::atomic<int>& closes_;
};

class PlayThreadRaceTest : public SongDataTest {};

TEST_F(PlayThreadRaceTest, EditsResetsAndReloadsWhileASongPlays) {
    fixtures::ScratchFolder presets;
    WritePresets(presets.Path());
    GetPatternRegistry().LoadPresets({presets.Path()});
    const fixtures::Bytes document = SongDocument();
    LoadDocument(document);

    FakeClock clock;
    Turns turns;
    RowStops rowStops(turns);
    clock.onSleep = [&](std::size_t) { turns.Stop(kSleep); };
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    PlayThread thread(
        nullptr,
        [&] {
            opens.fetch_add(1, std::memory_order_relaxed);
            turns.Stop(kOpen);
            return std::make_unique<CountedOutput>(closes);
        },
        clock);
    std::mt19937 random(7);
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    PatternRegistry& factory = GetPatternRegistry();
    Song& song = GetSong();

    // What the test changes at a stop, with the player held there or going on; hits and
    // division of the pattern that is playing.
    PatternPtr playing;
    bool copyToBeRead = false; // nothing then at the next row stop, so the player reads it first
    const auto change = [&](int point, bool held) {
        if (point >= 0 && static_cast<std::size_t>(point) < song.entries.size()) {
            playing = factory.FindPattern(song.entries[point].patternId);
        }
        if (point >= 0 && std::exchange(copyToBeRead, false)) {
            return;
        }
        if (point == kOpen) {
            // Either first, since a change with a lock orders the player's reads before it.
            // A request that may meet the play's end would wait for it: only a held one.
            if (held && pick(2) == 0) {
                PlayFromSelection(thread, song, pick(kRows + 2), &rowStops); // dropped: busy
            } else {
                SongDataLock lock; // as the tempo and volume commands do
                song.tempo.Set(lock, kMinTempo + pick(kMaxTempo - kMinTempo));
                song.weakVelocity.Set(lock, 27 + pick(100));
            }
            // The first row given the id the next new pattern gets, then a new pattern or a
            // copy: the first row the player looks up.
            factory.RemovePattern(song.entries.empty() ? 0 : song.entries[0].patternId);
            song.SetEntry(0, {factory.FirstFreeId(0), ""});
            const PatternPtr created = factory.CreatePattern();
            if (created && pick(2) == 0) {
                created->CopyContentFrom(*factory.GetPreset(0));
                copyToBeRead = true;
            }
            return;
        }
        const auto note = kNotes[pick(3)];
        switch (pick(16)) {
        case 0:
        case 1:
            if (playing) {
                playing->SetAccent(pick(kSlotCount), note, pick(2) + 1);
            }
            break;
        case 2:
            if (playing) {
                playing->RemoveHit(pick(kSlotCount), note);
            }
            break;
        case 3:
            if (playing) {
                playing->ClearAllSlots();
            }
            break;
        case 4:
            if (playing) { // as the pattern editor's division box does
                playing->division.Set(SongDataLock(), kDivisions[pick(3)]);
            }
            break;
        case 5:
            factory.RemovePattern(pick(kRows));
            break;
        case 6: // the copy command: a new pattern, often under the id of a row
            if (const PatternPtr copy = factory.CreatePattern()) {
                copy->CopyContentFrom(*factory.GetPreset(0));
            }
            break;
        case 7:
            song.SetEntry(static_cast<std::size_t>(pick(kRows + 2)), {pick(kRows), ""});
            break;
        case 8: {
            std::vector<std::uint8_t> track;
            BuildMidiTrack(track, song, factory);
            break;
        }
        case 9:
            ResetSongData();
            break;
        case 10:
        case 11:
            LoadDocument(document);
            break;
        case 12:
            factory.LoadPresets({presets.Path()});
            break;
        case 13:
            StopPlaying(thread, &rowStops);
            break;
        case 14: { // as the velocity edit and the swing, mute and solo commands do
            if (playing) {
                StepHitVelocity(*playing, pick(kSlotCount), note, pick(5) - 2, 127, 67);
            }
            SongDataLock lock;
            song.swing.Set(lock, {kStraightSwing + pick(26), pick(2) == 0 ? 8 : 16});
            song.muted.Set(lock, NoteSet().set(note, pick(2) == 0));
            song.soloed.Set(lock, NoteSet().set(kNotes[pick(3)], pick(3) == 0));
            break;
        }
        default:
            break;
        }
    };

    int turn = 0;
    for (int play = 0; play < kPlays; ++play) {
        while (thread.busy != 0) { // the previous request ends after its output has closed
            std::this_thread::yield();
        }
        const PatternPtr single = play % 8 == 0 ? factory.GetPreset(0) : factory.FindPattern(0);
        if (play % 4 == 0 && single) {
            playing = single;
            thread.RequestPattern(single);
        } else {
            playing = nullptr;
            PlayFromStart(thread, song, &rowStops);
        }
        while (const std::optional<int> point = turns.Next(closes, play + 1)) {
            const bool whilePlaying = ++turn % 2 == 0;
            if (whilePlaying) {
                turns.Go();
            }
            change(*point, !whilePlaying);
            if (!whilePlaying) {
                turns.Go();
            }
        }
    }
    thread.Quit();

    EXPECT_EQ(opens, kPlays);
    EXPECT_EQ(closes, kPlays);
}

} // namespace
