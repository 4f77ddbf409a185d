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

struct SongFile::Blocks {
    DrumSet drumSet;
    PatternRegistry registry;
    Song song;
    SongExtension extension;
};

SongFile::SongFile() = default;
SongFile::~SongFile() = default;

void SongFile::Read(platform::Archive& archive) {
    auto read = std::make_unique<Blocks>();
    SerializeSongData(archive, read->drumSet, read->registry, read->song);
    // A block that does not read whole was never ours: the song is a plain song.
    read->extension = ReadExtensionBlock(archive).value_or(SongExtension{});
    read_ = std::move(read);
}

void SongFile::Install() {
    if (!read_) {
        return;
    }
    const std::unique_ptr<Blocks> read = std::move(read_);
    SongDataLock lock;
    GetDrumSet().instruments = std::move(read->drumSet.instruments);
    GetPatternRegistry().TakePatterns(read->registry);
    Song& song = GetSong();
    song.entries = std::move(read->song.entries);
    song.tempo.Set(lock, read->song.tempo);
    song.strongVelocity.Set(lock, read->song.strongVelocity);
    song.weakVelocity.Set(lock, read->song.weakVelocity);
    // After the patterns: the velocities of their own go onto their hits.
    ApplyExtension(read->extension);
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
