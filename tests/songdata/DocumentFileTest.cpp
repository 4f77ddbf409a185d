// The document file as a whole: the three blocks, their round trip, short files and the reset.

#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/songdata/SongDataFixture.h"

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;

namespace {

using DocumentFile = SongDataTest;

// Writes the global song data, so two results can be compared to tell whether the song is the same
// before and after a step.
Bytes SavedDocument() {
    return fixtures::StoredBytes([](auto& a) { SerializeAll(a); });
}

// Reads into the global song data. If the bytes run out, ArchiveError passes to the caller and
// what was read so far stays in place, so tests reset the data first.
void LoadDocument(const Bytes& bytes) {
    platform::Archive in = platform::Archive::LoadFromBytes(bytes);
    SerializeAll(in);
}

// A song that uses every part of the file: its own drum set order, patterns of each division
// with hits on and off their grid, long and Japanese texts, rows naming a missing id.
void BuildRichSong() {
    GetDrumSet().instruments = {FindDrumInstrument(42), FindDrumInstrument(36),
                                FindDrumInstrument(38), FindDrumInstrument(49)};
    PatternRegistry& factory = GetPatternRegistry();
    const PatternPtr beat = factory.CreatePattern(); // id 0, division 16
    beat->SetAccent(0, 36, ACCENT_STRONG);
    beat->SetAccent(0, 42, ACCENT_WEAK);
    beat->SetAccent(12, 38, ACCENT_STRONG);
    beat->SetAccent(13, 38, ACCENT_WEAK);                // off the 16 grid
    const PatternPtr triplets = factory.CreatePattern(); // id 1, division 24
    triplets->division.Set(SongDataLock(), 24);
    triplets->SetName("サビ前");
    triplets->SetAccent(2, 42, ACCENT_WEAK);
    triplets->SetAccent(3, 81, ACCENT_STRONG); // off the 24 grid
    triplets->SetAccent(47, 49, ACCENT_STRONG);
    const PatternPtr fine = factory.CreatePattern(); // id 2, division 48
    fine->division.Set(SongDataLock(), 48);
    fine->SetName("パターン" + std::string(300, '-'));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        fine->SetAccent(slot, static_cast<std::uint16_t>(35 + slot % 47),
                        slot % 3 ? ACCENT_WEAK : ACCENT_STRONG);
    }
    factory.CreatePattern()->SetName(""); // id 3, empty
    factory.RemovePattern(1);
    factory.CreatePattern()->SetAccent(5, 60, ACCENT_WEAK); // reuses id 1
    factory.RemovePattern(3);

    Song& song = GetSong();
    song.tempo.Set(SongDataLock(), 90);
    song.strongVelocity.Set(SongDataLock(), 100);
    song.weakVelocity.Set(SongDataLock(), 40);
    song.SetEntry(0, {0, "イントロ"});
    song.SetEntry(1, {2, ""});
    song.SetEntry(2, {3, "消えたパターン"}); // id 3 was removed
    song.SetEntry(3, {1, std::string(70000, 'c')});
    song.SetEntry(4, {0, "end"});
}

TEST_F(DocumentFile, FreshSongIsSixtyBytes) {
    const Bytes expected =
        Concat({fixtures::DefaultDrumSetBlock(), Hex("00 00 00 00"), fixtures::NewSongBlock()});
    // 40 bytes of drum set, 4 for a registry count of zero and 16 for tempo, two velocities and
    // the row count.
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(SavedDocument(), expected);
}

TEST_F(DocumentFile, RichSongRoundTripsToIdenticalBytesThroughAFile) {
    BuildRichSong();
    fixtures::ScratchFolder folder;
    const auto path = folder / "song.vrl";
    ASSERT_TRUE(platform::SaveFileAtomically(path, [](auto& a) { SerializeAll(a); }));
    const Bytes saved = fixtures::ReadFile(path);
    ASSERT_EQ(saved, SavedDocument());

    ResetSongData();
    GetSong().tempo.Set(SongDataLock(), 150);
    {
        platform::Archive in = platform::Archive::LoadFromFile(path);
        SerializeAll(in);
    }
    EXPECT_EQ(SavedDocument(), saved);

    std::vector<std::string> drumNames;
    for (const DrumInstrument* instrument : GetDrumSet().instruments) {
        drumNames.push_back(instrument->name);
    }
    EXPECT_EQ(drumNames, (std::vector<std::string>{"Closed_Hi_Hat", "Bass_Drum1", "Acoustic_Snare",
                                                   "Crash_Cymbal1"}));
    const PatternRegistry& factory = GetPatternRegistry();
    ASSERT_EQ(factory.Patterns().size(), 3u);
    EXPECT_EQ(factory.FindPattern(0)->GetAccent(13, 38), ACCENT_WEAK);
    EXPECT_EQ(factory.FindPattern(2)->division, 48);
    EXPECT_EQ(factory.FindPattern(2)->HitCount(), 48u);
    EXPECT_EQ(factory.FindPattern(2)->GetName(), "パターン" + std::string(300, '-'));
    EXPECT_EQ(factory.FindPattern(1)->GetAccent(5, 60), ACCENT_WEAK);
    const Song& song = GetSong();
    EXPECT_EQ(song.tempo, 90);
    EXPECT_EQ(song.strongVelocity, 100);
    EXPECT_EQ(song.weakVelocity, 40);
    ASSERT_EQ(song.entries.size(), 5u);
    EXPECT_EQ(song.entries[2].patternId, 3);
    EXPECT_EQ(song.entries[2].comment, "消えたパターン");
    EXPECT_EQ(song.entries[3].comment, std::string(70000, 'c'));
}

TEST_F(DocumentFile, FileEndingInsideAnyBlockFailsAndKeepsWhatWasRead) {
    BuildRichSong();
    const Bytes full = SavedDocument();
    const std::size_t drumSetEnd = 4 + 4 * 4;
    const std::size_t songStart =
        full.size() - fixtures::StoredBytes([](auto& a) { GetSong().Serialize(a); }).size();
    struct Case {
        const char* where;
        std::size_t cut;
        std::size_t drums;    // instruments afterwards
        std::size_t patterns; // registered afterwards
        std::size_t rows;
    };
    const Case cases[] = {
        {"drum-set count", 2, 0, 0, 0},
        {"drum-set notes", 10, 1, 0, 0},
        {"registry count", drumSetEnd + 3, 4, 0, 0},
        {"first pattern", drumSetEnd + 4 + 30, 4, 0, 0},
        {"last pattern", songStart - 1, 4, 2, 0},
        {"tempo and velocities", songStart + 6, 4, 3, 0},
        {"row count", songStart + 13, 4, 3, 0},
        {"last row", full.size() - 1, 4, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ResetSongData();
        EXPECT_THROW(LoadDocument(Bytes(full.begin(), full.begin() + c.cut)),
                     platform::ArchiveError);
        EXPECT_EQ(GetDrumSet().instruments.size(), c.drums);
        EXPECT_EQ(GetPatternRegistry().Patterns().size(), c.patterns);
        EXPECT_EQ(GetSong().entries.size(), c.rows);
    }
}

// A song read ahead of its open: nothing of it reaches the shared song data, whether it reads
// whole or not, until it is installed in place of the song that was open.
TEST_F(DocumentFile, ASongFileReadAheadLeavesTheSharedSongAsItIsUntilInstalled) {
    BuildRichSong();
    {
        SongDataLock lock;
        GetSong().swing.Set(lock, Swing{66, 8});
        GetSong().muted.Set(lock, NoteSet().set(42));
    }
    GetPatternRegistry().FindPattern(0)->SetVelocity(0, 36, 99);
    const Bytes full = SavedDocument();
    const auto readAhead = [](const Bytes& bytes, SongFile& file) {
        platform::Archive in = platform::Archive::LoadFromBytes(bytes);
        file.Read(in);
    };

    // The song that is open: one pattern, one row, its own tempo and start row.
    ResetSongData();
    GetPatternRegistry().CreatePattern()->SetName("open");
    GetSong().SetEntry(0, {0, "open"});
    GetSong().tempo.Set(SongDataLock(), 133);
    GetSong().playStartRow.Set(SongDataLock(), 1);
    const Bytes open = SavedDocument();

    SongFile cut; // inside the registry, after the drum set
    EXPECT_THROW(readAhead(Bytes(full.begin(), full.begin() + 30), cut), platform::ArchiveError);
    EXPECT_EQ(SavedDocument(), open);
    cut.Install(); // holds nothing to install
    EXPECT_EQ(SavedDocument(), open);
    SongFile whole;
    readAhead(full, whole);
    EXPECT_EQ(SavedDocument(), open);

    ResetSongData();
    whole.Install();
    EXPECT_EQ(SavedDocument(), full); // swing, mute and the velocity of its own included
    EXPECT_EQ(GetSong().playStartRow, 1);
    whole.Install(); // installed once: the song stays
    EXPECT_EQ(SavedDocument(), full);

    // A file of length zero is not read: the song is the empty one the reset left, with the
    // tempo and velocities of the song before.
    ResetSongData();
    SongFile empty;
    empty.Install();
    EXPECT_EQ(SavedDocument(), Concat({fixtures::DefaultDrumSetBlock(), Hex("00 00 00 00"),
                                       Hex("5A 00 00 00 64 00 00 00 28 00 00 00 00 00 00 00")}));
}

TEST_F(DocumentFile, BytesAfterTheSongBlockAreIgnored) {
    BuildRichSong();
    const Bytes full = SavedDocument();
    ResetSongData();
    LoadDocument(Concat({full, Hex("DE AD BE EF")}));
    // Saving gives the document without the four extra bytes, so they were neither read into the
    // song nor kept.
    EXPECT_EQ(SavedDocument(), full);
}

TEST_F(DocumentFile, ResetEmptiesTheSongButKeepsNumbersAndPresets) {
    fixtures::ScratchFolder presets;
    ASSERT_TRUE(Pattern().SaveToFile(presets / "p.pat"));
    GetPatternRegistry().LoadPresets({presets.Path()});
    BuildRichSong();
    GetSong().playStartRow.Set(SongDataLock(), 2);

    ResetSongData();
    ResetSongData();
    EXPECT_TRUE(GetSong().entries.empty());
    EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
    EXPECT_EQ(GetDrumSet().instruments.size(), 9u);
    EXPECT_EQ(GetSong().playStartRow, 2);
    EXPECT_EQ(GetPatternRegistry().GetPresetCount(), 1);
    // A new song after a song with tempo 90 keeps tempo and velocities.
    EXPECT_EQ(SavedDocument(), Concat({fixtures::DefaultDrumSetBlock(), Hex("00 00 00 00"),
                                       Hex("5A 00 00 00 64 00 00 00 28 00 00 00 00 00 00 00")}));
}

} // namespace
