/*
 * Checks the MIDI export at three levels: AppendPatternEvents turns one pattern into events,
 * BuildMidiTrack strings the song's rows together between a fixed start and end, and WriteMidiFile
 * adds the headers and puts the result on disk. The tests share one time scale: a pattern is 48
 * slots of 8 ticks, 384 in all, at 96 ticks per quarter note. Ticks without an event are carried
 * from pattern to pattern and end up in the delta of the next hit. The last tests have other
 * programs read the files, so that a misreading shared by the exporter and the expected bytes
 * would show.
 */
#include "playback/MidiFile.h"

#include "tests/playback/PlaybackFixture.h"

#include <cstdio>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Repeat;

// Track items 1 to 3 for tempo 120: GM System On, 4/4, 500000 microseconds per quarter.
const Bytes kTrackStart = Hex("00 F0 05 7E 7F 09 01 F7  00 FF 58 04 04 02 18 08 "
                              "00 FF 51 03 07 A1 20");
// Items 5 and 6: a note-on 128 ticks after the last event, and the end of the track.
const Bytes kTrackEnd = Hex("81 00 99 00 00  00 FF 2F 00");

class MidiFileTest : public SongDataTest {
protected:
    // Builds the track from the current song and registry, so a test has to set up both before
    // calling it. The result has no chunk header; it begins directly with the bytes of
    // kTrackStart.
    Bytes Track() {
        Bytes bytes;
        BuildMidiTrack(bytes, GetSong(), GetPatternRegistry());
        return bytes;
    }

    fixtures::ScratchFolder folder_;
};

// 14 bytes of file header, 8 of track header and 32 of track: 23 for kTrackStart and 9 for
// kTrackEnd. That 32 is the 20 hex in the track's length field.
TEST_F(MidiFileTest, EmptySongIsA54ByteFile) {
    const auto path = folder_ / "empty.mid";

    ASSERT_TRUE(WriteMidiFile(GetSong(), path));

    EXPECT_EQ(fixtures::ReadFile(path),
              Concat({Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60  4D 54 72 6B 00 00 00 20"),
                      kTrackStart, kTrackEnd}));
}

TEST_F(MidiFileTest, TempoEventHoldsMicrosecondsPerQuarterNote) {
    GetSong().tempo.Set(SongDataLock(), 180);

    const Bytes track = Track();

    // The tempo event follows two events of 8 bytes each, hence offset 16. 60000000 / 180 is
    // 333333 with the fraction dropped, which is 05 16 15.
    EXPECT_EQ(Bytes(track.begin() + 16, track.begin() + 23), Hex("00 FF 51 03 05 16 15"));
}

TEST_F(MidiFileTest, WorkedExampleGivesThe49ByteTrack) {
    const PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    pattern->SetAccent(16, 42, ACCENT_WEAK);
    fixtures::SetRows(GetSong(), {0});

    const Bytes track = Track();

    // Each hit is a note-off and then a note-on of the same note, so a note still sounding is
    // ended before it is struck again. Slot 16 is 16 * 8 = 128 ticks, written 81 00. The closing
    // note-on comes 128 ticks after the last hit, not at the end of the pattern.
    EXPECT_EQ(track,
              Concat({kTrackStart, Hex("00 89 24 00 00 99 24 7F  81 00 89 2A 00 00 99 2A 43"),
                      kTrackEnd}));
    EXPECT_EQ(track.size(), 49u);
}

TEST_F(MidiFileTest, HitsOfOneSlotShareOneDelta) {
    Pattern pattern;
    for (std::uint16_t note : {36, 38, 42}) {
        pattern.SetAccent(2, note, note == 38 ? ACCENT_WEAK : ACCENT_STRONG);
    }
    Bytes bytes;

    // The 5 is time left over from before this pattern: slot 2 starts at 5 + 2 * 8 = 21 ticks, 15
    // in hex. The return value is what the next pattern has to be given in turn, counted from the
    // last hit.
    const std::uint64_t pending = AppendPatternEvents(bytes, pattern, 5, GetSong());

    EXPECT_EQ(bytes, Hex("15 89 24 00 00 99 24 7F  00 89 26 00 00 99 26 43 "
                         "00 89 2A 00 00 99 2A 7F"));
    EXPECT_EQ(pending, 46u * 8); // slots 2 to 47
}

TEST_F(MidiFileTest, EmptyPatternAdds384TicksBeforeTheNextHit) {
    Bytes bytes;
    // With no hit to carry the time, nothing is written and the pattern's length is added to the
    // gap: 10 + 384 = 394.
    EXPECT_EQ(AppendPatternEvents(bytes, Pattern(), 10, GetSong()), 394u);
    EXPECT_TRUE(bytes.empty());

    const auto patterns = fixtures::RegisterPatterns({0, 1});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    fixtures::SetRows(GetSong(), {0, 1, 0});

    // 384 ticks of the first pattern and 384 of the empty one: 768 = 86 00.
    EXPECT_EQ(Track(),
              Concat({kTrackStart, Hex("00 89 24 00 00 99 24 7F  86 00 89 24 00 00 99 24 7F"),
                      kTrackEnd}));
}

// A variable-length quantity holds at most 2^28 - 1; longer gaps are bridged by empty text
// events (FF 01 00) every 2^28 - 1 ticks.
TEST_F(MidiFileTest, GapsTooLongForOneDeltaAreSplitByEmptyTextEvents) {
    const Bytes bridge = Hex("FF FF FF 7F  FF 01 00");
    // A bridge uses up 2^28 - 1 ticks and the rest goes into the hit's own delta: 2^28 leaves 1,
    // 2^29 + 5 leaves 7 after two bridges, and 2^32 + 8 leaves 24, or 18 hex, after sixteen.
    const struct {
        std::uint64_t gap;
        Bytes delta;
    } cases[] = {
        {(1u << 28) - 1, Hex("FF FF FF 7F")},
        {1u << 28, Concat({bridge, Hex("01")})},
        {(1u << 29) + 5, Concat({bridge, bridge, Hex("07")})},
        {(1ull << 32) + 8, Concat({Repeat(bridge, 16), Hex("18")})}, // past 32 bits
    };
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    for (const auto& c : cases) {
        Bytes bytes;

        AppendPatternEvents(bytes, pattern, c.gap, GetSong());

        EXPECT_EQ(bytes, Concat({c.delta, Hex("89 24 00 00 99 24 7F")})) << c.gap;
    }
}

TEST_F(MidiFileTest, HitOnASlotThePlayerSkipsIsExported) {
    Pattern pattern; // division 16: the player plays slots 0, 3, ...
    pattern.SetAccent(1, 38, ACCENT_STRONG);
    Bytes bytes;

    AppendPatternEvents(bytes, pattern, 0, GetSong());

    // The export goes by the slot alone: slot 1 is 8 ticks in, whatever the division.
    EXPECT_EQ(bytes, Hex("08 89 26 00 00 99 26 7F"));
}

TEST_F(MidiFileTest, MissingPatternsAreSkippedAndTheStartRowDoesNotMatter) {
    const auto patterns = fixtures::RegisterPatterns({3, 5});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    patterns[1]->SetAccent(0, 38, ACCENT_WEAK);
    // Pattern 7 is not registered. Unlike an empty pattern, a missing one takes no time, so the
    // second hit comes 384 ticks after the first, written 83 00, and not 768.
    fixtures::SetRows(GetSong(), {3, 7, 5});
    GetSong().playStartRow.Set(SongDataLock(), 2);

    EXPECT_EQ(Track(),
              Concat({kTrackStart, Hex("00 89 24 00 00 99 24 7F  83 00 89 26 00 00 99 26 43"),
                      kTrackEnd}));
}

TEST_F(MidiFileTest, DamagedValuesNeverLeaveTheMidiDataRange) {
    Song& song = GetSong();
    song.strongVelocity.Set(SongDataLock(), 300);
    song.weakVelocity.Set(SongDataLock(), -1);
    Pattern pattern;
    pattern.SetAccent(0, 200, ACCENT_STRONG); // not a MIDI note: its delta passes on
    pattern.SetAccent(0, 42, ACCENT_WEAK);
    pattern.SetAccent(1, 36, ACCENT_STRONG);
    Bytes bytes;

    AppendPatternEvents(bytes, pattern, 4, song);

    // Velocity 300 becomes 127 and -1 becomes 0. Note 200 leaves no bytes, and the gap of 4 is
    // found on note 42.
    EXPECT_EQ(bytes, Hex("04 89 2A 00 00 99 2A 00  08 89 24 00 00 99 24 7F"));
}

// The export runs on the thread that makes every change, so it needs no lock and a play,
// which holds the lock for each step, never waits for it.
TEST_F(MidiFileTest, TrackIsBuiltWhileAnotherThreadHoldsTheSongDataLock) {
    const PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    fixtures::SetRows(GetSong(), {0, 0});
    const Song& song = GetSong();
    const PatternRegistry& patterns = GetPatternRegistry();
    std::promise<void> held;
    // The two promises fix the order: held is set once the player owns the lock, and built only
    // after the track is done. The build therefore runs entirely while the lock is taken.
    std::promise<void> built;
    bool builtWhileHeld = false;
    std::thread player([&] {
        std::lock_guard lock(SongDataMutex());
        held.set_value();
        // A build that waits for the lock fails here instead of hanging.
        builtWhileHeld =
            built.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    });
    held.get_future().wait();

    Bytes bytes;
    BuildMidiTrack(bytes, song, patterns);
    built.set_value();
    // The join has to come before builtWhileHeld is read, as the player thread writes it without
    // other synchronization.
    player.join();

    EXPECT_TRUE(builtWhileHeld);
    EXPECT_EQ(bytes,
              Concat({kTrackStart, Hex("00 89 24 00 00 99 24 7F  83 00 89 24 00 00 99 24 7F"),
                      kTrackEnd}));
}

TEST_F(MidiFileTest, FailedWriteReturnsFalseAndLeavesNothingBehind) {
    EXPECT_FALSE(WriteMidiFile(GetSong(), folder_ / "missing" / "song.mid"));

    // A folder where the file should go cannot be replaced by it.
    const auto taken = folder_ / "taken.mid";
    std::filesystem::create_directory(taken);
    // The file inside shows afterwards that the failed write neither removed nor emptied the
    // folder.
    fixtures::WriteText(taken / "inside", "kept");

    EXPECT_FALSE(WriteMidiFile(GetSong(), taken));
    // The exact list also rules out a leftover temporary file and a newly created "missing"
    // folder.
    EXPECT_THAT(folder_.Names(), ::testing::ElementsAre("taken.mid"));
    EXPECT_EQ(fixtures::ReadText(taken / "inside"), "kept");
}

// Runs a command and returns what it printed; fails the test when it does not succeed.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    // A line longer than the buffer arrives in pieces, which the appending joins again. Reading to
    // the end comes before pclose, which waits for the command and yields its exit status.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// What mido saw in the file at `arguments` (see read_midi_file.py), one line each.
std::vector<std::string> ReadWithOtherSoftware(const std::string& arguments) {
    std::istringstream lines(RunCommand(std::string(VORREL_SYSTEM_PYTHON) +
                                        " " VORREL_READ_MIDI_SCRIPT " " + arguments));
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        seen.push_back(line);
    }
    return seen;
}

TEST_F(MidiFileTest, ExportedFileIsReadAndPlayedByOtherSoftware) {
    const PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    pattern->SetAccent(16, 42, ACCENT_WEAK);
    fixtures::SetRows(GetSong(), {0, 0});
    const auto path = folder_ / "song.mid";
    ASSERT_TRUE(WriteMidiFile(GetSong(), path));

    const std::vector<std::string> seen =
        ReadWithOtherSoftware(path.string() + " " + (folder_ / "song.wav").string());

    // Fourteen lines for the header and events, then one for the rendered sound. This must stop
    // the test on a mismatch, because the code below takes the last line apart.
    ASSERT_EQ(seen.size(), 15u) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.end() - 1),
              (std::vector<std::string>{
                  "format 0 tracks 1 ticks 96", "0 sysex 7E 7F 09 01", "0 time_signature 4 4 24 8",
                  "0 set_tempo 500000", "0 note_off 9 36 0", "0 note_on 9 36 127",
                  "128 note_off 9 42 0", "128 note_on 9 42 67", "384 note_off 9 36 0",
                  "384 note_on 9 36 127", "512 note_off 9 42 0", "512 note_on 9 42 67",
                  "640 note_on 9 0 0", "640 end_of_track"}));
    // Skips the five characters in front of the number on the last line.
    const int peak = std::stoi(seen.back().substr(5));
    EXPECT_GT(peak, 1000) << "timidity rendered silence";
}

TEST_F(MidiFileTest, OtherSoftwareReadsASplitGapAsItsWholeLength) {
    const auto patterns = fixtures::RegisterPatterns({0, 1});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    // The last hit also waits out the first row, hence one measure more than there are empty rows:
    // 699051 * 384 = 268435584.
    constexpr std::size_t kEmptyRows = 699050; // 699051 measures of 384 ticks: 2^28 + 128
    {
        // The lock covers only the change to the rows and is released before the export starts.
        std::lock_guard lock(SongDataMutex());
        std::vector<SongEntry>& rows = GetSong().entries;
        rows.assign(kEmptyRows + 2, SongEntry{1, ""});
        rows.front().patternId = 0;
        rows.back().patternId = 0;
    }
    const auto path = folder_ / "long.mid";
    ASSERT_TRUE(WriteMidiFile(GetSong(), path));

    const std::vector<std::string> seen = ReadWithOtherSoftware(path.string()); // no rendering

    // Skips the format, system exclusive, meter and tempo lines. The bridge sits at 2^28 - 1 =
    // 268435455, and the remaining 129 ticks lead to the second hit at 268435584; the closing note
    // follows 128 ticks later.
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 4, seen.end()),
              (std::vector<std::string>{"0 note_off 9 36 0", "0 note_on 9 36 127", "268435455 text",
                                        "268435584 note_off 9 36 0", "268435584 note_on 9 36 127",
                                        "268435712 note_on 9 0 0", "268435712 end_of_track"}))
        << ::testing::PrintToString(seen);
}

} // namespace
