/*
 * Builds Standard MIDI Files byte by byte in memory and checks what ReadMidiFile makes of them, or
 * the message it refuses them with. Read wraps the bytes in an Archive and returns the content;
 * Refusal calls Read and turns a MidiFileError into its text, so one table can pair damaged files
 * with their messages. Notes reduces the content to plain values that compare as a whole list. The
 * last test hands over paths instead, to cover errors that arise before any byte is parsed.
 */
#include "playback/MidiFileReader.h"

#include "platform/io/Archive.h"
#include "tests/playback/SmfFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Smf;

MidiFileContent Read(const Bytes& bytes) {
    platform::Archive in = platform::Archive::LoadFromBytes(bytes);
    return ReadMidiFile(in);
}

// The reason the file is refused with; empty when it reads.
std::string Refusal(const Bytes& bytes) {
    // Only a MidiFileError becomes text. An exception of another type leaves the helper and fails
    // the test, so it cannot pass for a refusal.
    try {
        Read(bytes);
        return {};
    } catch (const MidiFileError& failure) {
        return failure.what();
    }
}

// The values compared for each note. The defaulted == lets EXPECT_EQ compare whole vectors, and
// the aggregate form lets expectations be written as brace lists in this field order.
struct Note {
    std::uint64_t tick;
    int track;
    int channel;
    int note;
    int velocity;
    bool operator==(const Note&) const = default;
};

// Keeps the reader's order, so comparing the result checks the sorting as well as the notes.
std::vector<Note> Notes(const MidiFileContent& content) {
    std::vector<Note> notes;
    for (const MidiNote& n : content.notes) {
        notes.push_back({n.tick, n.track, n.channel, n.note, n.velocity});
    }
    return notes;
}

TEST(MidiFileReaderTest, ReadsTheNotesTempoMapMetersAndTrackNamesOfAFormat1File) {
    const Bytes conductor =
        Concat({Hex("00 FF 03 05") /* track name */, Bytes{'T', 'e', 'm', 'p', 'o'},
                fixtures::Tempo(0, 500000), fixtures::Meter(0, 3, 2), fixtures::Tempo(288, 400000),
                fixtures::Meter(0, 4, 2), fixtures::EndOfTrack(96)});
    // A data byte where a status is due repeats the last channel status: "00 2A 50" is a note-on
    // of 42 with velocity 80 under status 99. That status has to outlive the text event, or "00 26
    // 00" would have none to use.
    const Bytes drums = Concat({
        Hex("00 FF 03 06 83 68 83 89 83 80"), // "ドラム" in CP932
        Hex("00 F0 05 7E 7F 09 01 F7"),       // system exclusive: read past
        fixtures::NoteOn(0, 10, 36, 100),
        Hex("00 2A 50"),    // running status: note 42
        Hex("60 24 00"),    // velocity 0 ends the bass drum: no note
        Hex("00 B9 07 64"), // a controller
        Hex("00 C9 05"),    // a program change: one data byte
        Hex("00 99 26 40"),
        Hex("00 FF 01 01 78"), // a text event between
        Hex("00 26 00"),       // running status over the meta event, velocity 0
        Hex("30 80 26 40"),    // a note-off
        fixtures::EndOfTrack(),
        Hex("99 24 7F"), // after the end of the track: not part of it
    });
    // The drum track is appended by hand behind a chunk of another type. The reader has to step
    // over that chunk by its length and give it no track number, since the drum notes are expected
    // on track 1.
    const Bytes file = Concat({Smf(1, 96, {conductor}), fixtures::Chunk("XFIH", Hex("01 02 03")),
                               fixtures::Chunk("MTrk", drums)});
    // Smf was given one track, so the header says 1. The low byte of the count is at offset 11: 4
    // bytes of type, 4 of length, 2 of format, then the high byte.
    Bytes declaresTwo = file;
    declaresTwo[11] = 2;

    const MidiFileContent content = Read(declaresTwo);

    EXPECT_EQ(content.format, 1);
    EXPECT_EQ(content.ticksPerQuarter, 96);
    EXPECT_EQ(content.trackNames, (std::vector<std::string>{"Tempo", "ドラム"}));
    // Channel 10 of the fixture is the 9 in status byte 99, and the reader reports it zero-based.
    EXPECT_EQ(Notes(content),
              (std::vector<Note>{{0, 1, 9, 36, 100}, {0, 1, 9, 42, 80}, {96, 1, 9, 38, 64}}));
    ASSERT_EQ(content.tempos.size(), 2u);
    EXPECT_EQ(content.tempos[1].tick, 288u);
    EXPECT_EQ(content.tempos[1].microsPerQuarter, 400000u);
    ASSERT_EQ(content.meters.size(), 2u);
    EXPECT_EQ(content.meters[0].numerator, 3);
    // The denominator is a power of two: 2 stands for quarter notes.
    EXPECT_EQ(content.meters[0].denominatorPower, 2);
    EXPECT_EQ(content.meters[1].tick, 288u);
    // The later of the two track ends: the conductor ends at 288 + 96 = 384, the drums at 96 + 48
    // = 144.
    EXPECT_EQ(content.endTick, 384u);
}

TEST(MidiFileReaderTest, TracksAreMergedByTickKeepingTheTrackOrderWithinATick) {
    const Bytes first = Concat(
        {fixtures::NoteOn(0, 10, 36, 1), fixtures::NoteOn(96, 10, 36, 2), fixtures::EndOfTrack()});
    // The first argument is a delta, so these notes fall on ticks 48 and 96. The second one ties
    // with the first track's last note, which has to come first.
    const Bytes second = Concat(
        {fixtures::NoteOn(48, 10, 38, 3), fixtures::NoteOn(48, 10, 38, 4), fixtures::EndOfTrack()});

    const MidiFileContent content = Read(Smf(1, 96, {first, second}));

    EXPECT_EQ(Notes(content),
              (std::vector<Note>{
                  {0, 0, 9, 36, 1}, {48, 1, 9, 38, 3}, {96, 0, 9, 36, 2}, {96, 1, 9, 38, 4}}));
}

TEST(MidiFileReaderTest, LongestNumbersAndATrackWithoutItsEndStillRead) {
    // Each byte carries seven bits, so FF FF FF 7F is 28 one bits, 0x0FFFFFFF. The next note has
    // delta 0 and stays on that tick.
    const Bytes track = Concat({Hex("FF FF FF 7F 99 24 7F"), fixtures::NoteOn(0, 10, 38, 1)});

    const MidiFileContent content = Read(Smf(0, 480, {track}));

    EXPECT_EQ(Notes(content),
              (std::vector<Note>{{0x0FFFFFFF, 0, 9, 36, 127}, {0x0FFFFFFF, 0, 9, 38, 1}}));
    // With no end-of-track event, the tick of the last event is the end.
    EXPECT_EQ(content.endTick, 0x0FFFFFFFu);
}

TEST(MidiFileReaderTest, DamagedAndUnsupportedFilesAreRefusedWithTheReason) {
    const Bytes note = fixtures::NoteOn(0, 10, 36, 100);
    const Bytes good = Smf(0, 96, {Concat({note, fixtures::EndOfTrack()})});
    // The header chunk takes 14 bytes and the track's type and length 8 more, so 10 cuts inside
    // the header, 14 leaves no track chunk, and 24 leaves two bytes of track data.
    const auto cut = [&good](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
    Bytes trackTooLong = good;
    trackTooLong[21] += 1; // the track chunk claims one byte more than the file has
    Bytes headerTooShort = good;
    // Byte 7 is the low byte of the header's length; the six bytes themselves stay in place.
    headerTooShort[7] = 4;
    const struct {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"an empty file", {}, "MIDIファイルではありません。"},
        {"a RIFF file", Concat({Hex("52 49 46 46 24 00 00 00"), Bytes(40)}),
         "MIDIファイルではありません。"},
        {"cut in the header", cut(10), "チャンクの長さがファイルの終わりを越えています。"},
        {"cut before the track", cut(14), "ファイルが途中で切れています。"},
        {"cut in the track", cut(24), "チャンクの長さがファイルの終わりを越えています。"},
        {"a track length past the end", trackTooLong,
         "チャンクの長さがファイルの終わりを越えています。"},
        {"a header shorter than six bytes", headerTooShort, "MIDIファイルのヘッダが壊れています。"},
        {"a second track declared but missing",
         [&] {
             // Works on a copy, because good must stay intact for the check after the loop.
             Bytes two = good;
             two[11] = 2;
             return two;
         }(),
         "ファイルが途中で切れています。"},
        {"an event past the track's end", Smf(0, 96, {Hex("00 99 24")}),
         "イベントがトラックの終わりを越えています。"},
        {"running status at a track start", Smf(0, 96, {Hex("00 24 7F")}),
         "トラックの最初のイベントにステータスがありません。"},
        {"running status at the second track's start",
         Smf(1, 96, {Concat({note, fixtures::EndOfTrack()}), Hex("00 26 7F")}),
         "トラックの最初のイベントにステータスがありません。"},
        {"a delta of five bytes", Smf(0, 96, {Concat({Hex("81 80 80 80 00"), note})}),
         "可変長の数値が4バイトを越えています。"},
        {"a meta length of five bytes", Smf(0, 96, {Hex("00 FF 01 FF FF FF FF 7F")}),
         "可変長の数値が4バイトを越えています。"},
        {"a data byte with its high bit set", Smf(0, 96, {Hex("00 99 A4 7F")}),
         "壊れたイベントがあります。"},
        {"a system message", Smf(0, 96, {Hex("00 F8")}), "壊れたイベントがあります。"},
        {"zero ticks per quarter note", Smf(0, 0, {note}), "四分音符の分解能が0になっています。"},
        {"SMPTE time", Smf(0, 0xE728, {note}),
         "SMPTE形式の時間のMIDIファイルには対応していません。"},
        {"format 2", Smf(2, 96, {note}),
         "フォーマット2（独立したパターンの集まり）のMIDIファイルには対応していません。"},
        {"format 7", Smf(7, 96, {note}), "未知のフォーマットのMIDIファイルです。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Refusal(c.file), c.reason) << c.what;
    }
    // The undamaged file reads, so the refusals of its altered copies come from the alterations.
    EXPECT_EQ(Refusal(good), "");
}

TEST(MidiFileReaderTest, AFileOfMoreThanAMillionEventsIsRefused) {
    const Bytes event = Hex("00 FF 01 00"); // an empty text event
    const auto file = [&event](std::size_t events) {
        return Smf(0, 96, {fixtures::Repeat(event, static_cast<int>(events))});
    };

    // The limit is inclusive: exactly kMaxMidiEvents events still read, one more does not.
    EXPECT_EQ(Refusal(file(kMaxMidiEvents)), "");
    EXPECT_EQ(Refusal(file(kMaxMidiEvents + 1)), "イベントが多すぎます（100万個まで）。");
}

TEST(MidiFileReaderTest, AFileThatCannotBeOpenedSaysWhy) {
    const fixtures::ScratchFolder folder;
    const auto refusal = [](const std::filesystem::path& path) {
        try {
            ReadMidiFile(path);
            return std::string();
        } catch (const MidiFileError& failure) {
            return std::string(failure.what());
        }
    };

    EXPECT_EQ(refusal(folder / "missing.mid"), "ファイルが見つかりません。");
    EXPECT_EQ(refusal(folder.Path()), "フォルダです。");
    // Damage found while parsing gives the same message from disk as from memory.
    fixtures::WriteFile(folder / "cut.mid", Smf(0, 96, {Hex("00 99 24")}));
    EXPECT_EQ(refusal(folder / "cut.mid"), "イベントがトラックの終わりを越えています。");
}

} // namespace
