#include "songdata/SongData.h"

#include "platform/io/Archive.h"
#include "platform/io/ReadFailure.h"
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
    SerializeSongData(archive, GetDrumSet(), GetPatternRegistry(), GetSong());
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

void SerializeSongData(platform::Archive& archive, DrumSet& drumSet, PatternRegistry& registry,
                       Song& song) {
    drumSet.Serialize(archive);
    registry.Serialize(archive);
    song.Serialize(archive);
}

std::string SongFileProblem(const std::filesystem::path& path) {
    try {
        platform::Archive archive = platform::Archive::LoadFromFile(path);
        std::error_code error;
        if (std::filesystem::file_size(path, error) == 0 && !error) {
            return {}; // an empty document is an empty song
        }
        DrumSet drumSet;
        PatternRegistry registry;
        Song song;
        SerializeSongData(archive, drumSet, registry, song);
    } catch (const std::exception& failure) {
        return platform::ReadFailureReason(path, failure);
    }
    return {};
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
