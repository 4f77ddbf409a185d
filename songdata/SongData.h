#pragma once
// Operations on the shared song data as a whole, and the lock that guards it.
//
// Threads: every change on the user-interface thread holds SongDataMutex() (the changing
// operations of Pattern, PatternRegistry and Song take it themselves; hold it yourself
// around a sequence of changes, or when writing a public field; the song's numbers are
// LockedFields, written only with a SongDataLock). The play thread holds it
// while it looks up a row's pattern or reads one step of a pattern, never while it sleeps.
// The drum set and the percussion table belong to the user-interface thread alone.

#include "songdata/SongDataLock.h"

#include <memory>
#include <mutex>

class DrumSet;
class PatternRegistry;
class Song;

namespace platform {
class Archive;
}

// Drum set, registry, song, then the extension block (SongExtension.h): in that order, for
// storing and loading alike; the block is written only when it holds something, and read only
// when it is whole (else the song has no swing, mute, solo or velocities of its own). Loading
// expects the data reset (ResetSongData) and throws platform::ArchiveError when the three
// blocks end early, leaving what was read so far in place. A zero-length document file is not
// to be read at all (the song stays empty).
void SerializeAll(platform::Archive& archive);
// The three blocks of SerializeAll (no extension block) on the given objects instead of the
// shared ones.
void SerializeSongData(platform::Archive& archive, DrumSet& drumSet, PatternRegistry& registry,
                       Song& song);
// A song document read into objects of its own: the shared song data stay as they are until
// Install puts it in their place, so an open can find a problem in the file before it gives up
// the song it has, and reads the file once. User-interface thread.
class SongFile {
public:
    SongFile();
    ~SongFile();

    // Reads the document from `archive` as SerializeAll does; throws platform::ArchiveError
    // when the three blocks end early, and then holds nothing to install.
    void Read(platform::Archive& archive);
    // Puts what Read read in place of the shared song data: the drum set, the patterns, the
    // rows, tempo and velocities, and the extension block's swing, mute, solo, velocities and
    // foreign chunks; playStartRow and the presets stay. Nothing was read (a document of length
    // zero is an empty song), or it was installed already: the song data stay as they are.
    void Install();

private:
    struct Blocks;
    std::unique_ptr<Blocks> read_; // none until a Read succeeds
};
// Empties the song's rows and the registry, straightens the swing, unmutes and unsolos every
// note, drops the foreign extension chunks and frees the drum set; keeps tempo, velocities,
// playStartRow and the preset library. Harmless to run twice.
void ResetSongData();
// Frees every shared object in shutdown order: table, drum set, factory, song. The play
// thread must have ended.
void DestroySongData();
