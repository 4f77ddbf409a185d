/*
 * Checks the fixed percussion table and the drum set, an ordered list of pointers into that table.
 * FindDrumInstrument turns a note into a table entry or null, and the sets hold and compare those
 * pointers. GetDrumSet hands out one shared set and builds it with the defaults after
 * DestroyDrumSet, so tests that read a block destroy the set first and fetch it anew afterwards.
 * The same Serialize writes a set and reads one, depending on the archive.
 */
#include "songdata/DrumInstrument.h"

#include "songdata/DrumSet.h"
#include "tests/songdata/SongDataFixture.h"

using fixtures::Hex;

namespace {

using PercussionTable = SongDataTest;
using DrumSetTest = SongDataTest;

TEST_F(PercussionTable, HoldsTheFortySevenInstrumentsWithTheirNamesAndPictures) {
    const DrumInstrument expected[] = {
        {35, "Acoustic_Bass_Drum", 9}, {36, "Bass_Drum1", 9},     {37, "Side_Stick", 3},
        {38, "Acoustic_Snare", 3},     {39, "Hand_Clap", 0},      {40, "Electric_Snare", 3},
        {41, "Low_Floor_Tom", 4},      {42, "Closed_Hi_Hat", 8},  {43, "High_Floor_Tom", 4},
        {44, "Pedal_Hi_Hat", 8},       {45, "Low_Tom", 4},        {46, "Open_Hi_Hat", 8},
        {47, "Low_Mid_Tom", 5},        {48, "Hi_Mid_Tom", 5},     {49, "Crash_Cymbal1", 7},
        {50, "High_Tom", 6},           {51, "Ride_Cymbal1", 7},   {52, "Chinese_Cymbal", 7},
        {53, "Ride_Bell", 7},          {54, "Tambourine", 0},     {55, "Splash_Cymbal", 7},
        {56, "Cowbell", 10},           {57, "Crash_Cymbal2", 7},  {58, "Vibraslap", 0},
        {59, "Ride_Cymbal2", 7},       {60, "Hi_Bongo", 11},      {61, "Low_Bongo", 11},
        {62, "Mute_Hi_Conga", 11},     {63, "Open_Hi_Conga", 11}, {64, "Low_Conga", 11},
        {65, "High_Timbale", 0},       {66, "Low_Timbale", 0},    {67, "High_Agogo", 0},
        {68, "Low_Agogo", 0},          {69, "Cabasa", 0},         {70, "Maracas", 0},
        {71, "Short_Whistle", 0},      {72, "Long_Whistle", 0},   {73, "Short_Guiro", 0},
        {74, "Long_Guiro", 0},         {75, "Clavas", 0},         {76, "Hi_Wood_Block", 0},
        {77, "Low_Wood_Block", 0},     {78, "Mute_Cuica", 0},     {79, "Open_Cuica", 0},
        {80, "Mute_Triangley", 0},     {81, "Open_Triangle", 0},
    };
    const DrumInstrumentMap& table = GetDrumInstrumentMap();
    // Must stop the test on a mismatch: the loop below advances the iterator once per expected row
    // and would run past the end of a shorter table.
    ASSERT_EQ(table.size(), 47u);
    auto entry = table.begin();
    for (const DrumInstrument& want : expected) {
        // The key and the note stored in the entry have to agree, and walking both lists in step
        // checks the order as well.
        EXPECT_EQ(entry->first, want.note);
        EXPECT_EQ(entry->second.note, want.note);
        EXPECT_EQ(entry->second.name, want.name);
        EXPECT_EQ(entry->second.iconIndex, want.iconIndex) << want.name;
        ++entry;
    }
}

TEST_F(PercussionTable, FindsNotesByTheirLowSixteenBits) {
    EXPECT_EQ(FindDrumInstrument(35)->name, "Acoustic_Bass_Drum");
    EXPECT_EQ(FindDrumInstrument(81)->name, "Open_Triangle");
    // 36 + 65536 is 0x10024, whose low sixteen bits are 0x0024, or 36.
    EXPECT_EQ(FindDrumInstrument(36 + 65536)->name, "Bass_Drum1");
    // 34 and 82 lie just outside the table's 35 to 81. 65536 has low bits 0 and -1 has 65535, so
    // neither finds an instrument.
    for (std::int32_t note : {34, 82, 0, -1, 65536}) {
        EXPECT_EQ(FindDrumInstrument(note), nullptr) << note;
    }
    // Drum sets keep these pointers and compare by them, so a lookup must not return a fresh copy.
    EXPECT_EQ(FindDrumInstrument(38), FindDrumInstrument(38)); // same entry each time
}

// Forty bytes are a 32-bit count and nine 32-bit notes: 4 + 9 * 4.
TEST_F(DrumSetTest, DefaultSetHasNineInstrumentsAndSerialisesToFortyBytes) {
    const DrumSet& set = GetDrumSet();
    ASSERT_EQ(set.instruments.size(), 9u);
    EXPECT_EQ(set.instruments.front()->name, "Crash_Cymbal1");
    EXPECT_EQ(set.instruments.back()->name, "Bass_Drum1");
    EXPECT_EQ(fixtures::StoredBytes([](auto& a) { GetDrumSet().Serialize(a); }),
              fixtures::DefaultDrumSetBlock());
}

TEST_F(DrumSetTest, DestroyedSetComesBackWithTheDefaults) {
    // Emptied first, so that nine instruments afterwards can only come from a newly built set.
    GetDrumSet().instruments.clear();
    DestroyDrumSet();
    EXPECT_EQ(GetDrumSet().instruments.size(), 9u);
}

TEST_F(DrumSetTest, ReadingReplacesTheListInFileOrder) {
    struct Case {
        const char* what;
        fixtures::Bytes block;
        std::vector<std::int32_t> notes;
    };
    // A block is a little-endian 32-bit count and that many 32-bit notes. A count of -1 reads as
    // none and leaves the note after it unread. The count covers entries in the file, not those
    // kept: in the last case 99, 38, 0 and 34 are all read and only 38 stays. Duplicates are kept.
    const Case cases[] = {
        {"no instruments", Hex("00 00 00 00"), {}},
        {"negative count", Hex("FF FF FF FF 24 00 00 00"), {}},
        {"one instrument twice", Hex("02 00 00 00 24 00 00 00 24 00 00 00"), {36, 36}},
        {"own order", Hex("03 00 00 00 24 00 00 00 26 00 00 00 2A 00 00 00"), {36, 38, 42}},
        {"notes outside the table skipped",
         Hex("04 00 00 00 63 00 00 00 26 00 00 00 00 00 00 00 22 00 00 00"),
         {38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the nine defaults, so the empty results show that reading clears
        // the old list instead of adding to it.
        DestroyDrumSet();
        platform::Archive in = platform::Archive::LoadFromBytes(c.block);
        GetDrumSet().Serialize(in);
        std::vector<std::int32_t> notes;
        for (const DrumInstrument* instrument : GetDrumSet().instruments) {
            notes.push_back(instrument->note);
        }
        EXPECT_EQ(notes, c.notes);
    }
}

TEST_F(DrumSetTest, WrittenOrderReadsBack) {
    DrumSet& set = GetDrumSet();
    set.instruments = {FindDrumInstrument(36), FindDrumInstrument(38), FindDrumInstrument(42)};
    const fixtures::Bytes block = fixtures::StoredBytes([&](auto& a) { set.Serialize(a); });
    DestroyDrumSet();
    platform::Archive in = platform::Archive::LoadFromBytes(block);
    GetDrumSet().Serialize(in);
    // Comparing pointers is enough, because reading looks the notes up in the same table that
    // filled the list.
    EXPECT_EQ(GetDrumSet().instruments,
              (std::vector<const DrumInstrument*>{FindDrumInstrument(36), FindDrumInstrument(38),
                                                  FindDrumInstrument(42)}));
}

// The block promises three notes but ends three bytes into the second. The defaults are already
// gone by then and note 36 is already in the list, so exactly one instrument is left when the
// error is thrown.
TEST_F(DrumSetTest, ShortBlockKeepsTheInstrumentsReadSoFar) {
    platform::Archive in =
        platform::Archive::LoadFromBytes(Hex("03 00 00 00 24 00 00 00 26 00 00"));
    EXPECT_THROW(GetDrumSet().Serialize(in), platform::ArchiveError);
    ASSERT_EQ(GetDrumSet().instruments.size(), 1u);
    EXPECT_EQ(GetDrumSet().instruments[0]->note, 36);
}

TEST_F(DrumSetTest, PatternsInstrumentsMissingFromTheSetAreAppendedInTableOrder) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> set;
        std::vector<std::pair<int, std::uint16_t>> hits; // (slot, note)
        std::vector<std::int32_t> added;
    };
    // In the third case slots 0, 3 and 6 play 64, 37 and 56, and the additions come out as 37, 56,
    // 64. In the fifth, the set 42, 36 keeps its own order and becomes 42, 36, 35, 44. Notes 34
    // and 82 have no table entry and are passed over without an error.
    const Case cases[] = {
        {"all in the set", {36, 38, 42}, {{0, 36}, {12, 38}, {47, 42}}, {}},
        {"no hits", {36}, {}, {}},
        {"in table order, whatever the slots", {36}, {{0, 64}, {3, 37}, {6, 56}}, {37, 56, 64}},
        {"a note played on many slots is added once", {}, {{0, 39}, {12, 39}, {24, 39}}, {39}},
        {"only the missing ones", {42, 36}, {{0, 36}, {6, 44}, {12, 42}, {18, 35}}, {35, 44}},
        {"a note outside the table has no row", {36}, {{0, 34}, {0, 82}, {6, 75}}, {75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrumSet set;
        for (const std::int32_t note : c.set) {
            set.instruments.push_back(FindDrumInstrument(note));
        }
        Pattern pattern;
        for (const auto& [slot, note] : c.hits) {
            pattern.SetAccent(slot, note, ACCENT_STRONG);
        }
        // Copied before AddInstrumentsOf changes the set: the old instruments must stay in front,
        // in their old order, with the additions after them.
        std::vector<const DrumInstrument*> expected = set.instruments;
        std::vector<const DrumInstrument*> added;
        for (const std::int32_t note : c.added) {
            added.push_back(FindDrumInstrument(note));
        }
        expected.insert(expected.end(), added.begin(), added.end());

        // Returns just the instruments it appended. This call does the change that the next two
        // checks rely on.
        EXPECT_EQ(set.AddInstrumentsOf(pattern), added);
        EXPECT_EQ(set.instruments, expected);
        EXPECT_TRUE(set.AddInstrumentsOf(pattern).empty()) << "a second time adds nothing";
    }
}

} // namespace
