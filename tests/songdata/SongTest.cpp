/*
 * Checks the song's data on the object GetSong() returns: its defaults, the editing of its rows
 * and the byte block it is stored as. SongBlock() turns the song into bytes and ReadSongBlock()
 * feeds bytes back, both through Serialize, whose direction depends on the archive it is given.
 * The block is tempo, strong velocity, weak velocity and row count as four little-endian 32-bit
 * numbers, then the rows. Steps within a test build on the state the earlier ones left.
 */
#include "songdata/Song.h"

#include "tests/songdata/SongDataFixture.h"

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Int32;

namespace {

using SongTest = SongDataTest;

Bytes SongBlock() {
    return fixtures::StoredBytes([](auto& a) { GetSong().Serialize(a); });
}

// Reads straight into the live song, so what was stored before an ArchiveError stays; the
// short-block tests depend on that.
void ReadSongBlock(const Bytes& block) {
    platform::Archive in = platform::Archive::LoadFromBytes(block);
    GetSong().Serialize(in);
}

TEST_F(SongTest, NewSongHasTheDefaultsAndTheSixteenByteBlock) {
    const Song& song = GetSong();
    EXPECT_EQ(song.tempo, 120);
    EXPECT_EQ(song.strongVelocity, 127);
    EXPECT_EQ(song.weakVelocity, 67);
    EXPECT_TRUE(song.entries.empty());
    EXPECT_EQ(SongBlock(), fixtures::NewSongBlock());
}

TEST_F(SongTest, ReplaceEntriesInsertsRemovesAndReplacesRows) {
    Song& song = GetSong();
    for (std::int32_t id : {1, 2, 3}) {
        song.SetEntry(song.entries.size(), {id, ""});
    }
    const auto ids = [&song] {
        std::vector<std::int32_t> shown;
        for (const SongEntry& entry : song.entries) {
            shown.push_back(entry.patternId);
        }
        return shown;
    };
    // The arguments are an index, the number of rows to remove there and the rows put in their
    // place, so a count of 0 purely inserts.
    song.ReplaceEntries(1, 0, {{7, "new"}});
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 7, 2, 3}));
    EXPECT_EQ(song.entries[1].comment, "new");
    song.ReplaceEntries(0, 2, {});
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{2, 3}));
    song.ReplaceEntries(1, 1, {{8, ""}, {9, ""}});
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{2, 8, 9}));
    song.ReplaceEntries(3, 0, {{4, ""}}); // at the end: appended
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{2, 8, 9, 4}));
    song.ReplaceEntries(2, 10, {}); // a count past the end takes the rest
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{2, 8}));
    song.ReplaceEntries(9, 1, {{5, ""}}); // an index past the end appends
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{2, 8, 5}));
}

TEST_F(SongTest, RowsAreWrittenAsIdAndComment) {
    GetSong().SetEntry(0, {3, ""});
    EXPECT_EQ(SongBlock(), Concat({Hex("78 00 00 00 7F 00 00 00 43 00 00 00 01 00 00 00"),
                                   Hex("03 00 00 00 00")}));
    GetSong().SetEntry(1, {-1, "サビ前"});
    const Bytes block = SongBlock();
    // Eleven bytes are the id (4), a length byte and the text: three characters of two Shift-JIS
    // bytes each, so the length is 6, counting bytes and not characters.
    EXPECT_EQ(Bytes(block.end() - 11, block.end()), Hex("FF FF FF FF 06 83 54 83 72 91 4F"));
}

TEST_F(SongTest, SetEntryReplacesOrGrows) {
    Song& song = GetSong();
    song.SetEntry(0, {3, "A"});
    song.SetEntry(1, {5, "B"});
    song.SetEntry(0, {4, ""});
    ASSERT_EQ(song.entries.size(), 2u);
    EXPECT_EQ(song.entries[0].patternId, 4);
    EXPECT_EQ(song.entries[0].comment, "");
    EXPECT_EQ(song.entries[1].comment, "B");
    // With two rows present, index 4 leaves a gap: rows 2 and 3 are filled in with id 0 and an
    // empty comment.
    song.SetEntry(4, {8, "E"});
    ASSERT_EQ(song.entries.size(), 5u);
    EXPECT_EQ(song.entries[2].patternId, 0);
    EXPECT_EQ(song.entries[3].comment, "");
    EXPECT_EQ(song.entries[4].patternId, 8);
}

TEST_F(SongTest, ReadingStoresNumbersAndRowsAndLeavesThePlayStartRow) {
    GetSong().playStartRow.Set(SongDataLock(), 3);
    ReadSongBlock(Concat({Int32(90), Int32(100), Int32(40), Int32(2), Int32(7),
                          Hex("06 83 54 83 72 91 4F"), Int32(99), Hex("00")}));
    const Song& song = GetSong();
    EXPECT_EQ(song.tempo, 90);
    EXPECT_EQ(song.strongVelocity, 100);
    EXPECT_EQ(song.weakVelocity, 40);
    EXPECT_EQ(song.playStartRow, 3);
    ASSERT_EQ(song.entries.size(), 2u);
    EXPECT_EQ(song.entries[0].patternId, 7);
    EXPECT_EQ(song.entries[0].comment, "サビ前");
    EXPECT_EQ(song.entries[1].patternId, 99);

    // Clears the two rows read above, so the empty list below shows that a count of zero or less
    // adds none.
    GetSong().RemoveAllEntries();
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        ReadSongBlock(Concat({Int32(100), Int32(27), Int32(127), Int32(count)}));
        EXPECT_TRUE(song.entries.empty()) << count;
        EXPECT_EQ(song.tempo, 100);
        EXPECT_EQ(song.strongVelocity, 27);
        EXPECT_EQ(song.weakVelocity, 127);
    }
}

TEST_F(SongTest, TempoReadFromAFileIsClampedToTheDialogRange) {
    struct Case {
        std::int32_t stored;
        std::int32_t read;
    };
    const Case cases[] = {{0, 60},    {-5, 60},   {59, 60},         {60, 60},
                          {180, 180}, {181, 180}, {2147483647, 180}};
    for (const Case& c : cases) {
        ReadSongBlock(Concat({Int32(c.stored), Int32(127), Int32(67), Int32(0)}));
        EXPECT_EQ(GetSong().tempo, c.read) << c.stored;
    }
}

TEST_F(SongTest, ShortBlockKeepsTheRowsReadSoFar) {
    // The count promises three rows, but the second row's comment claims 3 bytes and has two (41
    // 42), so the read throws with just the finished first row in the list.
    const Bytes block = Concat({Int32(90), Int32(100), Int32(40), Int32(3), Int32(1), Hex("00"),
                                Int32(2), Hex("03 41 42")});
    EXPECT_THROW(ReadSongBlock(block), platform::ArchiveError);
    ASSERT_EQ(GetSong().entries.size(), 1u);
    EXPECT_EQ(GetSong().entries[0].patternId, 1);
}

TEST_F(SongTest, ShortBlockKeepsTheNumbersReadSoFar) {
    struct Case {
        Bytes block;
        std::int32_t tempo, strong, weak; // the song's numbers afterwards
    };
    // Each number is stored as soon as it is read: two of tempo's four bytes change nothing, while
    // 200 is already clamped to 180 when the missing weak velocity throws.
    const Case cases[] = {
        {Hex("5A 00"), 120, 127, 67},
        {Int32(90), 90, 127, 67},
        {Concat({Int32(200), Int32(100)}), 180, 100, 67},
        {Concat({Int32(90), Int32(100), Int32(40)}), 90, 100, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.size());
        Song& song = GetSong();
        // A failed read leaves its numbers behind, so each case starts from the defaults again.
        song.tempo.Set(SongDataLock(), 120);
        song.strongVelocity.Set(SongDataLock(), 127);
        song.weakVelocity.Set(SongDataLock(), 67);
        EXPECT_THROW(ReadSongBlock(c.block), platform::ArchiveError);
        EXPECT_EQ(song.tempo, c.tempo);
        EXPECT_EQ(song.strongVelocity, c.strong);
        EXPECT_EQ(song.weakVelocity, c.weak);
    }
}

} // namespace
