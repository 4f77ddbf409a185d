#pragma once
// The song: rows naming patterns by id, with the tempo and the two accent velocities.
//
// Threads: SetEntry, ReplaceEntries, RemoveAllEntries and Serialize take SongDataMutex()
// themselves; the user-interface thread writes the numbers through LockedField::Set with a
// SongDataLock, and the play thread reads them with the lock held.

#include "songdata/SongDataLock.h"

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

class Song {
public:
    std::vector<SongEntry> entries;
    LockedField<std::int32_t> tempo = 120;
    LockedField<std::int32_t> strongVelocity = 127;
    LockedField<std::int32_t> weakVelocity = 67;
    LockedField<std::int32_t> playStartRow = 0; // not stored in the file, not reset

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
