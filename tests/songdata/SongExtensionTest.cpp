// The extension block after the song block: what reads, what is ignored whole, what is left
// out, what is written, and that songs without it keep their bytes.

#include "songdata/SongExtension.h"

#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/songdata/SongDataFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Int32;

namespace {

using SongExtensionTest = SongDataTest;

// Stores the whole document, the song's data and then the extension block if there is one.
Bytes SavedDocument() {
    return fixtures::StoredBytes([](auto& a) { SerializeAll(a); });
}

void LoadDocument(const Bytes& bytes) {
    // The reset comes first so that state of an earlier song cannot pass for something read from
    // `bytes`.
    ResetSongData();
    platform::Archive in = platform::Archive::LoadFromBytes(bytes);
    SerializeAll(in);
}

Bytes Text(const char* text) {
    // The length leaves out the terminating zero, since tags and the magic are stored without one.
    return Bytes(text, text + std::char_traits<char>::length(text));
}

Bytes Chunk(const char* tag, const Bytes& payload) {
    // A chunk is its tag, a 32-bit payload length and the payload. The tag has to be four
    // characters long; this helper does not check it, and another length would shift the fields
    // after it.
    return Concat({Text(tag), Int32(static_cast<std::int32_t>(payload.size())), payload});
}

Bytes Numbers(std::initializer_list<std::int32_t> numbers) {
    Bytes bytes;
    for (const std::int32_t number : numbers) {
        const Bytes one = Int32(number);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// "VRLX", the count, the chunks and their CRC.
Bytes Block(std::initializer_list<Bytes> chunks) {
    // The count is taken from the list, so it always matches here; the case that needs a wrong
    // count puts its bytes together by hand.
    Bytes block = Concat({Text("VRLX"), Int32(static_cast<std::int32_t>(chunks.size()))});
    for (const Bytes& chunk : chunks) {
        block.insert(block.end(), chunk.begin(), chunk.end());
    }
    // The sum covers the magic, the count and the chunks, and is appended afterwards because it
    // cannot include itself. The cast to a signed number keeps the same 32 bits.
    const Bytes crc = Int32(static_cast<std::int32_t>(Crc32(block)));
    block.insert(block.end(), crc.begin(), crc.end());
    return block;
}

// A song whose pattern 0 has a strong kick on slot 0 and a weak hi-hat on slot 3.
void BuildSong() {
    // Needs an empty registry: only then does the new pattern get id 0, which the VELO chunks in
    // these tests refer to.
    const PatternPtr pattern = GetPatternRegistry().CreatePattern();
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    pattern->SetAccent(3, 42, ACCENT_WEAK);
    GetSong().SetEntry(0, {0, "A"});
}

Bytes PlainSong() {
    // Starts from nothing so that the bytes are the same on each call. The song stays in place
    // afterwards, and some tests go on to change it directly.
    DestroySongData();
    BuildSong();
    return SavedDocument();
}

NoteSet Notes(std::initializer_list<std::size_t> notes) {
    NoteSet set;
    for (const std::size_t note : notes) {
        set.set(note);
    }
    return set;
}

TEST(Crc32, IsZlibsChecksum) {
    const Bytes check = Text("123456789");
    // CBF43926 is the well-known check value of this CRC for the digits 1 to 9. The second
    // argument carries on from an earlier sum, which lets data be summed piece by piece.
    EXPECT_EQ(Crc32(check), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
    // Summed in two parts as in one.
    EXPECT_EQ(Crc32(std::span(check).subspan(4), Crc32(std::span(check).first(4))), 0xCBF43926u);
}

TEST_F(SongExtensionTest, BlocksReadAsTheyCanOrAreIgnoredWhole) {
    const Bytes song = PlainSong();
    const Bytes swing = Chunk("SWNG", Numbers({66, 16}));
    // MUTE and SOLO start with the number of notes. VELO starts with the number of entries, each
    // made of pattern, slot, note and velocity: here pattern 0, slot 3, note 42, velocity 30.
    const Bytes good =
        Block({swing, Chunk("MUTE", Numbers({2, 36, 42})), Chunk("SOLO", Numbers({1, 38})),
               Chunk("VELO", Numbers({1, 0, 3, 42, 30}))});
    Bytes wrongCrc = good;
    // One flipped bit in the stored sum is enough to have the whole block ignored, though its
    // chunks are intact.
    wrongCrc.back() ^= 0x01;
    Bytes wrongMagic = Block({swing});
    wrongMagic[3] = 'Y';
    // `after` is appended to the plain song, and the other fields are what must be in the song
    // once it is read. A hatVelocity of 0 means the hit has none of its own.
    struct Case {
        const char* what;
        Bytes after;
        Swing swing;
        NoteSet muted;
        NoteSet soloed;
        std::int32_t hatVelocity; // of slot 3, note 42
    };
    const Swing straight;
    // Damage to the frame discards the whole block, while a bad chunk or entry is only left out.
    // The cut at 20 falls in the first payload, which starts at 4 + 4 + 4 + 4 = 16, and the cut at
    // 10 falls in its tag. The count of -1 has a matching CRC, so the count itself must be what is
    // refused. A length of 0x7FFFFFF0 added to offset 16 no longer fits a signed 32-bit number, so
    // the check must not rest on such a sum.
    const Case cases[] = {
        {"every chunk", good, {66, 16}, Notes({36, 42}), Notes({38}), 30},
        {"empty block", Block({}), straight, {}, {}, 0},
        {"swing on eighths at the ends of the range",
         Block({Chunk("SWNG", Numbers({75, 8}))}),
         {75, 8},
         {},
         {},
         0},
        {"wrong CRC", wrongCrc, straight, {}, {}, 0},
        {"not VRLX", wrongMagic, straight, {}, {}, 0},
        {"cut inside the CRC", Bytes(good.begin(), good.end() - 1), straight, {}, {}, 0},
        {"cut inside a payload", Bytes(good.begin(), good.begin() + 20), straight, {}, {}, 0},
        {"cut inside a chunk head", Bytes(good.begin(), good.begin() + 10), straight, {}, {}, 0},
        {"only the magic", Text("VRLX"), straight, {}, {}, 0},
        {"a count beyond the chunks",
         Concat(
             {Text("VRLX"), Int32(-1), swing,
              Int32(static_cast<std::int32_t>(Crc32(Concat({Text("VRLX"), Int32(-1), swing}))))}),
         straight,
         {},
         {},
         0},
        {"a length beyond the file",
         Block({Concat({Text("SWNG"), Int32(0x7FFFFFF0), Numbers({66, 16})})}),
         straight,
         {},
         {},
         0},
        {"unknown tags are skipped",
         Block({Chunk("ABCD", Hex("01 02 03")), swing, Chunk("\x01\x02\x03\x04", {})}),
         {66, 16},
         {},
         {},
         0},
        {"swing below 50 %", Block({Chunk("SWNG", Numbers({49, 16}))}), straight, {}, {}, 0},
        {"swing above 75 %", Block({Chunk("SWNG", Numbers({76, 16}))}), straight, {}, {}, 0},
        {"swing on quarters", Block({Chunk("SWNG", Numbers({60, 4}))}), straight, {}, {}, 0},
        {"swing with a third number",
         Block({Chunk("SWNG", Numbers({60, 16, 0}))}),
         straight,
         {},
         {},
         0},
        {"notes outside 0..127 left out",
         Block({Chunk("MUTE", Numbers({4, -1, 128, 127, 0}))}),
         straight,
         Notes({0, 127}),
         {},
         0},
        {"a note count that does not match",
         Block({Chunk("SOLO", Numbers({3, 36, 42}))}),
         straight,
         {},
         {},
         0},
        {"a negative note count", Block({Chunk("MUTE", Numbers({-1}))}), straight, {}, {}, 0},
        {"velocity of a missing pattern, slot or hit, or out of range",
         Block({Chunk("VELO", Numbers({6,     1,  0,  36, 90, // pattern 1 does not exist
                                       65536, 3,  42, 90,     // nor does 65536 (low bits are 0)
                                       0,     48, 42, 90,     // slot 48
                                       0,     4,  42, 90,     // no hit there
                                       0,     3,  42, 0,      // velocity 0
                                       0,     3,  42, 128}))}),
         straight,
         {},
         {},
         0},
        {"a velocity list of the wrong size",
         Block({Chunk("VELO", Numbers({1, 0, 3, 42}))}),
         straight,
         {},
         {},
         0},
        {"the later of two chunks of a tag",
         Block({swing, Chunk("SWNG", Numbers({54, 8}))}),
         {54, 8},
         {},
         {},
         0},
        {"bytes after the block", Concat({Block({swing}), Hex("DE AD")}), {66, 16}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A song read before leaves nothing behind either.
        LoadDocument(Concat({song, good}));
        // The good block loaded just before set swing, mute, solo and a velocity, so a case that
        // expects defaults also shows that these were cleared.
        LoadDocument(Concat({song, c.after}));
        const Song& loaded = GetSong();
        EXPECT_EQ(loaded.swing.Get(), c.swing);
        EXPECT_EQ(loaded.muted.Get(), c.muted);
        EXPECT_EQ(loaded.soloed.Get(), c.soloed);
        const PatternPtr pattern = GetPatternRegistry().FindPattern(0);
        // Stops here if the pattern is not there, since the lines below use the pointer. A bad
        // extension must not cost the song its patterns.
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->GetVelocity(3, 42), c.hatVelocity);
        EXPECT_EQ(pattern->GetAccent(3, 42), ACCENT_WEAK); // the record's level stays
        // The size shows that no velocity was put on some other hit, which the check of slot 3
        // alone would not notice.
        EXPECT_EQ(pattern->OwnVelocities().size(), c.hatVelocity != 0 ? 1u : 0u);
    }
}

TEST_F(SongExtensionTest, WritesTheChunksInOrderThenTheForeignOnesAndReadsThemBack) {
    const Bytes song = PlainSong();
    // Known tags are mixed with unknown ones and out of order on purpose. On saving, the known
    // chunks come first in the order SWNG, MUTE, SOLO, VELO, and the unknown ones follow in the
    // order they were read, ZZZZ before AAAA.
    const Bytes foreign = Block({Chunk("ZZZZ", Hex("FF")), Chunk("VELO", Numbers({0})),
                                 Chunk("AAAA", {}), Chunk("SWNG", Numbers({60, 8}))});
    LoadDocument(Concat({song, foreign}));
    {
        // One lock serves both changes, and the braces end it before the pattern is changed and
        // the document saved.
        SongDataLock lock;
        GetSong().muted.Set(lock, Notes({42, 36}));
        GetSong().soloed.Set(lock, Notes({38}));
    }
    const PatternPtr pattern = GetPatternRegistry().FindPattern(0);
    // Set in the reverse of the written order: VELO lists slot 0 before slot 3. The empty VELO
    // chunk that was read is replaced by this one and not kept as a foreign chunk.
    pattern->SetVelocity(3, 42, 100);
    pattern->SetVelocity(0, 36, 20);

    const Bytes expected =
        Concat({song, Block({Chunk("SWNG", Numbers({60, 8})), Chunk("MUTE", Numbers({2, 36, 42})),
                             Chunk("SOLO", Numbers({1, 38})),
                             Chunk("VELO", Numbers({2, 0, 0, 36, 20, 0, 3, 42, 100})),
                             Chunk("ZZZZ", Hex("FF")), Chunk("AAAA", {})})});
    EXPECT_EQ(SavedDocument(), expected);
    // Loading the saved bytes and saving again must give the same bytes, so a song does not change
    // by being opened and saved.
    LoadDocument(expected);
    EXPECT_EQ(SavedDocument(), expected);
    EXPECT_EQ(GetPatternRegistry().FindPattern(0)->GetVelocity(0, 36), 20);
}

TEST_F(SongExtensionTest, ASongSwungAloneEndsInTwentyEightBytes) {
    const Bytes song = PlainSong();
    GetSong().swing.Set(SongDataLock(), {66, 16});
    // The 28 bytes are magic, count, tag and length at 4 each, 8 of payload and 4 of CRC. In the
    // payload 42 is 66 percent and 10 is unit 16. The count of 1 shows that empty mute, solo and
    // velocity lists get no chunk.
    EXPECT_EQ(SavedDocument(), Concat({song, Hex("56 52 4C 58 01 00 00 00 53 57 4E 47 08 00 00 00 "
                                                 "42 00 00 00 10 00 00 00 4A EC 21 F0")}));
}

TEST_F(SongExtensionTest, UnknownChunksAloneSurviveASaveAndAResetDropsThem) {
    const Bytes song = PlainSong();
    const Bytes withForeign = Concat({song, Block({Chunk("NEXT", Hex("01 02 03 04 05"))})});
    LoadDocument(withForeign);
    // A chunk with an unknown tag is reason enough to write a block, even when all the known
    // settings are at their defaults.
    EXPECT_EQ(SavedDocument(), withForeign);
    // The reset must drop the unknown chunks, or the next song would be saved with data from this
    // one. It also empties the registry, so BuildSong gets id 0 again.
    ResetSongData();
    BuildSong();
    EXPECT_EQ(SavedDocument(), song);
}

TEST_F(SongExtensionTest, BackToTheDefaultsWritesNoBlock) {
    const Bytes song = PlainSong();
    const PatternPtr pattern = GetPatternRegistry().FindPattern(0);
    {
        SongDataLock lock;
        GetSong().swing.Set(lock, {66, 8});
        GetSong().muted.Set(lock, Notes({36}));
    }
    pattern->SetVelocity(0, 36, 90);
    // Makes sure that the settings did produce a block; otherwise the equality at the end would
    // prove nothing.
    EXPECT_NE(SavedDocument(), song);
    {
        SongDataLock lock;
        GetSong().swing.Set(lock, {kStraightSwing, 8}); // a unit alone is no swing
        GetSong().muted.Set(lock, {});
    }
    pattern->SetAccent(0, 36, ACCENT_STRONG); // a click gives the hit the song's velocity back
    EXPECT_EQ(SavedDocument(), song);
}

// Every song among the fixtures reads and saves to the very same bytes: those without a block
// grow none, the one with a block (its CRC made by zlib) keeps it.
TEST_F(SongExtensionTest, FixtureSongsSaveByteForByte) {
    int songs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VORREL_FIXTURE_SONGS)) {
        // Other files may lie among the songs and are passed over.
        if (entry.path().extension() != ".vrl") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const Bytes bytes = fixtures::ReadFile(entry.path());
        LoadDocument(bytes);
        EXPECT_EQ(SavedDocument(), bytes);
        ++songs;
    }
    // A wrong or empty folder would let the loop pass without checking anything. The lower bound
    // catches that and still allows songs to be added.
    EXPECT_GE(songs, 4);
    // Equal bytes alone do not show that the block was understood, so the values read from this
    // song are checked as well.
    LoadDocument(fixtures::ReadFile(std::filesystem::path(VORREL_FIXTURE_SONGS) / "document" /
                                    "extension.vrl"));
    EXPECT_EQ(GetSong().swing.Get(), (Swing{66, 16}));
    EXPECT_EQ(GetSong().foreignChunks.size(), 1u);
}

TEST_F(SongExtensionTest, ResetClearsTheSongsExtension) {
    const Bytes song = PlainSong();
    // Swing, solo and an unknown chunk cover three kinds of extension state. QQQQ has no payload,
    // yet it counts as a chunk to be kept and so has to be cleared too.
    LoadDocument(Concat({song, Block({Chunk("SWNG", Numbers({66, 16})),
                                      Chunk("SOLO", Numbers({1, 36})), Chunk("QQQQ", {})})}));
    ResetSongData();
    EXPECT_TRUE(ExtensionOfSongData().IsEmpty());
    EXPECT_EQ(GetSong().swing.Get(), Swing{});
}

TEST_F(SongExtensionTest, SoundsLeavesOutMutedAndWhenAnyIsSoloedTheOthers) {
    Song& song = GetSong();
    EXPECT_TRUE(song.Sounds(36));
    song.muted.Set(SongDataLock(), Notes({36}));
    EXPECT_FALSE(song.Sounds(36));
    EXPECT_TRUE(song.Sounds(42));
    // As soon as one note is soloed, the others fall silent: 42 sounded before and now does not,
    // without being muted. Note 36 is in both sets, which decides their order of precedence.
    song.soloed.Set(SongDataLock(), Notes({36, 38}));
    EXPECT_FALSE(song.Sounds(36)); // muted wins over soloed
    EXPECT_TRUE(song.Sounds(38));
    EXPECT_FALSE(song.Sounds(42));
    EXPECT_FALSE(song.Sounds(200)); // not a MIDI note
}

} // namespace
