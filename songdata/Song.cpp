/*
 * Keeps the song's rows in order, stores and loads the song block, and owns the one shared Song,
 * made by the first GetSong and freed by DestroySong. The row changes each take the recursive
 * SongDataMutex, so a caller may hold it around several of them; loading goes through SetEntry row
 * by row. A reference from GetSong dangles once DestroySong has run.
 */
#include "songdata/Song.h"

#include "platform/io/Archive.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

std::unique_ptr<Song> sharedSong;

} // namespace

bool IsValidSwing(const Swing& swing) {
    return swing.percent >= kStraightSwing && swing.percent <= kMaxSwing &&
           (swing.unit == 8 || swing.unit == 16);
}

bool Song::Sounds(int note) const {
    if (note < 0 || note >= static_cast<int>(NoteSet().size())) {
        return false;
    }
    const NoteSet& solo = soloed;
    // Mute wins over solo: a note in both sets stays silent, and an empty solo set restricts
    // nothing.
    return !muted.Get().test(static_cast<std::size_t>(note)) &&
           (solo.none() || solo.test(static_cast<std::size_t>(note)));
}

void Song::SetEntry(std::size_t index, const SongEntry& entry) {
    std::lock_guard lock(SongDataMutex());
    if (index >= entries.size()) {
        entries.resize(index + 1);
    }
    entries[index] = entry;
}

void Song::ReplaceEntries(std::size_t index, std::size_t count,
                          const std::vector<SongEntry>& replacement) {
    std::lock_guard lock(SongDataMutex());
    index = std::min(index, entries.size());
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(index);
    // Counted against the rows left after `index`, so no sum can overflow: with 5 rows, index 3
    // and count 10 remove rows 3 and 4.
    const auto last = first + static_cast<std::ptrdiff_t>(std::min(count, entries.size() - index));
    // erase invalidates `first` and `last`; the iterator it returns marks the gap, where the new
    // rows go.
    entries.insert(entries.erase(first, last), replacement.begin(), replacement.end());
}

void Song::RemoveAllEntries() {
    std::lock_guard lock(SongDataMutex());
    entries.clear();
}

void Song::Serialize(platform::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteInt32(tempo);
        archive.WriteInt32(strongVelocity);
        archive.WriteInt32(weakVelocity);
        archive.WriteInt32(static_cast<std::int32_t>(entries.size()));
        for (const SongEntry& entry : entries) {
            archive.WriteInt32(entry.patternId);
            archive.WriteString(entry.comment);
        }
        return;
    }
    // Each number is stored as soon as it is read, so a block that ends early keeps them.
    // The player divides by the tempo; a foreign file's value is brought into range.
    tempo.Set(SongDataLock(), std::clamp(archive.ReadInt32(), kMinTempo, kMaxTempo));
    strongVelocity.Set(SongDataLock(), archive.ReadInt32());
    weakVelocity.Set(SongDataLock(), archive.ReadInt32());
    const std::int32_t count = archive.ReadInt32();
    // A zero or negative count reads no rows. Rows already present past the count stay, so the
    // list must be empty beforehand.
    for (std::int32_t i = 0; i < count; ++i) {
        SongEntry entry;
        entry.patternId = archive.ReadInt32();
        entry.comment = archive.ReadString();
        SetEntry(static_cast<std::size_t>(i), entry);
    }
}

Song& GetSong() {
    std::lock_guard lock(SongDataMutex());
    if (!sharedSong) {
        sharedSong = std::make_unique<Song>();
    }
    return *sharedSong;
}

void DestroySong() {
    std::lock_guard lock(SongDataMutex());
    sharedSong.reset();
}
