#pragma once
// Playing a song row by row with a MidiPlayer: what the play thread and the command-line play
// and render share.
//
// Threads: any one thread, the player's; song data are read with SongDataMutex() held, one row
// look-up at a time.

#include "playback/MidiPlayer.h"

#include <atomic>
#include <cstdint>
#include <functional>

class Song;

// Copies the song's tempo and velocities into the player, and has it follow the song's swing,
// mute and solo as they change.
void TakeSongSettings(MidiPlayer& player, const Song& song);

// With the player open: plays rows `startRow` (0 if negative) up to the last row, the row
// count read afresh on every pass, until `stopRequested` is set. Each row's pattern is looked
// up when the row comes up; rows whose pattern is missing are skipped. `onRow` is told of each
// row just before it plays, `onStep` of each step (see PlayPattern). True when a row played.
bool PlaySongRows(MidiPlayer& player, const Song& song, std::int32_t startRow,
                  const std::atomic<int>& stopRequested, const std::function<void(int row)>& onRow,
                  const StepObserver& onStep = {});
