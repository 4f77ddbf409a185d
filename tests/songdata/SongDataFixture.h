#pragma once
// Base of the song data tests: every test starts and ends with no shared song data.

#include "platform/io/Archive.h"
#include "songdata/SongData.h"
#include "tests/platform/io/ByteFixtures.h"

#include <gtest/gtest.h>

class SongDataTest : public ::testing::Test {
protected:
    void SetUp() override { DestroySongData(); }
    void TearDown() override { DestroySongData(); }
};

namespace fixtures {

// The 213-byte record of the pattern the registry creates first: id 0, "Drum Pattern",
// division 16, no hits.
inline Bytes EmptyPatternRecord() {
    return Concat({Hex("00 00 00 00 0C 44 72 75 6D 20 50 61 74 74 65 72 6E 10 00 00 00"),
                   Repeat(Hex("00 00 00 00"), 48)});
}

// The 40-byte drum-set block of the default drum set.
inline Bytes DefaultDrumSetBlock() {
    return Hex("09 00 00 00 31 00 00 00 33 00 00 00 2E 00 00 00 2A 00 00 00 32 00 00 00 "
               "30 00 00 00 26 00 00 00 29 00 00 00 24 00 00 00");
}

// The 16-byte song block of a new song.
inline Bytes NewSongBlock() {
    return Hex("78 00 00 00 7F 00 00 00 43 00 00 00 00 00 00 00");
}

} // namespace fixtures
