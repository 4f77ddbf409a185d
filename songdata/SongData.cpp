#include "songdata/SongData.h"

#include "platform/io/Archive.h"
#include "songdata/DrumInstrument.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongExtension.h"

std::recursive_mutex& SongDataMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void SerializeAll(platform::Archive& archive) {
    GetDrumSet().Serialize(archive);
    GetPatternRegistry().Serialize(archive);
    GetSong().Serialize(archive);
    if (archive.IsLoading()) {
        // A block that does not read whole was never ours: the song is a plain song.
        ApplyExtension(ReadExtensionBlock(archive).value_or(SongExtension{}));
        return;
    }
    // Nothing but the three blocks when nothing differs from the defaults, so a song that
    // never used the extension keeps its bytes.
    if (const SongExtension extension = ExtensionOfSongData(); !extension.IsEmpty()) {
        WriteExtensionBlock(archive, extension);
    }
}

void ResetSongData() {
    std::lock_guard lock(SongDataMutex());
    GetSong().RemoveAllEntries();
    GetPatternRegistry().DeleteAllPatterns();
    ApplyExtension(SongExtension{});
    DestroyDrumSet();
}

void DestroySongData() {
    DestroyDrumInstrumentMap();
    DestroyDrumSet();
    DestroyPatternRegistry();
    DestroySong();
}
