#pragma once
// The song's extension block, written right after the song block of a document: the swing, the
// notes muted and soloed and the hits' velocities of their own, which the three blocks cannot
// hold. A reader of the three blocks alone ignores it and hears strong and weak hits as before.
//
//   "VRLX", a chunk count (uint32), the chunks, a CRC-32 (uint32, zlib's polynomial) of every
//   byte from "VRLX" to the end of the last chunk; a chunk is a 4-byte tag, a payload length
//   (uint32) and the payload. All numbers are little-endian; payload numbers are int32.
//   SWNG  percent (50..75), unit (8 or 16)
//   MUTE  count, then that many notes
//   SOLO  count, then that many notes
//   VELO  count, then that many (pattern id, slot 0..47, note, velocity 1..127)
//
// Threads: user-interface thread; the shared song data are changed under SongDataMutex().

#include "songdata/Song.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class Archive;
}

// What the block says, its values in range and its velocities not yet matched to hits.
struct SongExtension {
    struct Velocity {
        std::int32_t patternId;
        std::int32_t slot;
        std::int32_t note;
        std::int32_t velocity;
        bool operator==(const Velocity&) const = default;
    };

    Swing swing;
    NoteSet muted;
    NoteSet soloed;
    std::vector<Velocity> velocities;
    std::vector<ExtensionChunk> foreignChunks;

    // True when there is nothing to write: straight, nothing muted or soloed, no velocity of
    // its own, no foreign chunk.
    bool IsEmpty() const;
    bool operator==(const SongExtension&) const = default;
};

// CRC-32 of `bytes` with the polynomial of zlib and IEEE 802.3, continued from `crc` (0 to
// start).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// Reads the block from where `archive` stands. Nullopt, having read what it looked at, unless
// the block starts there, every length fits in the bytes left and the CRC matches. A known chunk
// whose payload is malformed or out of range is left out (for VELO and the note lists, the
// entries out of range only); an unknown one is kept. Throws ArchiveError only when reading the
// file itself fails.
std::optional<SongExtension> ReadExtensionBlock(platform::Archive& archive);
// Writes the block: SWNG, MUTE, SOLO and VELO, each only when it holds something, then the
// foreign chunks in their order.
void WriteExtensionBlock(platform::Archive& archive, const SongExtension& extension);

// The block of the shared song data: the song's swing, note sets and foreign chunks, and the
// velocities of every registered pattern in ascending id, slot and note.
SongExtension ExtensionOfSongData();
// Puts `extension` into the shared song data, replacing what the song held; a velocity whose
// pattern or hit does not exist is dropped.
void ApplyExtension(const SongExtension& extension);
