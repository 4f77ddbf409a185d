// Readers never allocate ahead of the bytes really there: a length or count far beyond a small
// file fails the read at once. This program replaces the global allocation functions to see
// the largest single allocation made while a damaged file is read.

#include "songdata/DrumSet.h"
#include "songdata/Pattern.h"
#include "songdata/Song.h"
#include "tests/songdata/SongDataFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both atomics are constant-initialised, so operator new can already read them while other static
// objects are being built.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

// The size is noted before malloc is called, so a huge request that malloc refuses still counts. A
// request for 0 bytes asks for 1, because malloc(0) may return null and operator new must not.
void* Allocate(std::size_t size) {
    if (watching && size > largest) {
        largest = size;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Memory from Allocate comes from malloc, so every delete form below, sized or not, must hand it
// back with free.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Int32;
using fixtures::Repeat;

namespace {

using BoundedRead = SongDataTest;

constexpr std::int32_t kHugeCount = 0x7FFFFFFF;
const Bytes kHugeLength = Hex("FF FF FF FF FF FF FF"); // a string of 4 GiB - 1 bytes

// Fills up with 0x24 so that there are bytes to read after the damaged field. The hit count case
// has 4 + 1 + 4 + 4 = 13 bytes and gets 87 more. Longer input is not cut, which the size assertion
// in the test would show.
Bytes PaddedTo100(Bytes bytes) {
    bytes.resize(std::max<std::size_t>(bytes.size(), 100), 0x24);
    return bytes;
}

struct Case {
    const char* what;
    Bytes bytes;
    bool document; // else a single pattern record
};

// Each case is well formed up to its one huge length or count, so the read gets as far as that
// field before it fails.
std::vector<Case> Cases() {
    // A complete block: a count of one, then note 36.
    const Bytes drumSet = Concat({Int32(1), Int32(36)});
    const Bytes pattern = Concat({Int32(0), Hex("00"), Int32(16), Repeat(Int32(0), 48)});
    return {
        {"pattern name", Concat({Int32(0), kHugeLength}), false},
        {"hit count", Concat({Int32(0), Hex("00"), Int32(16), Int32(kHugeCount)}), false},
        {"drum-set count", Concat({Int32(kHugeCount), Int32(36)}), true},
        {"pattern count", Concat({drumSet, Int32(kHugeCount)}), true},
        {"name in the registry", Concat({drumSet, Int32(1), Int32(0), kHugeLength}), true},
        {"row count",
         Concat({drumSet, Int32(0), Int32(120), Int32(127), Int32(67), Int32(kHugeCount), Int32(0),
                 Hex("00")}),
         true},
        {"comment",
         Concat({drumSet, Int32(0), Int32(120), Int32(127), Int32(67), Int32(1), Int32(0),
                 kHugeLength}),
         true},
    };
}

void ReadExpectingFailure(platform::Archive& in, bool document) {
    if (document) {
        SerializeAll(in);
    } else {
        Pattern pattern;
        pattern.Serialize(in);
    }
}

TEST_F(BoundedRead, HugeLengthsAndCountsInASmallFileFailWithoutALargeAllocation) {
    fixtures::ScratchFolder folder;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = PaddedTo100(c.bytes);
        ASSERT_EQ(bytes.size(), 100u);
        fixtures::WriteFile(folder / "damaged", bytes);
        for (bool fromFile : {false, true}) {
            // A failed read keeps what it had read, so each pass starts from a reset song.
            ResetSongData();
            // Called for its effect: a missing default set is built now, before watching starts,
            // and its allocations are not counted.
            GetDrumSet();
            largest = 0;
            watching = true;
            // Opening the archive is watched too, so a buffer sized by the loader counts. Only
            // ArchiveError is caught; a std::bad_alloc from a huge request escapes and fails the
            // test.
            try {
                platform::Archive in = fromFile
                                           ? platform::Archive::LoadFromFile(folder / "damaged")
                                           : platform::Archive::LoadFromBytes(bytes);
                ReadExpectingFailure(in, c.document);
                ADD_FAILURE() << "read succeeded";
            } catch (const platform::ArchiveError&) {
            }
            // Switched off before the check, so that what the test framework allocates is not
            // measured.
            watching = false;
            // 128 KiB leaves room for ordinary buffers around a 100-byte file, yet is far below
            // the 2 GiB that the damaged counts ask for.
            EXPECT_LT(largest.load(), 128u * 1024) << (fromFile ? "file" : "bytes");
        }
    }
}

// An extension block is ignored rather than failed, but no more trusted: a chunk count or a
// payload length far beyond the file allocates nothing near it.
TEST_F(BoundedRead, HugeCountsAndLengthsInAnExtensionBlockAreIgnoredWithoutALargeAllocation) {
    // The smallest whole song, 24 bytes: no instruments, no patterns, tempo 120, velocities 127
    // and 67, no rows. The extension block follows directly.
    const Bytes song = Concat({Int32(0), Int32(0), Int32(120), Int32(127), Int32(67), Int32(0)});
    const Bytes magic = Hex("56 52 4C 58");
    // A well-formed chunk: four bytes of tag, a payload length of 8, then two 32-bit values.
    const Bytes swing = Concat({Hex("53 57 4E 47"), Int32(8), Int32(66), Int32(16)});
    // In turn: a chunk count far beyond the two chunks present, a payload length far beyond the
    // file, and a length of -1 after a good chunk.
    const Bytes cases[] = {
        Concat({song, magic, Int32(kHugeCount), swing, swing}),
        Concat({song, magic, Int32(1), Hex("56 45 4C 4F"), Int32(kHugeCount), Int32(kHugeCount)}),
        Concat({song, magic, Int32(2), swing, Hex("4D 55 54 45"), Int32(-1)}),
    };
    for (const Bytes& bytes : cases) {
        ResetSongData();
        largest = 0;
        watching = true;
        platform::Archive in = platform::Archive::LoadFromBytes(PaddedTo100(bytes));
        // No try block here: an exception would fail the test, since a damaged extension must not
        // stop the song from loading.
        SerializeAll(in);
        watching = false;
        EXPECT_LT(largest.load(), 128u * 1024);
        // The first and last cases hold a whole swing chunk, yet the song stays straight: one
        // damaged part discards the good chunks of the block as well.
        EXPECT_TRUE(GetSong().swing.Get().IsStraight());
    }
}

} // namespace
