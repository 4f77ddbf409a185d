// The song's feel as the player and the MIDI file apply it: swung step times, the hits' own
// velocities, and muted and soloed instruments left out.

#include "playback/SongFeel.h"

#include "platform/sound/RecordingMidiOutput.h"
#include "playback/MidiFile.h"
#include "playback/MidiPlayer.h"
#include "playback/SongPlayback.h"
#include "tests/playback/FakeClock.h"
#include "tests/playback/PlaybackFixture.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using fixtures::NoteOn;
using ::testing::ElementsAre;

const Swing kSwings[] = {{50, 16}, {54, 16}, {66, 16}, {75, 16},
                         {50, 8},  {54, 8},  {66, 8},  {75, 8}};

// Where slot `slot` sounds with `swing`, in slots from the measure's start, worked out as the
// bending is described: within each pair of units the first half is stretched to `percent` of
// the pair and the second half squeezed into the rest.
double SwungSlot(int slot, const Swing& swing) {
    const double pair = swing.unit == 16 ? 6 : 12;
    const double start = std::floor(slot / pair) * pair;
    const double within = slot - start;
    const double share = swing.percent / 100.0;
    const double half = pair / 2;
    const double bent = within <= half ? within / half * share * pair
                                       : share * pair + (within - half) / half * (1 - share) * pair;
    return start + bent;
}

// Every slot of a division-48 pattern holds a hit whose note tells the slot.
PatternPtr EverySlotPattern() {
    const PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    pattern->division.Set(SongDataLock(), 48);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        pattern->SetAccent(slot, static_cast<std::uint16_t>(35 + slot), ACCENT_STRONG);
    }
    return pattern;
}

// Slot 0 of pattern 0: a kick with a velocity of its own, a weak snare, a strong closed and a
// weak open hi-hat.
PatternPtr FourHitPattern() {
    const PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    pattern->SetVelocity(0, 36, 20);
    pattern->SetAccent(0, 38, ACCENT_WEAK);
    pattern->SetAccent(0, 42, ACCENT_STRONG);
    pattern->SetAccent(0, 46, ACCENT_WEAK);
    return pattern;
}

void SetSwing(const Swing& swing) {
    GetSong().swing.Set(SongDataLock(), swing);
}

NoteSet Notes(std::initializer_list<std::size_t> notes) {
    NoteSet set;
    for (const std::size_t note : notes) {
        set.set(note);
    }
    return set;
}

// Mute and solo settings with what sounds of FourHitPattern: (note, velocity).
struct MuteSoloCase {
    const char* what;
    NoteSet muted;
    NoteSet soloed;
    std::vector<std::pair<int, int>> sounding;
};

const MuteSoloCase kMuteSoloCases[] = {
    {"all", {}, {}, {{36, 20}, {38, 67}, {42, 127}, {46, 67}}},
    {"snare muted", Notes({38}), {}, {{36, 20}, {42, 127}, {46, 67}}},
    {"hi-hats soloed", {}, Notes({42, 46}), {{42, 127}, {46, 67}}},
    {"a muted solo stays quiet", Notes({42}), Notes({42, 36}), {{36, 20}}},
    {"a solo of an instrument the pattern lacks", {}, Notes({49}), {}},
};

void SetMuteSolo(const MuteSoloCase& c) {
    SongDataLock lock;
    GetSong().muted.Set(lock, c.muted);
    GetSong().soloed.Set(lock, c.soloed);
}

class SongFeelTest : public SongDataTest {
protected:
    // Plays pattern 0 once through a player that follows the song, recording into `recording`.
    void PlaySong(platform::MidiRecording& recording, const StepObserver& onStep = {}) {
        MidiPlayer player(recording.Opener(clock_), clock_);
        TakeSongSettings(player, GetSong());
        player.Open();
        player.PlayPattern(*GetPatternRegistry().FindPattern(0), onStep);
        player.Close();
    }

    FakeClock clock_;
};

std::vector<std::uint64_t> EventMicros(const platform::MidiRecording& recording) {
    std::vector<std::uint64_t> micros;
    for (const auto& event : recording.Events()) {
        micros.push_back(MicrosOf(event.time));
    }
    return micros;
}

// Ticks of every note-on with a velocity in the track, and its (note, velocity).
struct TrackNote {
    std::uint64_t tick;
    int note;
    int velocity;
};
std::vector<TrackNote> TrackNotes(std::initializer_list<int> rows = {0}) {
    fixtures::SetRows(GetSong(), rows);
    std::vector<std::uint8_t> track;
    BuildMidiTrack(track, GetSong(), GetPatternRegistry());
    std::vector<TrackNote> notes;
    std::uint64_t tick = 0;
    std::size_t at = 8 + 8 + 7; // GM on, time signature, tempo
    while (at < track.size()) {
        std::uint64_t delta = 0;
        while ((track.at(at) & 0x80) != 0) {
            delta = delta << 7 | (track[at++] & 0x7F);
        }
        tick += delta << 7 | track[at++];
        const std::uint8_t status = track.at(at++);
        if (status == 0xFF) {
            break; // end of track
        }
        if (status == 0x99 && track.at(at + 1) != 0) {
            notes.push_back({tick, track[at], track[at + 1]});
        }
        at += 2;
    }
    return notes;
}

TEST(SwungSlot, BendsEachPairAndKeepsItsStart) {
    for (const Swing& swing : kSwings) {
        SCOPED_TRACE(testing::Message() << swing.percent << " % on " << swing.unit);
        const int pair = swing.unit == 16 ? 6 : 12;
        for (int slot = 0; slot <= kSlotCount; ++slot) {
            EXPECT_NEAR(SwungSlotHundredths(slot, swing) / 100.0, SwungSlot(slot, swing), 1e-9)
                << slot;
            if (slot % pair == 0) {
                EXPECT_EQ(SwungSlotHundredths(slot, swing), slot * 100);
            }
        }
    }
    // The off-beat sixteenth of an eighth at 66 % sounds at 66 % of the eighth.
    EXPECT_EQ(SwungSlotHundredths(3, {66, 16}), 396);
    // A swing the song cannot hold plays straight.
    EXPECT_EQ(SwungSlotHundredths(3, {90, 16}), 300);
    EXPECT_EQ(SwungSlotHundredths(3, {66, 4}), 300);
}

TEST_F(SongFeelTest, ThePlayerSoundsEverySlotWhereTheSwingPutsIt) {
    for (const Swing& swing : kSwings) {
        SCOPED_TRACE(testing::Message() << swing.percent << " % on " << swing.unit);
        platform::MidiRecording recording;
        EverySlotPattern();
        SetSwing(swing);
        GetSong().tempo.Set(SongDataLock(), 150);
        const std::uint64_t start = clock_.Micros();
        PlaySong(recording);
        const std::vector<std::uint64_t> times = EventMicros(recording);
        ASSERT_EQ(times.size(), 48u);
        const double slotMicros = 240e6 / 150 / 48;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_NEAR(static_cast<double>(times[slot] - start),
                        SwungSlot(slot, swing) * slotMicros, 1.0)
                << slot;
        }
    }
}

TEST_F(SongFeelTest, ASwingSetWhilePlayingMovesTheNextStep) {
    const PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    pattern->SetAccent(3, 42, ACCENT_STRONG);
    pattern->SetAccent(9, 42, ACCENT_STRONG);
    platform::MidiRecording recording;
    PlaySong(recording, [](const StepPlayed& step) {
        if (step.step == 1) {
            SetSwing({66, 16});
        }
    });
    // Tempo 120, division 16: slot 3 straight at 125 ms; the swing, read with step 2 (slot 6,
    // which it does not move), takes slot 9 to 250 + 165 ms.
    EXPECT_THAT(EventMicros(recording), ElementsAre(125000, 415000));
}

TEST_F(SongFeelTest, ThePlayerPlaysOwnVelocitiesAndLeavesOutMutedAndUnsoloedNotes) {
    FourHitPattern();
    for (const MuteSoloCase& c : kMuteSoloCases) {
        SCOPED_TRACE(c.what);
        platform::MidiRecording recording;
        SetMuteSolo(c);
        PlaySong(recording);
        std::vector<std::uint32_t> expected;
        for (const auto& [note, velocity] : c.sounding) {
            expected.push_back(NoteOn(note, velocity));
        }
        EXPECT_EQ(fixtures::Messages(recording), expected);
    }
}

TEST_F(SongFeelTest, APlayerWithoutASongPlaysOwnVelocitiesStraight) {
    FourHitPattern()->SetAccent(3, 49, ACCENT_STRONG);
    SetSwing({75, 16});
    GetSong().muted.Set(SongDataLock(), Notes({36}));
    platform::MidiRecording recording;
    MidiPlayer player(recording.Opener(clock_), clock_);
    player.weakVelocity = 67;
    player.Open();
    player.PlayPattern(*GetPatternRegistry().FindPattern(0));
    EXPECT_THAT(fixtures::Messages(recording),
                ElementsAre(NoteOn(36, 20), NoteOn(38, 67), NoteOn(42, 127), NoteOn(46, 67),
                            NoteOn(49, 127)));
    EXPECT_EQ(EventMicros(recording).back(), 125000u);
}

TEST_F(SongFeelTest, TheMidiFilePutsEverySlotOnTheNearestTickOfItsSwungPlace) {
    for (const Swing& swing : kSwings) {
        SCOPED_TRACE(testing::Message() << swing.percent << " % on " << swing.unit);
        EverySlotPattern();
        SetSwing(swing);
        const std::vector<TrackNote> notes = TrackNotes();
        ASSERT_EQ(notes.size(), 48u);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_EQ(notes[slot].tick, std::llround(SwungSlot(slot, swing) * 8)) << slot;
        }
    }
    // The next measure starts on its own tick whatever the swing.
    SetSwing({75, 8});
    const std::vector<TrackNote> twoRows = TrackNotes({0, 0});
    ASSERT_EQ(twoRows.size(), 96u);
    EXPECT_EQ(twoRows[48].tick, 384u);
    EXPECT_EQ(twoRows[51].tick, 384u + 36u); // 4.5 slots
}

TEST_F(SongFeelTest, TheMidiFileWritesOwnVelocitiesAndLeavesOutMutedAndUnsoloedNotes) {
    FourHitPattern();
    for (const MuteSoloCase& c : kMuteSoloCases) {
        SCOPED_TRACE(c.what);
        SetMuteSolo(c);
        std::vector<std::pair<int, int>> written;
        for (const TrackNote& note : TrackNotes()) {
            EXPECT_EQ(note.tick, 0u);
            written.emplace_back(note.note, note.velocity);
        }
        EXPECT_EQ(written, c.sounding);
    }
}

} // namespace
