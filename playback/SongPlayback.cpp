/*
 * Walks a song's rows and hands each pattern found to the player. The song data lock is taken for
 * the settings and again for each row's look-up, and is released before callbacks and playing.
 * TakeSongSettings comes first, since PlaySongRows does not set tempo, velocities or feel.
 */
#include "playback/SongPlayback.h"

#include "playback/MidiPlayer.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <mutex>

namespace {

// The row's pattern, or nullptr when the row is past the end (`ended`) or names no pattern.
PatternPtr PatternOfRow(const Song& song, std::int32_t row, bool& ended) {
    std::lock_guard lock(SongDataMutex());
    ended = row >= static_cast<std::int64_t>(song.entries.size());
    // Testing `ended` first keeps the index in range; the caller never passes a negative row.
    return ended ? nullptr : GetPatternRegistry().FindPattern(song.entries[row].patternId);
}

} // namespace

void TakeSongSettings(MidiPlayer& player, const Song& song) {
    std::lock_guard lock(SongDataMutex());
    player.tempo = song.tempo;
    player.strongVelocity = song.strongVelocity;
    player.weakVelocity = song.weakVelocity;
    player.feel = SongFeel(song);
}

bool PlaySongRows(MidiPlayer& player, const Song& song, std::int32_t startRow,
                  const std::atomic<int>& stopRequested, const std::function<void(int row)>& onRow,
                  const StepObserver& onStep) {
    bool played = false;
    // The stop is tested only between rows, so one set inside `onRow` still lets that row play.
    for (std::int32_t row = std::max(startRow, 0); stopRequested == 0; ++row) {
        bool ended = false;
        const PatternPtr pattern = PatternOfRow(song, row, ended);
        if (ended) {
            break;
        }
        if (!pattern) {
            continue;
        }
        if (onRow) {
            onRow(row);
        }
        player.PlayPattern(*pattern, onStep);
        played = true;
    }
    return played;
}
