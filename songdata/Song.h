#pragma once
// The song: rows naming patterns by id, with the tempo, the two accent velocities, the swing and
// the instruments muted or soloed.
//
// Threads: SetEntry, ReplaceEntries, RemoveAllEntries and Serialize take SongDataMutex()
// themselves; the user-interface thread writes the numbers, the swing and the note sets through
// LockedField::Set with a SongDataLock, and the play thread reads them with the lock held.
// `foreignChunks` belongs to the user-interface thread alone.

#include "songdata/SongDataLock.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Archive;
}

struct SongEntry {
    std::int32_t patternId = 0;
    std::string comment;
    bool operator==(const SongEntry&) const = default;
};

constexpr std::int32_t kMinTempo = 60;
constexpr std::int32_t kMaxTempo = 180;

constexpr std::int32_t kStraightSwing = 50;
constexpr std::int32_t kMaxSwing = 75;

// Within each pair of units (an eighth for sixteenths, a quarter for eighths) the first unit
// lasts `percent` of the pair and the second the rest: 50 is straight, 66 a triplet feel.
struct Swing {
    std::int32_t percent = kStraightSwing; // kStraightSwing..kMaxSwing
    std::int32_t unit = 16;                // 16 or 8: swing on sixteenths or on eighths
    bool IsStraight() const { return percent == kStraightSwing; }
    bool operator==(const Swing&) const = default;
};

// True for a percent and unit the song can hold.
bool IsValidSwing(const Swing& swing);

// A set of MIDI notes 0..127: the instruments muted, or soloed.
using NoteSet = std::bitset<128>;

// A chunk of the song's extension block that this program does not know, kept to be written
// back unchanged.
struct ExtensionChunk {
    std::array<std::uint8_t, 4> tag{};
    std::vector<std::uint8_t> payload;
    bool operator==(const ExtensionChunk&) const = default;
};

class Song {
public:
    std::vector<SongEntry> entries;
    LockedField<std::int32_t> tempo = 120;
    LockedField<std::int32_t> strongVelocity = 127;
    LockedField<std::int32_t> weakVelocity = 67;
    LockedField<std::int32_t> playStartRow = 0; // not stored in the file, not reset
    // Stored in the extension block (SongExtension.h) and reset with the song data.
    LockedField<Swing> swing = Swing{};
    LockedField<NoteSet> muted = NoteSet{};
    LockedField<NoteSet> soloed = NoteSet{};   // when any note is soloed, only soloed ones sound
    std::vector<ExtensionChunk> foreignChunks; // in the order they were read

    // Whether `note` sounds: not muted, and soloed when any note is.
    bool Sounds(int note) const;

    // Replaces row `index`, growing the list first when `index` is at or past its end (rows
    // made by the growth have pattern id 0 and no comment).
    void SetEntry(std::size_t index, const SongEntry& entry);
    void RemoveAllEntries();
    // Replaces the `count` rows from `index` on (fewer when the list ends first) with
    // `replacement`; the rows after them move. An `index` past the last row appends.
    void ReplaceEntries(std::size_t index, std::size_t count,
                        const std::vector<SongEntry>& replacement);
    // Writes or reads the song block: tempo, the two velocities, a count, then each row.
    // Reading clamps the tempo to kMinTempo..kMaxTempo and stores row i with SetEntry(i); on a
    // short file (ArchiveError) the numbers and rows read so far stay.
    void Serialize(platform::Archive& archive);
};

Song& GetSong();
void DestroySong();
