/*
 * Stores, loads, empties and frees the song by calling its shared objects in a fixed order, and
 * owns the song-data mutex.
 */
#include "songdata/SongData.h"

#include "songdata/DrumInstrument.h"
#include "songdata/DrumSet.h"
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"

std::recursive_mutex& SongDataMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void SerializeAll(platform::Archive& archive) {
    GetDrumSet().Serialize(archive);
    GetPatternFactory().Serialize(archive);
    GetMelody().Serialize(archive);
}

void ResetSongData() {
    // Held across all the calls, so the play thread cannot see the rows gone but the patterns
    // still there.
    std::lock_guard lock(SongDataMutex());
    GetMelody().RemoveAllEntries();
    GetPatternFactory().DeleteAllPatterns();
    DestroyDrumSet();
}

void DestroySongData() {
    DestroyDrumInstrumentMap();
    DestroyDrumSet();
    DestroyPatternFactory();
    DestroyMelody();
}
