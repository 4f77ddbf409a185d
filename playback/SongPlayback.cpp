/*
 * Plays a song's entries in order on a player that the caller has opened. PlaySongRows looks up
 * one row at a time through PatternOfRow, announces it and plays it after the song-data lock is
 * released, so the song can be edited meanwhile.
 */
#include "playback/SongPlayback.h"

#include "playback/MidiPlayer.h"
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <mutex>

namespace {

// The row's pattern, or nullptr when the row is past the end (`ended`) or names no pattern.
MeasurePtr PatternOfRow(const Melody& song, std::int32_t row, bool& ended) {
    std::lock_guard lock(SongDataMutex());
    ended = row >= static_cast<std::int64_t>(song.entries.size());
    // The end is tested first, so the index is in range.
    return ended ? nullptr : GetPatternFactory().FindPattern(song.entries[row].patternId);
}

} // namespace

void TakeSongSettings(MidiPlayer& player, const Melody& song) {
    std::lock_guard lock(SongDataMutex());
    player.tempo = song.tempo;
    player.strongVelocity = song.strongVelocity;
    player.weakVelocity = song.weakVelocity;
}

bool PlaySongRows(MidiPlayer& player, const Melody& song, std::int32_t startRow,
                  const std::atomic<int>& stopRequested, const std::function<void(int row)>& onRow,
                  const StepObserver& onStep) {
    bool played = false;
    for (std::int32_t row = std::max(startRow, 0); stopRequested == 0; ++row) {
        bool ended = false;
        // The pointer is held through PlayMeasure, so the pattern outlives its removal from the
        // song.
        const MeasurePtr pattern = PatternOfRow(song, row, ended);
        if (ended) {
            break;
        }
        if (!pattern) {
            continue;
        }
        if (onRow) {
            onRow(row);
        }
        player.PlayMeasure(*pattern, onStep);
        played = true;
    }
    return played;
}
