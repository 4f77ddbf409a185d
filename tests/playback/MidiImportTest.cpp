/*
 * Checks how the drum part of a standard MIDI file becomes patterns, rows and a report, and how
 * that result replaces or extends the open song. Tests write events at absolute ticks; TrackOf
 * turns them into a track with deltas, Smf wraps tracks into file bytes, Content parses those, and
 * ImportDrumPart converts the part that FindDrumParts offers. Steps and Row render patterns as
 * text, so that a whole bar compares at once. The tests up to the song fixture look at returned
 * values, while those on the fixture change the shared song, pattern registry and drum set.
 */
#include "playback/MidiImport.h"

#include "platform/io/Archive.h"
#include "playback/MidiFile.h"
#include "songdata/DrumSet.h"
#include "tests/playback/PlaybackFixture.h"
#include "tests/playback/SmfFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

namespace {

using fixtures::Bytes;
using fixtures::Concat;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// One event of a track made in a test, at its absolute tick.
struct Event {
    std::uint64_t tick;
    Bytes bytes; // the event without its delta
};

// Channels count from 1 here and from 0 in the status byte, so channel 10 gives 0x99. The default
// velocity of 100 lies above the split of 97 in kVelocities and makes a strong hit, but it differs
// from the song's 127 and so also counts as the hit's own velocity.
Event Note(std::uint64_t tick, int note, int velocity = 100, int channel = 10) {
    return {tick, Bytes{static_cast<std::uint8_t>(0x90 | (channel - 1)),
                        static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}};
}
// The denominator is a power of two, as the format stores it: (6, 3) is 6/8 and (3, 2) is 3/4.
Event Meter(std::uint64_t tick, int numerator, int denominatorPower) {
    return {tick, Bytes{0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator),
                        static_cast<std::uint8_t>(denominatorPower), 24, 8}};
}
// The format holds the tempo in three big-endian bytes: 600000 us a quarter note becomes 09 27 C0,
// which is 100 beats a minute.
Event Tempo(std::uint64_t tick, std::uint32_t microsPerQuarter) {
    return {tick, Concat({fixtures::Hex("FF 51 03"), fixtures::BigEndian(microsPerQuarter, 3)})};
}

// The track's events in time order with their deltas, closed by the end of track at `end`
// (after the last event when it is earlier).
Bytes TrackOf(std::vector<Event> events, std::uint64_t end = 0) {
    // Tests may list events in any order, but the unsigned deltas below need rising ticks. The
    // sort is stable so that events on one tick keep the order they were listed in, such as a
    // meter before the first note of its bar.
    std::ranges::stable_sort(events, {}, &Event::tick);
    Bytes track;
    std::uint64_t tick = 0;
    for (const Event& event : events) {
        // The delta counts from the event before: notes at ticks 24 and 72 get deltas 24 and 48.
        track = Concat({track, fixtures::Quantity(static_cast<std::uint32_t>(event.tick - tick)),
                        event.bytes});
        tick = event.tick;
    }
    // With the default `end` of 0 the subtraction would wrap below zero after any later event;
    // taking the larger tick gives a delta of 0 instead.
    return Concat(
        {track, fixtures::EndOfTrack(static_cast<std::uint32_t>(std::max(end, tick) - tick))});
}

MidiFileContent Content(const Bytes& file) {
    platform::Archive in = platform::Archive::LoadFromBytes(file);
    return ReadMidiFile(in);
}

// The song's default velocities, 127 and 67, split halfway.
const ImportVelocities kVelocities{127, 67, 97};

// The first drum part of a format-0 file of `events` at 96 ticks per quarter note, imported.
MidiImport Import(std::vector<Event> events, std::uint64_t end = 0) {
    const MidiFileContent content =
        Content(fixtures::Smf(0, 96, {TrackOf(std::move(events), end)}));
    // The file name matters to the tests: its stem becomes the pattern names ("groove 1") and its
    // last component the report's file name. at() throws when no part was found, so such a test
    // fails instead of reading past the end.
    return ImportDrumPart(content, FindDrumParts(content).at(0), kVelocities, "/music/groove.mid");
}

// The pattern as the preset texts write it: per note, its division's steps, "x" strong, "o"
// weak, "." none.
std::map<int, std::string> Steps(const Pattern& pattern) {
    std::map<int, std::string> steps;
    // Slots per step: 3 for division 16, 2 for 24 and 1 for 48, as a measure has 48 slots.
    const int step = pattern.SlotStep();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (const auto& [note, level] : pattern.GetSlot(slot)) {
            // The row comes into being at the note's first hit, so a note without hits has no
            // entry in the map. The resize fills it with "." that once and changes nothing at
            // later hits.
            std::string& row = steps[note];
            row.resize(static_cast<std::size_t>(pattern.division), '.');
            // Slot 12 in division 16 is step 12 / 3 = 4. The integer division would also show a
            // hit lying between two steps at the earlier step.
            row[static_cast<std::size_t>(slot / step)] = level == ACCENT_STRONG ? 'x' : 'o';
        }
    }
    return steps;
}

// A row of Steps: `division` steps, "." but for `marks` (step, mark).
std::string Row(int division, std::initializer_list<std::pair<int, char>> marks) {
    std::string row(static_cast<std::size_t>(division), '.');
    for (const auto& [step, mark] : marks) {
        row[static_cast<std::size_t>(step)] = mark;
    }
    return row;
}

// Ticks at 96 per quarter: a bar of 4/4 is 384, a sixteenth 24, an eighth triplet 32, a slot 8.
constexpr std::uint64_t kBar = 384;

// A slot is 8 ticks, so sixteenths fall on multiples of 3 slots and eighth triplets on multiples
// of 4. Ticks 24 and 32 together are slots 3 and 4, which neither division 16 nor 24 can hold,
// hence 48. In the humanised case each note lies 2 ticks off its sixteenth, and the bar must still
// come out as 16 rather than as a finer division.
TEST(MidiImportTest, EachBarTakesTheDivisionThatFitsItsNotes) {
    const struct {
        const char* what;
        std::vector<Event> events;
        std::int32_t division;
        std::map<int, std::string> steps;
    } cases[] = {
        {"straight sixteenths",
         {Note(0, 36, 120), Note(0, 42, 120), Note(24, 42, 60), Note(48, 42, 120), Note(72, 42, 60),
          Note(96, 38, 127), Note(192, 36, 100), Note(360, 42, 70)},
         16,
         {{36, "x.......x......."}, {38, "....x..........."}, {42, "xoxo...........o"}}},
        {"eighth triplets",
         {Note(0, 51), Note(32, 51, 50), Note(64, 51, 50), Note(96, 51), Note(352, 51, 50)},
         24,
         {{51, Row(24, {{0, 'x'}, {2, 'o'}, {4, 'o'}, {6, 'x'}, {22, 'o'}})}}},
        {"sixteenths and triplets",
         {Note(0, 42), Note(24, 42), Note(32, 38, 60), Note(48, 42)},
         48,
         {{38, Row(48, {{4, 'o'}})}, {42, Row(48, {{0, 'x'}, {3, 'x'}, {6, 'x'}})}}},
        {"sixteenths humanised by up to a third of a slot",
         {Note(2, 36), Note(22, 42, 60), Note(50, 42, 60), Note(96 - 2, 38), Note(382 - 24, 42)},
         16,
         {{36, "x..............."}, {38, "....x..........."}, {42, ".oo............x"}}},
    };
    for (const auto& c : cases) {
        // The events end within the first bar, so exactly one pattern is expected; the ASSERT
        // guards the index below.
        const MidiImport import = Import(c.events);
        ASSERT_EQ(import.patterns.size(), 1u) << c.what;
        EXPECT_EQ(import.patterns[0]->division, c.division) << c.what;
        EXPECT_EQ(Steps(*import.patterns[0]), c.steps) << c.what;
    }
}

TEST(MidiImportTest, NotesNearerTheNextBarGoThereAndNotesOnOneSlotAreOneHit) {
    const MidiImport import = Import({
        Note(0, 36, 60), Note(3, 36, 120), // one slot: one hit, strong as the louder note
        Note(kBar - 3, 38),                // nearer to the next bar's start than to slot 47
        Note(kBar - 5, 42),                // nearer to slot 47: stays
    });

    ASSERT_EQ(import.rows.size(), 2u);
    const Pattern& first = *import.patterns[import.rows[0]];
    const Pattern& second = *import.patterns[import.rows[1]];
    // Tick 379 is 47.4 slots and rounds to slot 47, which is a multiple of neither 3 nor 2, so the
    // bar needs division 48. Tick 381 is 47.6 slots and rounds to 48, which is slot 0 of the next
    // bar.
    EXPECT_EQ(first.division, 48);
    EXPECT_EQ(first.GetAccent(0, 36), ACCENT_STRONG);
    EXPECT_EQ(first.GetAccent(47, 42), ACCENT_STRONG);
    EXPECT_EQ(Steps(second), (std::map<int, std::string>{{38, "x..............."}}));
    // Counts notes, not hits: the two that became one hit both count as placed, and one of them as
    // merged as well.
    EXPECT_EQ(import.report.notesPlaced, 4u);
    EXPECT_EQ(import.report.notesMerged, 1u);
}

TEST(MidiImportTest, VelocitiesAreStrongFromTheSplitOn) {
    EXPECT_EQ(DefaultStrongSplit(127, 67), 97);
    // The halfway point is rounded up, because a velocity at the split is already strong.
    EXPECT_EQ(DefaultStrongSplit(100, 51), 76); // 75.5: a velocity of 76 is nearer to strong

    // The velocities sit on both sides of the two splits tried below, 96 and 97 for the first, 40
    // and 41 for the second.
    const MidiFileContent content = Content(fixtures::Smf(
        0, 96, {TrackOf({Note(0, 36, 97), Note(24, 36, 96), Note(48, 36, 40), Note(72, 36, 41)})}));
    const DrumPart part = FindDrumParts(content).at(0);

    EXPECT_EQ(Steps(*ImportDrumPart(content, part, {127, 67, 97}, "a.mid").patterns[0])[36],
              Row(16, {{0, 'x'}, {1, 'o'}, {2, 'o'}, {3, 'o'}}));
    // Same song velocities, another split: the split passed in decides the level, not the midpoint
    // of the two velocities.
    EXPECT_EQ(Steps(*ImportDrumPart(content, part, {127, 67, 41}, "a.mid").patterns[0])[36],
              Row(16, {{0, 'x'}, {1, 'x'}, {2, 'o'}, {3, 'x'}}));
}

TEST(MidiImportTest, AVelocityTheSongDoesNotPlayTheLevelAtIsKeptAsTheHitsOwn) {
    const MidiImport import = Import({
        Note(0, 36, 127), Note(0, 42, 67), Note(96, 42, 100), Note(192, 42, 30), // bar 1
        Note(kBar, 36, 127), Note(kBar, 42, 67), Note(kBar + 96, 42, 100),
        Note(kBar + 192, 42, 31),                            // bar 2: one velocity differs
        Note(2 * kBar, 38, 50), Note(2 * kBar + 2, 38, 110), // one hit, the louder
    });

    // Bars 1 and 2 differ in one velocity, 30 against 31, and still get separate patterns: a hit's
    // own velocity counts when bars are compared.
    ASSERT_THAT(import.rows, ElementsAre(0, 1, 2));
    const Pattern& first = *import.patterns[0];
    // 0 means that the hit has no velocity of its own and plays at the song's velocity for its
    // level.
    EXPECT_EQ(first.GetVelocity(0, 36), 0); // the song's strong velocity
    EXPECT_EQ(first.GetVelocity(0, 42), 0); // the song's weak velocity
    EXPECT_EQ(first.GetAccent(12, 42), ACCENT_STRONG);
    EXPECT_EQ(first.GetVelocity(12, 42), 100);
    EXPECT_EQ(first.GetAccent(24, 42), ACCENT_WEAK);
    EXPECT_EQ(first.GetVelocity(24, 42), 30);
    EXPECT_EQ(import.patterns[1]->GetVelocity(24, 42), 31);
    // Ticks 0 and 2 of the bar share slot 0. The louder note, 110, gives both the level and the
    // velocity; the 50 alone would have been weak.
    EXPECT_EQ(import.patterns[2]->GetAccent(0, 38), ACCENT_STRONG);
    EXPECT_EQ(import.patterns[2]->GetVelocity(0, 38), 110);
    // 100 and 30 in bar 1, 100 and 31 in bar 2, and 110 in bar 3. The merged 50 is not counted.
    EXPECT_EQ(import.report.hitsWithOwnVelocity, 5u);
}

TEST(MidiImportTest, IdenticalBarsShareAPatternNamedAfterTheFileAndItsFirstBar) {
    // `bar` counts from 0, while the pattern names count from 1. The snare note alone tells one
    // groove from another.
    const auto groove = [](std::uint64_t bar, int snare) {
        return std::vector<Event>{Note(bar * kBar, 36), Note(bar * kBar + 192, snare)};
    };
    std::vector<Event> events;
    // Bar 4 is left out, which makes a silent bar between two that have notes.
    for (const auto& [bar, snare] : {std::pair{0, 38}, {1, 38}, {2, 40}, {3, 38}, {5, 40}}) {
        const auto barEvents = groove(static_cast<std::uint64_t>(bar), snare);
        events.insert(events.end(), barEvents.begin(), barEvents.end());
    }

    const MidiImport import = Import(events);

    // Patterns are numbered by first appearance. The silent bar takes a row and a pattern like any
    // other, so the bars after it keep their place.
    EXPECT_THAT(import.rows, ElementsAre(0, 0, 1, 0, 2, 1)); // bar 5 is empty
    ASSERT_EQ(import.patterns.size(), 3u);
    EXPECT_EQ(import.patterns[0]->GetName(), "groove 1");
    // Named after bar index 2, the first with snare 40, counted from 1. Its second use in the last
    // bar does not change the name.
    EXPECT_EQ(import.patterns[1]->GetName(), "groove 3");
    EXPECT_EQ(import.patterns[2]->GetName(), "groove 5");
    EXPECT_EQ(import.patterns[2]->HitCount(), 0u);
    EXPECT_EQ(import.report.bars, 6u);
    EXPECT_EQ(import.report.patterns, 3u);
}

TEST(MidiImportTest, PatternNamesHoldOnlyWhatTheSongFileCanHold) {
    const MidiFileContent content = Content(fixtures::Smf(0, 96, {TrackOf({Note(0, 36)})}));
    const DrumPart part = FindDrumParts(content).at(0);
    const auto name = [&](const std::string& file) {
        return ImportDrumPart(content, part, kVelocities, file).patterns.at(0)->GetName();
    };

    EXPECT_EQ(name("/music/ドラム～Beat.mid"), "ドラム～Beat 1");
    // One underscore stands for each character that cannot be held, not for each byte: the two
    // characters replaced here take two and three bytes in UTF-8.
    EXPECT_EQ(name("/music/café✓.mid"), "caf__ 1");
    // Bytes that are not valid UTF-8, a stray 0xFF and a lead byte without its continuation,
    // become one underscore each.
    EXPECT_EQ(name("/music/\xFFraw\xC3.mid"), "_raw_ 1");
}

TEST(MidiImportTest, TheSongEndsWithTheLastNoteOrAtAnEndOfTrackOnALaterBarLine) {
    // The end of track lies exactly on the line after bar 2, so the silent second bar is part of
    // the song.
    EXPECT_EQ(Import({Note(0, 36)}, 2 * kBar).rows.size(), 2u);
    // 8 ticks short of the bar line, the end of track adds nothing and the last note decides.
    EXPECT_EQ(Import({Note(0, 36)}, 2 * kBar - 8).rows.size(), 1u);
    // This bar line closes the first bar; no second one has begun.
    EXPECT_EQ(Import({Note(0, 36)}, kBar).rows.size(), 1u);
}

TEST(MidiImportTest, BarsOfOtherMetersAreSpreadOverOneMeasure) {
    const MidiImport import = Import({
        Meter(0, 3, 2),
        Note(0, 36),
        Note(96, 42, 60),
        Note(192, 42, 60), // 3/4: 288 ticks
        Note(288, 36),
        Note(288 + 48, 42, 60), // eighths
        Meter(576, 6, 3),
        Note(576, 36),
        Note(576 + 144, 38), // 6/8: 288 ticks
        Meter(864, 4, 2),
        Note(864, 36),
    });

    ASSERT_EQ(import.rows.size(), 4u);
    const Pattern& waltz = *import.patterns[import.rows[0]];
    // A 3/4 bar has 288 ticks, so a slot is 6 ticks here instead of 8: ticks 96 and 192 land on
    // slots 16 and 32. Both are multiples of 2 but not of 3, hence division 24.
    EXPECT_EQ(waltz.division, 24); // the beats on slots 0, 16 and 32, as the waltz preset has them
    EXPECT_EQ(waltz.GetAccent(16, 42), ACCENT_WEAK);
    EXPECT_EQ(waltz.GetAccent(32, 42), ACCENT_WEAK);
    // 48 ticks into the second 3/4 bar is 48 / 6 = slot 8.
    EXPECT_EQ(import.patterns[import.rows[1]]->GetAccent(8, 42), ACCENT_WEAK);
    // The middle of the 6/8 bar, 144 of its 288 ticks, is slot 24.
    EXPECT_EQ(import.patterns[import.rows[2]]->GetAccent(24, 38), ACCENT_STRONG);
    EXPECT_EQ(import.patterns[import.rows[3]]->division, 16);
    // Bars are counted per meter, and 4/4 is not listed.
    EXPECT_THAT(import.report.meters, ElementsAre(std::pair<std::string, std::size_t>{"3/4", 2},
                                                  std::pair<std::string, std::size_t>{"6/8", 1}));
}

TEST(MidiImportTest, TheDrumPartIsChannel10OfAllTracksElseTheChannelWithMostPercussionNotes) {
    // The event carries its own delta of 0, so it can stand before a finished track without
    // shifting the deltas that follow.
    const Bytes name = fixtures::Hex("00 FF 03 05 44 72 75 6D 73"); // "Drums"
    // Both tracks have notes on channel 10, and the second also has one on channel 1, which must
    // be left out and counted as another part's.
    const MidiFileContent twoDrumTracks = Content(fixtures::Smf(
        1, 96,
        {TrackOf({Note(0, 36), Note(kBar, 36)}), TrackOf({Note(192, 38), Note(5, 60, 90, 1)})}));
    const std::vector<DrumPart> channel10 = FindDrumParts(twoDrumTracks);
    ASSERT_EQ(channel10.size(), 1u);
    EXPECT_EQ(channel10[0].description, "チャンネル10");
    const MidiImport both = ImportDrumPart(twoDrumTracks, channel10[0], kVelocities, "two.mid");
    // The first bar holds note 36 of track 1 and note 38 of track 2, which shows that the part
    // gathers the channel across tracks.
    EXPECT_EQ(both.patterns[both.rows[0]]->HitCount(), 2u);
    EXPECT_FALSE(both.report.partByMostNotes);
    EXPECT_EQ(both.report.notesOfOtherParts, 1u);

    // Without channel 10 each pair of track and channel is a part of its own. Note 20 is no
    // percussion note, so channel 2 counts two against the three of channel 1; were it counted,
    // the two would tie.
    const MidiFileContent noChannel10 = Content(
        fixtures::Smf(1, 96,
                      {TrackOf({Note(0, 40, 90, 2), Note(96, 45, 90, 2), Note(1, 20, 90, 2)}),
                       Concat({name, TrackOf({Note(0, 36, 100, 1), Note(96, 38, 100, 1),
                                              Note(192, 36, 100, 1), Note(0, 60, 100, 3)})})}));
    const std::vector<DrumPart> parts = FindDrumParts(noChannel10);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].description, "トラック2「Drums」のチャンネル1");
    EXPECT_EQ(parts[0].percussionNotes, 3u);
    EXPECT_EQ(parts[1].description, "トラック1のチャンネル2");
    EXPECT_EQ(parts[2].description, "トラック2「Drums」のチャンネル3");
    const MidiImport drums = ImportDrumPart(noChannel10, parts[0], kVelocities, "band.mid");
    EXPECT_EQ(drums.report.notesPlaced, 3u);
    // The three notes of channel 2, note 20 among them, and the one of channel 3.
    EXPECT_EQ(drums.report.notesOfOtherParts, 4u);
    EXPECT_THAT(drums.report.Lines(),
                ::testing::Contains("ドラムのパート以外の音4個は取り込んでいません。"));
    EXPECT_THAT(drums.report.Lines()[1],
                HasSubstr("チャンネル10の音がないため、打楽器の音域の音が最も多いトラック2「Drums」"
                          "のチャンネル1を取り込みました。"));
}

TEST(MidiImportTest, TheReportGivesTheFigures) {
    const MidiImport import = Import({
        Tempo(0, 600000), // 100 beats a minute
        Note(0, 36),
        Note(25, 42, 60),
        Note(46, 42, 60), // moved by 1 and 2 ticks
        Note(96, 38),
        Note(96, 38, 50), // one hit
        Note(100, 30),
        Note(200, 90), // not in the table
        Tempo(kBar, 500000),
        Tempo(2 * kBar, 500000),
        Tempo(3 * kBar, 400000),
        Meter(kBar, 3, 2),
        Note(kBar, 36),
    });
    const ImportReport& report = import.report;

    EXPECT_EQ(report.fileName, "groove.mid");
    // The 3/4 meter from tick 384 puts the next bar lines at 672, 960 and 1248. The last tempo
    // event moves the end of track to 1152, which is on none of them, so no silent bars are added.
    EXPECT_EQ(report.bars, 2u);
    EXPECT_EQ(report.patterns, 2u);
    // Five in bar 1, the merged 38 included, and one in bar 2. Notes 30 and 90 are counted as
    // outside the table instead.
    EXPECT_EQ(report.notesPlaced, 6u);
    EXPECT_EQ(report.notesMerged, 1u);
    EXPECT_EQ(report.notesMoved, 2u);
    EXPECT_DOUBLE_EQ(report.largestShiftMs, 2 * 600.0 / 96); // 2 ticks at 600000 us a quarter
    EXPECT_EQ(report.notesOutsideTable, 2u);
    // Three strong hits at 100 instead of 127 and two weak ones at 60 instead of 67. The two notes
    // on tick 96 make one hit, with the louder velocity.
    EXPECT_EQ(report.hitsWithOwnVelocity, 5u);
    EXPECT_EQ(import.tempo, 100);
    // The event at 2 * kBar repeats 500000 and changes nothing. The one at 3 * kBar counts
    // although it comes after the last imported bar.
    EXPECT_EQ(report.tempoChanges, 2u);
    EXPECT_EQ(report.firstChangeBar, 2u);
    // Compares the complete list, so both the order of the lines and the absence of further ones
    // are checked.
    EXPECT_THAT(report.Lines(),
                ElementsAre("groove.mid から2小節、パターン2個、音6個を取り込みました。",
                            "クオンタイズで音2個の位置を動かしました（最大12.5ミリ秒）。",
                            "曲の強弱の音量と違うベロシティの音5個は、そのベロシティのまま取り込み"
                            "ました。",
                            "同じ位置に重なった同じ楽器の音1個は1つにまとめました。",
                            "打楽器の表にない音2個は取り込んでいません。",
                            "3/4拍子の1小節は、拍を1小節に広げて取り込みました。",
                            "途中のテンポの変更2回（最初は2小節目の120）は取り込んでいません。"));
    EXPECT_EQ(report.Summary().find('\n'), std::string::npos);
}

TEST(MidiImportTest, TheTempoIsTheFilesFirstRoundedIntoTheRangeTheProgramAccepts) {
    // 60000000 / 93 truncates to 645161, whose tempo is a hair above 93; that must pass as 93
    // without a rounding notice. 510638 gives 117.5 and is rounded to 118, while 200 and 40 beats
    // a minute are cut to the limits of 180 and 60.
    const struct {
        std::uint32_t micros;
        std::int32_t tempo;
        const char* says;
    } cases[] = {
        {500000, 120, nullptr},
        {60000000 / 93, 93, nullptr}, // as the export writes 93
        {510638, 118, "ファイルのテンポ117.5を118に丸めました。"},
        {300000, 180, "ファイルのテンポ200は設定できる範囲を越えるため、180にしました。"},
        {1500000, 60, "ファイルのテンポ40は設定できる範囲を越えるため、60にしました。"},
    };
    for (const auto& c : cases) {
        // Velocity 127 is the song's own strong velocity, so the report has no line about
        // velocities, and a tempo without a notice leaves just the headline.
        const MidiImport import = Import({Tempo(0, c.micros), Note(0, 36, 127)});
        EXPECT_EQ(import.tempo, c.tempo) << c.micros;
        const std::vector<std::string> lines = import.report.Lines();
        if (c.says == nullptr) {
            EXPECT_EQ(lines.size(), 1u) << c.micros;
        } else {
            EXPECT_THAT(lines, ::testing::Contains(std::string(c.says))) << c.micros;
        }
    }
    EXPECT_EQ(Import({Note(0, 36)}).tempo, 120); // no tempo event: the format's 120
}

TEST(MidiImportTest, FilesWithNothingToPlaceOrTooManyBarsAreRefused) {
    // Returns the message of the refusal, or an empty string when the import went through. An
    // exception of another type is not caught and fails the test.
    const auto refusal = [](const Bytes& file) {
        try {
            const MidiFileContent content = Content(file);
            const std::vector<DrumPart> parts = FindDrumParts(content);
            // A file without any part is still imported, with an empty DrumPart, to check that
            // ImportDrumPart itself refuses it.
            ImportDrumPart(content, parts.empty() ? DrumPart{} : parts[0], kVelocities, "a.mid");
            return std::string();
        } catch (const MidiFileError& failure) {
            return std::string(failure.what());
        }
    };
    // The first tick of the last bar allowed. A note here must pass, and one a bar later must not.
    const std::uint64_t lastBar = (kMaxImportBars - 1) * kBar;

    EXPECT_EQ(refusal(fixtures::Smf(0, 96, {TrackOf({Note(0, 20), Note(0, 90)})})),
              "取り込める打楽器の音がありません。");
    EXPECT_EQ(refusal(fixtures::Smf(0, 96, {TrackOf({})})), "取り込める打楽器の音がありません。");
    EXPECT_EQ(refusal(fixtures::Smf(0, 96, {TrackOf({Note(lastBar, 36)})})), "");
    EXPECT_EQ(refusal(fixtures::Smf(0, 96, {TrackOf({Note(lastBar + kBar, 36)})})),
              "小節が多すぎます（10万小節まで）。");
    // By its tick this note is still in the last allowed bar, but it is nearer to the next bar
    // line, so the limit has to be checked after rounding.
    EXPECT_EQ(refusal(fixtures::Smf(0, 96, {TrackOf({Note(lastBar + kBar - 1, 36)})})),
              "小節が多すぎます（10万小節まで）。"); // moved into the bar after the last
    // At 1 tick per quarter note a 7/8 bar would last 3.5 ticks, so its bar lines fall on no whole
    // tick.
    EXPECT_EQ(refusal(fixtures::Smf(0, 1, {TrackOf({Meter(0, 7, 3), Note(0, 36)})})),
              "7/8拍子の小節は、このファイルの時間の単位では分けられません。");
}

class MidiImportSongTest : public SongDataTest {};

TEST_F(MidiImportSongTest, AnExportedSongImportsAsTheSamePatternsRowsAndTempo) {
    // The import derives a pattern's division from where the hits lie, so the hits of patterns 0
    // to 2 are chosen to need exactly the division set: slots 0, 12 and 45 fit 16, slots 4 and 46
    // need 24, slots 3 and 4 need 48.
    const auto patterns = fixtures::RegisterPatterns({0, 1, 2, 3});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    patterns[0]->SetAccent(12, 38, ACCENT_WEAK);
    patterns[0]->SetAccent(45, 42, ACCENT_STRONG);
    // A velocity other than the song's two must survive the trip through the file as the hit's
    // own.
    patterns[0]->SetVelocity(45, 42, 112);
    patterns[1]->division.Set(SongDataLock(), 24);
    for (int slot = 0; slot < kSlotCount; slot += 4) {
        // Strong on slots 0, 16 and 32, weak on the nine other slots visited.
        patterns[1]->SetAccent(slot, 51, slot % 16 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
    }
    patterns[1]->SetAccent(46, 38, ACCENT_STRONG);
    patterns[2]->division.Set(SongDataLock(), 48);
    patterns[2]->SetAccent(0, 49, ACCENT_STRONG);
    patterns[2]->SetAccent(3, 36, ACCENT_WEAK);
    patterns[2]->SetAccent(4, 36, ACCENT_WEAK);
    patterns[2]->SetAccent(47, 81, ACCENT_STRONG);
    // pattern 3 stays empty: a silent bar in the middle of the song
    fixtures::SetRows(GetSong(), {0, 1, 0, 3, 2, 1});
    GetSong().tempo.Set(SongDataLock(), 93);
    // Copies of the patterns, row by row, because the song data is destroyed before the
    // comparison.
    std::vector<Pattern> rows;
    for (const SongEntry& entry : GetSong().entries) {
        rows.push_back(*GetPatternRegistry().FindPattern(entry.patternId));
    }
    const fixtures::ScratchFolder folder;
    ASSERT_TRUE(WriteMidiFile(GetSong(), folder / "song.mid"));
    // Empties the song data so that what is compared below can come from the file alone.
    DestroySongData();

    const MidiFileContent content = ReadMidiFile(folder / "song.mid");
    ReplaceSongData(
        ImportDrumPart(content, FindDrumParts(content).at(0), kVelocities, folder / "song.mid"));

    EXPECT_EQ(GetSong().tempo, 93);
    ASSERT_EQ(GetSong().entries.size(), rows.size());
    // Compares by row, not by id: the import numbers patterns by first appearance, so the silent
    // pattern 3 comes back as 2 and pattern 2 as 3.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const PatternPtr imported =
            GetPatternRegistry().FindPattern(GetSong().entries[row].patternId);
        ASSERT_NE(imported, nullptr) << row;
        EXPECT_EQ(imported->division, rows[row].division) << row;
        EXPECT_EQ(Steps(*imported), Steps(rows[row])) << row;
        EXPECT_THAT(imported->OwnVelocities(), ElementsAreArray(rows[row].OwnVelocities())) << row;
    }
    // Six rows but four patterns: the bars that occur twice are shared again.
    EXPECT_EQ(GetPatternRegistry().Patterns().size(), 4u);
    EXPECT_THAT(GetSong().entries[0], (SongEntry{0, ""}));
}

TEST_F(MidiImportSongTest, ReplacingGivesTheDefaultDrumSetWithTheUsedInstrumentsAfterItsRows) {
    // The tempo, patterns, rows and drum set given here are all unlike the import's, so any that
    // outlived the replacement would show.
    GetSong().tempo.Set(SongDataLock(), 150);
    fixtures::RegisterPatterns({0, 1});
    fixtures::SetRows(GetSong(), {0, 1});
    GetDrumSet().instruments = {FindDrumInstrument(56)};

    ReplaceSongData(
        Import({Note(0, 81), Note(0, 36), Note(24, 54), Note(48, 37), Tempo(0, 600000)}));

    std::vector<int> notes;
    for (const DrumInstrument* instrument : GetDrumSet().instruments) {
        notes.push_back(instrument->note);
    }
    // The first nine are the default set, which already has 36. The other notes used follow in
    // rising order, 37, 54, 81, although the file has 81 first.
    EXPECT_THAT(notes, ElementsAre(49, 51, 46, 42, 50, 48, 38, 41, 36, 37, 54, 81));
    EXPECT_EQ(GetSong().tempo, 100);
    EXPECT_THAT(GetSong().entries, ElementsAre(SongEntry{0, ""}));
    ASSERT_EQ(GetPatternRegistry().Patterns().size(), 1u);
    EXPECT_EQ(GetPatternRegistry().FindPattern(0)->GetName(), "groove 1");
}

TEST_F(MidiImportSongTest, AddingPutsThePatternsUnderFreeIdsAndAppendsTheRows) {
    // Leaves id 2 free between used ones, to show that gaps are filled before ids after the last
    // are taken.
    const auto existing = fixtures::RegisterPatterns({0, 1, 3});
    fixtures::SetRows(GetSong(), {3, 0});
    GetSong().tempo.Set(SongDataLock(), 150);
    GetDrumSet().instruments = {FindDrumInstrument(38)};
    // Bars 1 and 4 are alike, so four rows use three new patterns.
    const MidiImport import = Import({Note(0, 36), Note(0, 38), Note(kBar, 42), Note(2 * kBar, 38),
                                      Note(3 * kBar, 36), Note(3 * kBar, 38)});

    // The plan is made from the registry and drum set as they are now, so it has to be applied
    // before either changes.
    const SongAddition addition = PlanAddition(import, GetPatternRegistry(), GetDrumSet());
    AddToSongData(addition);

    // The three new patterns get ids 2, 4 and 5. The imported rows 0, 1, 2, 0 are translated to
    // these and follow the two existing rows.
    EXPECT_THAT(GetSong().entries,
                ElementsAre(SongEntry{3, ""}, SongEntry{0, ""}, SongEntry{2, ""}, SongEntry{4, ""},
                            SongEntry{5, ""}, SongEntry{2, ""}));
    // The same object as before, not a copy: adding leaves the existing pattern in place.
    EXPECT_EQ(GetPatternRegistry().FindPattern(3), existing[2]);
    EXPECT_EQ(GetPatternRegistry().FindPattern(4)->GetName(), "groove 2");
    EXPECT_EQ(GetSong().tempo, 150); // the open song keeps its tempo
    std::vector<int> notes;
    for (const DrumInstrument* instrument : GetDrumSet().instruments) {
        notes.push_back(instrument->note);
    }
    // 38 was there already and is neither moved nor repeated; the instruments it lacked come after
    // it.
    EXPECT_THAT(notes, ElementsAre(38, 36, 42));
}

} // namespace
