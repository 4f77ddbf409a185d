#include "songdata/SongData.h"

#include "songdata/DrumInstrument.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

std::recursive_mutex& SongDataMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void SerializeAll(platform::Archive& archive) {
    GetDrumSet().Serialize(archive);
    GetPatternRegistry().Serialize(archive);
    GetSong().Serialize(archive);
}

void ResetSongData() {
    std::lock_guard lock(SongDataMutex());
    GetSong().RemoveAllEntries();
    GetPatternRegistry().DeleteAllPatterns();
    DestroyDrumSet();
}

void DestroySongData() {
    DestroyDrumInstrumentMap();
    DestroyDrumSet();
    DestroyPatternRegistry();
    DestroySong();
}
