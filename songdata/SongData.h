#pragma once
// Operations on the shared song data as a whole, and the lock that guards it.
//
// Threads: every change on the user-interface thread holds SongDataMutex(); the play thread
// holds it while it looks up a row's pattern or reads one step of a pattern, never while it
// sleeps.

#include <mutex>

namespace platform {
class Archive;
}

// Guards the registry, the presets, the slot maps and the song's rows.
std::recursive_mutex& SongDataMutex();

// Drum set, registry, song: in that order, for storing and loading alike.
void SerializeAll(platform::Archive& archive);
// Empties the song's rows and the registry and frees the drum set; keeps tempo, velocities,
// playStartRow and the preset library.
void ResetSongData();
// Frees every shared object in shutdown order: table, drum set, factory, song.
void DestroySongData();
