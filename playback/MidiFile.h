#pragma once
// The song as a Standard MIDI File: format 0, one track, 96 ticks per quarter note, every row's
// pattern in song order as percussion events on channel 10.
//
// Threads: user-interface thread. It is the only thread that changes song data, so the song
// and its patterns are read without SongDataMutex(): nothing changes them while the track is
// built, and a play never waits for an export.

#include "platform/io/SaveResult.h"

#include <cstdint>
#include <filesystem>
#include <vector>

class Pattern;
class Song;
class PatternRegistry;

// Writes the file through a temporary file renamed over `path` (see SaveFileAtomically); on
// failure the result says why, nothing was written and an old file at `path` is untouched.
platform::SaveResult WriteMidiFile(const Song& song, const std::filesystem::path& path);

// Appends the track's bytes (without the chunk header) to `bytes`: the GM reset, the time
// signature and the song's tempo, every row's pattern from the first row (rows naming no
// pattern skipped), a closing note-on 128 ticks after the last event, and the end of track.
// Each row's pattern is looked up in `patterns`.
void BuildMidiTrack(std::vector<std::uint8_t>& bytes, const Song& song,
                    const PatternRegistry& patterns);

// Appends the events of all 48 slots of `pattern`, each hit that sounds (see SongFeel) as a
// note-off and a note-on at the same tick, with its own velocity or the song's for its accent;
// the song's swing moves each slot to its nearest tick. `pendingDelta` is the number of ticks
// since the last event written; returns the ticks left pending after the pattern. A delta
// too long for one variable-length quantity (2^28 ticks or more, some 700,000 empty rows) is
// bridged by empty text events every 2^28 - 1 ticks.
std::uint64_t AppendPatternEvents(std::vector<std::uint8_t>& bytes, const Pattern& pattern,
                                  std::uint64_t pendingDelta, const Song& song);
